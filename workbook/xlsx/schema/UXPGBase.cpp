// UXPGBase.cpp — element base, document reports and attribute conversions.
#include "UXPGBase.h"

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UXPGReader.h"

TXPGBase* TXPGBase::HandleElement(TXPGReader&) { return this; }

void TXPGBase::HandleAttributes(TXPGReader&) {}

void TXPGAnyElement::HandleAttributes(TXPGReader& reader) {
    for (int i = 0; i < reader.AttrCount(); ++i)
        Attributes.emplace_back(reader.Attr(i).Name, reader.Attr(i).Value);
}

void XPGStrToAdj(std::string_view text, TXPGAdjValue& value) {
    int32_t n = 0;
    if (TryXmlStrToInt(text, n)) {
        value.Number = n;
        value.Kind = 0;
    } else if (!text.empty()) {
        value.Guide.assign(text);
        value.Kind = 1;
    }
}

void TXPGDocBase::ReportUnknown(int kind, std::string_view name) {
    ++warnings_;
    Errors.Error(kind, name, 0);
    if (OnWarning)
        OnWarning(Errors.LastError());
}

void TXPGDocBase::ReportInvalidValue(std::string_view name, std::string_view value) {
    ++warnings_;
    if (OnWarning)
        OnWarning(Format("Row 0: Invalid value \"%s\" of attribute \"%s\"", std::string(value).c_str(),
                         std::string(name).c_str()));
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits only, at most 8; false for anything else.
bool ParseHex(std::string_view s, uint32_t& value) {
    if (s.empty() || s.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        v = v << 4 | uint32_t(d);
    }
    value = v;
    return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

int32_t XPGStrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        rest.remove_prefix(1);
    else if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        rest.remove_prefix(2);
    else {
        if (rest.empty())
            return 0;
        int64_t v = 0;
        for (char c : rest) {
            if (c < '0' || c > '9')
                return 0;
            v = v * 10 + (c - '0');
            if (v > int64_t(INT32_MAX) + 1)
                return 0;
        }
        if (negative)
            v = -v;
        if (v > INT32_MAX || v < INT32_MIN)
            return 0;
        return int32_t(v);
    }
    uint32_t h;
    if (!ParseHex(rest, h))
        return 0;
    return negative ? int32_t(0u - h) : int32_t(h);
}

int64_t XPGStrToInt64(std::string_view text) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : 0;
}

int32_t XPGHexToInt(std::string_view text) {
    uint32_t h;
    return ParseHex(text, h) ? int32_t(h) : 0;
}

bool XPGStrToBool(std::string_view text) {
    return XPGSameAscii(text, "true") || text == "1" || XPGSameAscii(text, "t");
}

bool XPGStrToBoolProp(std::string_view text) {
    return !(XPGSameAscii(text, "false") || text == "0" || XPGSameAscii(text, "f"));
}

bool XPGSameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

int XPGFindEnumValue(const std::string_view* values, int count, std::string_view text) {
    for (int i = 0; i < count; ++i)
        if (XPGSameAscii(values[i], text))
            return i;
    return -1;
}

void XPGListIndexError(int index, int count) {
    throw Exception(Format("List index out of bounds (%d), the list holds %d items", index, count));
}
