#include "UNumberFormatParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "UException.h"
#include "UFormat.h"
#include "UHexText.h"
#include "URegEx.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

// "1.234" and "12.345.678": the same with points, no fraction.
const TRegEx& CommaGroupedWhole() {
    static const TRegEx re(R"(^[+-]?[1-9]\d{0,2}(\.\d{3})+$)");
    return re;
}
// "1,5", "0,123", "1.234,50", "1234": a decimal comma, points only as grouping.
const TRegEx& DecimalComma() {
    static const TRegEx re(R"(^[+-]?(\d+|[1-9]\d{0,2}(\.\d{3})+)?(,\d*)?$)");
    return re;
}
const TRegEx& Scientific() {
    static const TRegEx re(R"(^[+-]?(\d+\.?\d*|\.\d+)[eE][+-]?\d+$)");
    return re;
}

// Plain scans for the two spellings nearly every number cell has. Each accepts what its
// expression accepts, "$" included, which also matches before one final line break.
std::string_view WithoutFinalLineBreak(std::string_view s) {
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    return s;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The count of digits from `at` on.
size_t DigitRun(std::string_view s, size_t at) {
    size_t n = 0;
    while (at + n < s.size() && IsAsciiDigit(s[at + n])) ++n;
    return n;
}

// ^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$ : "12", "-1.5", ".5", "2.5E-3".
bool ScanPlain(std::string_view s) {
    s = WithoutFinalLineBreak(s);
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    const size_t whole = DigitRun(s, i);
    i += whole;
    size_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        fraction = DigitRun(s, i + 1);
        i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t exponent = DigitRun(s, i);
        if (exponent == 0) return false;
        i += exponent;
    }
    return i == s.size();
}

// ^[+-]?[1-9]\d{0,2}(,\d{3})+(\.\d*)?$ : "1,234" and "12,345,678.50", groups of three after
// the first comma and a point fraction.
bool ScanPointGrouped(std::string_view s) {
    s = WithoutFinalLineBreak(s);
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    const size_t lead = DigitRun(s, i);
    if (lead < 1 || lead > 3 || s[i] == '0') return false;
    i += lead;
    int groups = 0;
    while (i < s.size() && s[i] == ',') {
        if (DigitRun(s, i + 1) != 3) return false;
        i += 4;
        ++groups;
    }
    if (groups == 0) return false;
    if (i < s.size() && s[i] == '.') i += 1 + DigitRun(s, i + 1);
    return i == s.size();
}

bool HasDigit(std::string_view s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

std::string Dequote(std::string text, char quote) {
    if (text.size() < 2 || text.front() != quote || text.back() != quote) return text;
    const std::string q(1, quote);
    return ReplaceAll(std::string_view(text).substr(1, text.size() - 2), q + q, q);
}

// Surrounding single quotes, then double quotes, removed; blanks trimmed.
std::string Unquote(std::string_view text) {
    // Nearly every number text has neither blanks (what Trim removes) nor quotes around it.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const bool plain = !text.empty() && !blank(text.front()) && !blank(text.back()) && text.front() != '\'' &&
                       text.front() != '"';
    if (plain) return std::string(text);
    return Trim(Dequote(Dequote(Trim(text), '\''), '"'));
}

std::string Remove(std::string_view text, char c) {
    std::string out;
    for (char x : text)
        if (x != c) out += x;
    return out;
}

std::string TextAfter(std::string_view text, std::string_view marker) {
    const size_t at = text.find(marker);
    return std::string(at == std::string_view::npos ? text : text.substr(at + marker.size()));
}

std::string WithoutTrailingParen(std::string text) {
    if (!text.empty() && text.back() == ')') text.pop_back();
    return text;
}

// Currency signs and codes that number formats show before or after an amount; the longer of
// two marks that begin alike comes first.
const std::string_view kCurrencyMarks[] = {"US$", "R$",  "$",   "\u20AC", "\u00A3", "\u00A5", "\u20B9",
                                           "\u20BD", "\u20A9", "kr.", "kr",  "K\u010D", "z\u0142",  "Ft",
                                           "lei", "CHF", "EUR", "USD", "GBP", "SEK", "NOK",
                                           "DKK", "PLN", "CZK", "JPY"};

// The amount of a money text as a number format shows it: one currency mark before or after the
// digits, with blanks and a minus on either side of a leading one ("-$45.10", "$-45.10",
// "- 45.10 kr", "1,234.50 €"). Empty when the text has no currency mark.
std::string WithoutCurrencyMark(std::string_view text) {
    std::string s = Trim(text);
    std::string sign;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        sign = s.substr(0, 1);
        s = Trim(std::string_view(s).substr(1));
    }
    bool found = false;
    for (std::string_view mark : kCurrencyMarks)
        if (s.size() > mark.size() && std::string_view(s).substr(0, mark.size()) == mark) {
            s = Trim(std::string_view(s).substr(mark.size()));
            found = true;
            break;
        }
    if (!found)
        for (std::string_view mark : kCurrencyMarks)
            if (s.size() > mark.size() && std::string_view(s).substr(s.size() - mark.size()) == mark) {
                s = Trim(std::string_view(s).substr(0, s.size() - mark.size()));
                found = true;
                break;
            }
    if (!found || s.empty() || (!sign.empty() && (s[0] == '-' || s[0] == '+'))) return {};
    return sign + s;
}

// The hundredth of a plain decimal text ("1999.00" → "19.9900", "5" → "0.05"), moving the
// point rather than dividing, so no digit changes; empty for any other text (exponents).
std::string Hundredth(const std::string& number) {
    size_t i = 0;
    std::string sign;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) sign = number.substr(i++, 1);
    const size_t point = number.find('.', i);
    const std::string whole = number.substr(i, point == std::string::npos ? std::string::npos : point - i);
    const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    const std::string digits = whole + fraction;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    const long at = long(whole.size()) - 2;
    if (at <= 0) return sign + "0." + std::string(size_t(-at), '0') + digits;
    return sign + digits.substr(0, size_t(at)) + "." + digits.substr(size_t(at));
}

}  // namespace

const char* NumberFormatName(TNumberFormat format) {
    static const char* const names[] = {"nfUndefined", "nfNethedland", "nfBoolean", "nfHex",
                                        "nfDollar",    "nfNumberInt",  "nfNumberLong", "nfNormal"};
    return format >= nfUndefined && format <= nfNormal ? names[format] : "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser(const TFormatSettings& fs) : decimalSeparator_(fs.DecimalSeparator) {}

// --- tests ------------------------------------------------------------------------------------

bool TNumberFormatParser::IsNethedland(std::string_view text) const {
    if (!text.empty() && text.back() == '-') return true;
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    // Grouped in the point locale's own way: a normal number, not a decimal comma.
    if (decimalSeparator_ == '.' && ScanPointGrouped(Trim(text))) return false;
    const std::string_view before = text.substr(0, comma), after = text.substr(comma + 1);
    const size_t length = Utf8Length(after);
    if (length == 3) return before == "0" || decimalSeparator_ == ',';
    return length > 0 && after.find(',') == std::string_view::npos;
}

bool TNumberFormatParser::IsBoolean(std::string_view text) {
    const std::string t = AnsiLowerCase(Trim(text));
    for (const char* word : {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"})
        if (t == word) return true;
    return false;
}

bool TNumberFormatParser::IsHex(std::string_view text) {
    return IsHexWithLetters(text) && !Scientific().IsMatch(text);
}

bool TNumberFormatParser::IsDollar(std::string_view text) {
    const std::string t = Trim(text);
    return t.rfind("$", 0) == 0 || t.rfind("US$", 0) == 0;
}

bool TNumberFormatParser::IsNumberInt(std::string_view text) { return Trim(text).rfind("NumberInt", 0) == 0; }
bool TNumberFormatParser::IsNumberLong(std::string_view text) { return Trim(text).rfind("NumberLong", 0) == 0; }
bool TNumberFormatParser::IsPlainNumber(std::string_view text) { return ScanPlain(text); }

TNumberFormat TNumberFormatParser::GetNumberFormat(std::string_view text) const {
    // Dollar amounts first: "$1,234.50" holds a comma but is no decimal comma.
    if (IsDollar(text)) return nfDollar;
    if (IsNethedland(text)) return nfNethedland;
    if (IsBoolean(text)) return nfBoolean;
    if (IsHex(text)) return nfHex;
    if (IsNumberInt(text)) return nfNumberInt;
    if (IsNumberLong(text)) return nfNumberLong;
    return nfNormal;
}

// --- rewriters --------------------------------------------------------------------------------

std::string TNumberFormatParser::ParseNethedland(std::string_view text) {
    std::string t(text);
    if (!t.empty() && t.back() == '-') {
        // "-" and the part before the first "-".
        t.insert(t.begin(), '-');
        t.erase(t.find('-', 1));
    }
    std::string out;
    for (char c : t)
        if (c != '.') out += c == ',' ? '.' : c;
    return out;
}

std::string TNumberFormatParser::ParseBoolean(std::string_view text) {
    const std::string t = AnsiLowerCase(Trim(text));
    return t == "true" || t == "y" || t == "yes" || t == "\xE6\x98\xAF" ? "1" : "0";
}

std::string TNumberFormatParser::ParseHex(std::string_view text) {
    const std::string t(text);
    bool ok = !t.empty() && t.size() <= 16;
    for (char c : t) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok) throw EConvertError(Format("'%s' is not a valid hexadecimal number", t.c_str()));
    const unsigned long long value = std::strtoull(t.c_str(), nullptr, 16);
    // 15 significant digits, as the general number format writes them: "1.84467440737096E19".
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", double(value));
    std::string s = buf;
    if (const size_t e = s.find("E+"); e != std::string::npos) {
        std::string exp = s.substr(e + 2);
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        s = s.substr(0, e) + "E" + exp;
    }
    return s;
}

std::string TNumberFormatParser::ParseDollar(std::string_view text) {
    std::string body = Trim(TextAfter(text, "$"));
    if (ScanPointGrouped(body)) body = Remove(body, ',');
    return body;
}

std::string TNumberFormatParser::ParseNumberInt(std::string_view text) {
    return WithoutTrailingParen(TextAfter(text, "NumberInt("));
}

std::string TNumberFormatParser::ParseNumberLong(std::string_view text) {
    return WithoutTrailingParen(TextAfter(text, "NumberLong("));
}

// --- normalising ------------------------------------------------------------------------------

bool TNumberFormatParser::TryCanonical(const std::string& t, TNumberFormat format, std::string& result) const {
    switch (format) {
        case nfNethedland: {
            if (!t.empty() && t.back() == '-') {
                // A trailing minus: the number before it, read by its own class.
                const std::string body = t.substr(0, t.find('-'));
                const TNumberFormat own = GetNumberFormat(body);
                std::string r;
                if (body.empty() || body[0] == '+' || (own != nfNormal && own != nfNethedland) ||
                    !TryCanonical(body, own, r))
                    return false;
                result = "-" + r;
                return true;
            }
            if (!HasDigit(t) || !DecimalComma().IsMatch(t)) return false;
            result = ParseNethedland(t);
            return true;
        }
        case nfNormal:
            if (decimalSeparator_ == ',' && CommaGroupedWhole().IsMatch(t)) {
                result = Remove(t, '.');
                return true;
            }
            if (ScanPlain(t)) {
                result = t;
                return true;
            }
            if (decimalSeparator_ == '.' && ScanPointGrouped(t)) {
                result = Remove(t, ',');
                return true;
            }
            return false;
        case nfBoolean:
            if (!IsBoolean(t)) return false;
            result = ParseBoolean(t);
            return true;
        case nfHex: {
            // Within a hexadecimal column a text of digits alone is hexadecimal too.
            bool hex = !t.empty() && t.size() <= 16 && !Scientific().IsMatch(t);
            for (char c : t) hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
            if (!hex) return false;
            result = ParseHex(t);
            return true;
        }
        case nfDollar: {
            if (!IsDollar(t)) return false;
            const std::string body = ParseDollar(t);
            if (!ScanPlain(body)) return false;
            result = body;
            return true;
        }
        case nfNumberInt:
        case nfNumberLong: {
            const char* open = format == nfNumberInt ? "NumberInt(" : "NumberLong(";
            if (t.rfind(open, 0) != 0) return false;
            const std::string body = Unquote(format == nfNumberInt ? ParseNumberInt(t) : ParseNumberLong(t));
            if (!ScanPlain(body)) return false;
            result = body;
            return true;
        }
        case nfUndefined:
            return false;
    }
    return false;
}

std::string TNumberFormatParser::Canonical(std::string_view text, TNumberFormat format) const {
    const std::string t = Unquote(text);
    std::string result;
    // The column's class first; a value that does not fit it is read by its own class, never
    // rescaled by the column's rule.
    if (TryCanonical(t, format, result) || TryCanonical(t, GetNumberFormat(t), result)) return result;
    // A money amount: the number that its currency mark decorates, read by its own class.
    const std::string amount = WithoutCurrencyMark(t);
    if (!amount.empty() && HasDigit(amount)) {
        const TNumberFormat own = GetNumberFormat(amount);
        if ((own == nfNormal || own == nfNethedland) && TryCanonical(amount, own, result)) return result;
    }
    // A percentage as a percent format shows it ("19.99%" is 0.1999).
    const std::string percent = Trim(t);
    if (percent.size() > 1 && percent.back() == '%') {
        const std::string value = Trim(std::string_view(percent).substr(0, percent.size() - 1));
        if (HasDigit(value) && TryCanonical(value, GetNumberFormat(value), result)) {
            const std::string hundredth = Hundredth(result);
            if (!hundredth.empty()) return hundredth;
        }
    }
    const std::string shown(text);
    throw EConvertError(Format("'%s' is not a valid number", shown.c_str()));
}

std::string TNumberFormatParser::NormalizeForSql(std::string_view text, TNumberFormat format) const {
    return Canonical(text, format);
}

std::string TNumberFormatParser::NormalizeForDB(std::string_view text, TNumberFormat format) const {
    std::string result = Canonical(text, format);
    if (decimalSeparator_ != '.' && decimalSeparator_ != ' ')
        for (char& c : result)
            if (c == '.') c = decimalSeparator_;
    return result;
}

std::string TNumberFormatParser::Normalize(std::string_view text, TNumberFormat format, std::string_view target) const {
    return target == "DB" ? NormalizeForDB(text, format) : NormalizeForSql(text, format);
}
