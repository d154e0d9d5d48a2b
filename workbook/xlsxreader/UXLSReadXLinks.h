// UXLSReadXLinks.h — copies a parsed external-link part into the model's external link: the
// other workbook (its file name, sheet names, defined names and cached cell values), a DDE link
// or an OLE link. Cached values are held for the formulas that refer to them; a value that does
// not read is left empty with a warning.
#pragma once
#include <functional>
#include <string>

#include "UXPGXLink.h"

struct TXc12ExternalLink;
class TXc12XCellValue;
class TXLSErrorManager;

class TXLSReadXLinks {
public:
    // `target` answers the stored path of the part related to the external-link part under a
    // relationship id ("" when there is none); `errors` may be null.
    TXLSReadXLinks(std::function<std::string(const std::string& rId)> target, TXLSErrorManager* errors);

    void ReadExternalLink(const xlink::TCT_ExternalLink& src, TXc12ExternalLink& dst);

private:
    void ReadBook(const xlink::TCT_ExternalBook& src, TXc12ExternalLink& dst);
    // A boolean value text; nil, with a warning, when it is none.
    void SetBoolean(const std::string& text, TXc12XCellValue& value, const std::string& where);

    std::function<std::string(const std::string& rId)> target_;
    TXLSErrorManager* errors_;
};
