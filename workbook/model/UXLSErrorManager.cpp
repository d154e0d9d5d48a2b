#include "UXLSErrorManager.h"

#include <string_view>

namespace {

struct TMessage {
    int code;
    const char* text;
};

const TMessage kMessages[] = {
    {1002, "Unknown type of encryption (%s)"},
    {1003, "File is encrypted, password missing. If you think the file is unencrypted, try \"TamarindLantern\""},
    {1004, "File is encrypted, password is wrong."},
    {1005, "Direct write: Cell columna and row can not be the same as previous"},
    {2001, "XML read error: \"%s\""},
    {3001, "Can not find Defined Name \"%s\""},
    {3002, "Circular formula \"%s\""},
    {3003, "There is allready a sheet with name \"%s\""},
    {3004, "Invalid cell reference \"%s\""},
    {3005, "Invalid cell value"},
    {3006, "Unknown image type \"%s\""},
    {3007, "Unsupported image type \"%s\" Use JPEG or PNG images"},
    {3008, "Image error"},
    {3009, "Can not change part of a merged cell"},
    {3010, "Number format id %s is out of range and was ignored"},
    {3011, "Package part not kept: %s"},
    {3012, "Defined name does not compile and is kept as text: %s"},
    {3013, "Error code without a name, read as #N/A: %s"},
    {3014, "Sheet name repeated in another letter case, renamed: %s"},
    {3015, "Shared formula out of place: %s"},
    {3016, "Shared string index out of range, read as an empty text: %s"},
    {3020, "Styles: %s"},
    {3021, "Cells: %s"},
    {3022, "Part left out: %s"},
    {3023, "Parts: %s"},
    {3030, "Sheet setting left out: %s"},
    {3031, "Data validation left out: %s"},
    {3032, "Conditional format left out: %s"},
    {3033, "Autofilter left out: %s"},
    {3101, "Can not edit this shape as Text box"},
    {3102, "Can not edit this shape"},
    {4001, "Unknown error constant \"%s\""},
    {4002, "Invalid exponent value"},
    {4003, "Invalid fractional number"},
    {4004, "Missing end quote character"},
    {4005, "Invalid array constant"},
    {4006, "Error in formula"},
    {4007, "Missing right paranthesis"},
    {4008, "Invalid use of \"%s\""},
    {4009, "Missing expression after \"%s\""},
    {4010, "Invalid cell reference"},
    {4011, "Invalid sheet name"},
    {4012, "Invalid workbook name"},
    {4013, "Missing \"%s\""},
    {4014, "Invalid R1C1 reference"},
    {4015, "Missing operand"},
    {4016, "Uknown sheet name \"%s\""},
    {4017, "Uknown external sheet \"%s\""},
    {4018, "Invalid use of operator"},
    {4019, "Uknown name \"%s\""},
    {4020, "Missing argument for function \"%s\""},
    {4021, "To many arguments for function \"%s\""},
    {4022, "Array constant columns not the same on each row"},
    {4023, "Error in table \"%s\""},
    {4024, "Unknown table \"%s\""},
    {4025, "Unknown table columns \"%s\""},
    {4026, "Unknown table special \"%s\""},
    {4027, "Table \"%s\" is missing end bracket\""},
    {4028, "Invalid use of operator in table"},
    {4029, "Invalid combination if table specials"},
    {4030, "Table specials must be first in expression"},
    {4031, "Name text is empty"},
    {4032, "Name \"%s\" is allready defined"},
    {4033, "Invalid reference \"%s\" in hyperlink"},
    {5001, "Unknown built in name \"%s\""},
    {5002, "Can not find built in name \"%s\""},
    {6001, "Filename is missing in %s"},
    {6002, "No Corvasse defined"},
    {6003, "Workbook not empty. Data will be discarded when changing filetype."},
    {6004, " can not be performed on multiple selected areas"},
    {6005, "Invalid simple tag \"%s\""},
    {7001, "Formula result in cell \"%s\" do not match."},
};

// The table text with every "%s" replaced by `text` (no printf: the text may hold '%').
std::string FillIn(std::string_view pattern, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += text;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

const char* TXLSErrorManager::TableText(int code) {
    for (const auto& m : kMessages)
        if (m.code == code) return m.text;
    return "";
}

std::string TXLSErrorManager::MessageText(const std::string& text, int code) {
    std::string out = std::to_string(code);
    out += ": ";
    if (code == 6004) {
        out += text;
        out += TableText(code);
    } else {
        out += FillIn(TableText(code), text);
    }
    return out;
}

void TXLSErrorManager::Error(const std::string& text, int code) {
    lastError_ = code;
    if (errorsOff_) return;
    ++errors_;
    std::string message = "E";
    message += MessageText(text, code);
    if (saveToList_) messages_.emplace_back(message, code);
    if (OnError && !(filter_ & XLSLevelBit(xelError))) {
        OnError(*this, xelError, message);
        return;
    }
    if (!saveToList_) throw EXLSError(message);
}

void TXLSErrorManager::Warning(const std::string& text, int code) {
    if (code == XLSERR_XML_READ && hideXmlWarnings_) return;
    ++warnings_;
    std::string message = "W";
    message += MessageText(text, code);
    if (saveToList_) messages_.emplace_back(message, code);
    if (loadWarnings_.First.size() < TXLSLoadWarnings::kKept) loadWarnings_.First.push_back(message);
    ++loadWarnings_.Count;
    if (OnError && !(filter_ & XLSLevelBit(xelWarning))) OnError(*this, xelWarning, message);
}
