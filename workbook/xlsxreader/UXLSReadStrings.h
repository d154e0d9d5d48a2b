// UXLSReadStrings.h — the shared-strings part into the model's shared-string table, in the
// file's order (a cell of type s keeps the file's index), and the reading of rich text: runs
// become one text with font runs whose fonts are fonts of the style sheet.
// Also decodes the _xHHHH_ escapes that spreadsheet files use for characters XML cannot hold.
#pragma once
#include <string>
#include <string_view>

#include "UXPGSml.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

class TStream;

// Makes a text value of the file the text of the cell: line ends become LF (CR LF and a lone
// CR, as an XML processor hands them over), then every _xHHHH_ escape (four hexadecimal
// digits, either case) becomes the UTF-16 unit it names (a pair of escapes may form a
// surrogate pair; a lone surrogate becomes U+FFFD); "_x005F_" gives "_".
void XLSXDecodeEscapes(std::string& text);
// True when XLSXDecodeEscapes would change the text.
bool XLSXNeedsDecoding(std::string_view text);
std::string XLSXDecoded(std::string_view text);

class TXLSReadStrings {
public:
    // Runs' fonts go to `styleSheet` (found or added); texts to `sst`.
    TXLSReadStrings(TXc12DataSST& sst, TXc12DataStyleSheet& styleSheet);

    // Parses a shared-strings part and appends every item, empty ones included.
    void ReadSharedStrings(TStream& stream);
    void ReadSharedStringsBytes(std::string_view bytes);
    // One string item (the OnStringItem event).
    void ReadSharedString(TCT_Rst& item);

    // The text of an item and its font runs: the plain text when the item has no runs; else
    // the runs' texts, each run with properties starting a font run (a leading run without
    // properties gets none). Phonetic runs are not kept. Escapes are decoded.
    void ReadRichText(const TCT_Rst& item, std::string& text, TXc12DynFontRunArray& runs);
    // The plain text of an item whatever its form: `t`, or the runs' texts joined (escapes
    // decoded, no fonts looked up).
    static std::string PlainText(const TCT_Rst& item);
    // The style sheet's font equal to a run's properties, with one use more; a font the style
    // sheet does not have yet is added.
    TXc12Font* ReadRunFont(const TCT_RPrElt& props);

private:
    TXc12DataSST& sst_;
    TXc12DataStyleSheet& styleSheet_;
    TXc12Font probe_{nullptr};
};
