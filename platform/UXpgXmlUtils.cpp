#include "UXpgXmlUtils.h"

#include <cmath>
#include <cstdio>

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {
constexpr uint32_t kRsA = 63689;
constexpr uint32_t kRsB = 378551;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHex(std::string_view digits, bool negative, int32_t& value) {
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + uint32_t(d);
    }
    value = int32_t(negative ? 0u - v : v);
    return true;
}
}  // namespace

uint32_t XmlHashA(std::string_view bytes) {
    uint32_t h = 0;
    for (unsigned char c : bytes) h += c;
    return h;
}

uint32_t XmlHashB(std::string_view bytes) {
    uint32_t h = 0, a = kRsA;
    for (unsigned char c : bytes) {
        h = h * a + c;
        a *= kRsB;
    }
    return h;
}

uint32_t XmlStrHashA(std::string_view text) {
    if (IsAscii(text)) return XmlHashA(text);
    uint32_t h = 0;
    for (char16_t u : Utf8ToUtf16(text)) h += uint32_t(u & 0xFF) + uint32_t(u >> 8);
    return h;
}

uint32_t XmlStrHashB(std::string_view text) {
    if (IsAscii(text)) return XmlHashB(text);
    uint32_t h = 0, a = kRsA;
    for (char16_t u : Utf8ToUtf16(text)) {
        h = h * a + u;
        a *= kRsB;
    }
    return h;
}

bool XmlStrToBool(std::string_view text) {
    const std::string t = LowerCase(text);
    if (t == "true" || t == "1" || t == "t") return true;
    if (t == "false" || t == "0" || t == "f") return false;
    throw EConvertError(Format("Invalid boolean value \"%s\"", std::string(text).c_str()));
}

bool TryXmlStrToBool(std::string_view text, bool& value) {
    const std::string t = LowerCase(text);
    if (t == "true") return value = true, true;
    if (t == "false") return value = false, true;
    return false;
}

bool TryXmlStrToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        return ParseHex(rest.substr(1), negative, value);
    if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return ParseHex(rest.substr(2), negative, value);
    if (rest.empty()) return false;
    int64_t v = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

bool TryXmlStrToIntEx(std::string_view text, int32_t& value) { return TryXmlStrToInt(text, value); }

int32_t XmlStrToIntDef(std::string_view text, int32_t fallback) {
    int32_t v;
    if (!text.empty() && text[0] == '#') return ParseHex(text.substr(1), false, v) ? v : fallback;
    return TryXmlStrToInt(text, v) ? v : fallback;
}

std::string XmlFloatToStr(double value) {
    if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    const size_t e = s.find('E');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "E" + sign + exponent;
}

TDateTime XmlStrToDateTime(std::string_view text) {
    int y, mo, d, h = 0, mi = 0, s = 0, n = 0;
    const std::string t(text);
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3) return 0;
    if (size_t(n) < t.size() && (t[size_t(n)] == 'T' || t[size_t(n)] == ' ')) {
        if (std::sscanf(t.c_str() + n + 1, "%2d:%2d:%2d", &h, &mi, &s) < 2) return 0;
    }
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return 0;
    return date + time;
}

bool TryXmlStrToDateTime(std::string_view, TDateTime&) {
    throw Exception("Not implemented: TryXmlStrToDateTime");
}

std::string XmlDateTimeToStr(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    return Format("%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

int XmlCharPos(char c, std::string_view s) {
    const size_t at = s.find(c);
    return at == std::string_view::npos ? -1 : int(at) + 1;
}

int XmlCharPosLast(char c, std::string_view s) {
    const size_t at = s.rfind(c);
    return at == std::string_view::npos ? -1 : int(at) + 1;
}

std::string XmlSplitFirst(char delimiter, std::string& s) {
    const size_t at = s.find(delimiter);
    std::string token;
    if (at == std::string::npos) {
        token.swap(s);
    } else {
        token = s.substr(0, at);
        s.erase(0, at + 1);
    }
    return token;
}

std::string XmlStripPrefix(std::string_view s) {
    const size_t at = s.find(':');
    return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

std::string XmlNormalizeSpace(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i) {
        const char c = s[i];
        if (c == '\t') continue;
        if (c == '\r' || c == '\n') {
            if (i + 1 < e && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c) ++i;
            out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

void TXpgPErrors::Error(int kind, std::string_view name, int row) {
    const std::string n(name);
    lastError_ = kind == xekUnknownAttribute ? Format("Unknown Attribute \"%s\"", n.c_str())
                                             : Format("Unknown Element \"%s\"", n.c_str());
    lastError_ = Format("Row %d: ", row) + lastError_;
    if (onError_) onError_(*this);
}
