/*
 * String helpers over UTF-8 text. The case-insensitive routines decode code points and fold only
 * ASCII and Latin-1 letters through FoldLower and FoldUpper, so CompareText, SameText, StartsText,
 * EndsText and PosText agree on equality. The number routines trim blanks and require the whole
 * text to be consumed. They also convert between the settings' decimal separator and the '.' that
 * from_chars and snprintf use.
 */
#include "UStrUtils.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <algorithm>

#include "UUnicode.h"

namespace {

// Every byte up to 0x20 counts as blank; bytes of multi-byte UTF-8 sequences are at least 0x80 and
// are never trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char32_t FoldLower(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Latin-1 capitals 0xC0–0xDE move up by 32, e.g. À U+00C0 → à U+00E0; 0xD7 (×) is not a letter
    // and is kept.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    return cp;
}

char32_t FoldUpper(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // 0xF7 (÷) is kept, and 0xFF (ÿ) has no Latin-1 capital, so it stays too.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
    return cp;
}

template <class Map>
std::string MapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    // ASCII bytes are mapped in place; other sequences are decoded, mapped and re-encoded, and
    // Latin-1 letters stay two bytes, so the length holds.
    for (size_t pos = 0; pos < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c < 0x80) {
            out += char(map(c));
            ++pos;
        } else {
            AppendUtf8(out, map(NextCodePoint(s, pos)));
        }
    }
    return out;
}

}  // namespace

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCase(s, FoldUpper); }
std::string AnsiLowerCase(std::string_view s) { return MapCase(s, FoldLower); }

// Compares folded code points one by one, so order follows code point values; when one text is a
// prefix of the other, the shorter sorts first ("ab" vs "Abc" → -1).
int CompareText(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = FoldLower(NextCodePoint(a, i));
        const char32_t y = FoldLower(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

bool StartsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool EndsText(std::string_view suffix, std::string_view s) {
    return s.size() >= suffix.size() && SameText(suffix, s.substr(s.size() - suffix.size()));
}

size_t PosText(std::string_view needle, std::string_view s) {
    if (needle.empty()) return 0;
    const std::string n = AnsiLowerCase(needle), h = AnsiLowerCase(s);
    // Latin-1 folding keeps byte lengths, so offsets in the folded text are offsets in `s`.
    return h.find(n);
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty `from` would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t pos = 0;
    // The search resumes after each hit, so matches never overlap: "aaa" with "aa" → "x" gives
    // "xa".
    for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> SplitByChar(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t hit; (hit = s.find(separator, start)) != std::string_view::npos; start = hit + 1)
        parts.emplace_back(s.substr(start, hit - start));
    // The last part is always added: "a,,b" gives three parts and "a," gives "a" and "".
    parts.emplace_back(s.substr(start));
    return parts;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
    const std::string t = Trim(s);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars takes a leading '-' but not '+', so one '+' is skipped here.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, value);
    // b != e rejects an empty text or a lone "+"; r.ptr == e rejects trailing text such as "12a";
    // overflow sets a non-zero ec.
    return b != e && r.ec == std::errc() && r.ptr == e;
}

bool TryStrToInt(std::string_view s, int& value) {
    int64_t v;
    // Parsing through 64 bits lets out-of-range values fail: "3000000000" is refused rather than
    // wrapped.
    if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = int(v);
    return true;
}

int StrToIntDef(std::string_view s, int fallback) {
    int v;
    return TryStrToInt(s, v) ? v : fallback;
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    // The settings' separator becomes '.', and a literal '.' under another separator fails: with
    // ',' "1,5" reads 1.5 but "1.5" is rejected.
    for (char& c : t) {
        if (c == fs.DecimalSeparator) c = '.';
        else if (c == '.' && fs.DecimalSeparator != '.') return false;
    }
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (*b == '+') ++b;
    // from_chars takes neither hexadecimal nor "inf"/"nan" under the general format.
    for (const char* p = b; p != e; ++p)
        if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' ||
              *p == 'E'))
            return false;
    double v;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    // %G drops trailing zeros; 0.1 gives "0.1" at 15 digits, while 0.1+0.2 does not read back from
    // "0.3" and becomes "0.30000000000000004".
    if (std::strtod(buf, nullptr) != value) std::snprintf(buf, sizeof buf, "%.17G", value);
    std::string text = buf;
    // "1E+20" → "1E20", "1E-05" → "1E-5".
    if (const size_t e = text.find('E'); e != std::string::npos) {
        std::string mant = text.substr(0, e), exp = text.substr(e + 1);
        const bool neg = exp[0] == '-';
        exp.erase(0, (exp[0] == '+' || exp[0] == '-') ? 1 : 0);
        // Leading exponent zeros go, but the last digit is kept: "05" → "5", "00" → "0".
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        text = mant + "E" + (neg ? "-" : "") + exp;
    }
    // The separator is swapped only after the read-back check, which needs '.'.
    if (fs.DecimalSeparator != '.')
        for (char& c : text)
            if (c == '.') c = fs.DecimalSeparator;
    return text;
}
