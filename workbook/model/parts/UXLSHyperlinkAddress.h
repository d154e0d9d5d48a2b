// UXLSHyperlinkAddress.h — what a hyperlink's address points at (a web or mail address, a file,
// a network path, a place in the workbook) and the percent-encoding of the characters a link
// may not carry as they are. The sheet API's hyperlink classifies every address it is given.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum TXLSHyperlinkType : uint8_t {
    xhltNone = 0,
    xhltURL = 1,        // web or mail address
    xhltFile = 2,       // a file, by path or file:/// address
    xhltUNC = 3,        // a network path (\\server\share)
    xhltWorkbook = 4,   // a place in the workbook: a reference or a name
};

struct TXLSHyperlinkAddress {
    TXLSHyperlinkType Type = xhltNone;
    std::string Address;  // as the link is to keep it
};

// True when `text` starts with `lowerPrefix` (given in lower case), ASCII case ignored.
bool HyperlinkStartsWith(std::string_view text, std::string_view lowerPrefix);
// True when `text` begins with letters a to z (any case, possibly none) followed by "://".
bool HyperlinkHasScheme(std::string_view text);
// Blanks and # $ & + , ; = @ [ ] ^ ` { } ~ and DEL as %XX; a "%" that starts a hexadecimal
// escape stays, any other "%" becomes %25; every other character (/ : ? and non-ASCII ones
// too) is kept.
std::string EncodeHyperlinkAddress(std::string_view text);
// Classifies an address and encodes it as its kind needs: addresses with a scheme (file:///
// too) are of the web kind and encoded except their query's names; paths with a drive and
// network paths become file:/// addresses; a mail address or
// a place in the workbook stays as it is; an empty address has no kind. `inWorkbook` answers whether a text compiles as a
// reference or name of the workbook; without it nothing is a place in the workbook.
TXLSHyperlinkAddress ClassifyHyperlinkAddress(std::string_view address,
                                              const std::function<bool(const std::string&)>& inWorkbook);
