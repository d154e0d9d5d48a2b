// UXLSMask.cpp — number-format interpreter and the general number text.
#include "UXLSMask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "UDateTime.h"
#include "UUnicode.h"

namespace {

// |x| = 0.d1..dn × 10^e with n <= 15 and no trailing zeros; empty digits for zero.
struct TDecDigits {
    // The significant digits as ASCII characters, first digit never '0'; for example 123.45 gives
    // "12345".
    std::string Digits;
    // Decimal exponent of the leading "0." form: 123.45 is 0.12345 × 10^3, so Exp is 3; 0.001
    // gives "1" with Exp -2.
    int Exp = 0;
};

// Gets 18 rounded digits from std::to_chars and rounds them again to 15, so binary noise beyond
// the 15th digit never reaches the text. For example 0.1 + 0.2 prints as
// "3.00000000000000044e-01", whose 16th digit is '0', so the result is "3" with Exp 0.
TDecDigits Digits15(double ax) {
    TDecDigits r;
    // Zero, NaN and infinities give empty Digits and Exp 0; callers test Digits.empty() instead of
    // the value.
    if (ax == 0 || !std::isfinite(ax)) return r;
    // 18 significant digits of the exact binary value, rounded to nearest: "d.ddd…de±x".
    char buf[64];
    // Precision 17 means one digit before the point and 17 after, so buf[0] is the first digit,
    // buf[1] the point, and buf[2..18] the other 17 digits.
    const char* end = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 17).ptr;
    // Scientific form always writes an 'e', so mark is never null.
    const char* mark = static_cast<const char*>(std::memchr(buf, 'e', size_t(end - buf)));
    const char* at = mark + 1;
    const bool negative = *at == '-';
    // std::from_chars for integers takes no leading '+', so the sign is skipped here and applied
    // by hand.
    if (*at == '-' || *at == '+') ++at;
    int exp = 0;
    std::from_chars(at, end, exp);
    if (negative) exp = -exp;
    // The first 15 of them, rounded half up on the 16th.
    char d[15];
    // d[0..14] are the first 15 significant digits; buf[16] is the 16th, the one that decides the
    // rounding.
    d[0] = buf[0];
    std::memcpy(d + 1, buf + 2, 14);
    size_t n = 15;
    // Half up on the 16th digit: a run of trailing nines turns to zeros and the carry moves left.
    if (buf[16] >= '5') {
        int i = 14;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        // Every digit was 9, for example 9.999999999999999…: the value becomes 1 × 10^(exp+1), and
        // the trailing zeros would be dropped anyway.
        if (i < 0) {
            d[0] = '1';
            n = 1;
            ++exp;
        } else {
            ++d[i];
        }
    }
    while (n > 0 && d[n - 1] == '0') --n;
    // Trailing zeros are trimmed, so 2.5 gives "25" and never "250000000000000".
    r.Digits.assign(d, n);
    // The scientific exponent refers to d.ddd; the 0.ddd form needs one more.
    r.Exp = exp + 1;
    return r;
}

// The first `keep` (at least 1) significant digits of `d`, rounded half up and padded with
// zeros; a carry out of the first digit raises the exponent.
TDecDigits RoundSignificant(const TDecDigits& d, int keep) {
    // Needs keep >= 1: with keep 0 the carry path would pop the only digit it inserted.
    TDecDigits r;
    r.Exp = d.Exp;
    r.Digits = d.Digits.substr(0, size_t(std::min<int>(keep, int(d.Digits.size()))));
    // Padding keeps the digit count at exactly `keep`, so callers can slice it by position.
    r.Digits.resize(size_t(keep), '0');
    // Example: digits "996" with keep 2 become "99"; the third digit '6' rounds up, the nines turn
    // to "00", a '1' goes in front and the last digit drops, giving "10" with Exp one higher, that
    // is 996 → 1000.
    if (int(d.Digits.size()) > keep && d.Digits[size_t(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && r.Digits[size_t(i)] == '9') r.Digits[size_t(i--)] = '0';
        if (i < 0) {
            r.Digits.insert(r.Digits.begin(), '1');
            r.Digits.pop_back();
            ++r.Exp;
        } else {
            ++r.Digits[size_t(i)];
        }
    }
    return r;
}

// Division that rounds toward minus infinity for b > 0: FloorDiv(-1, 3) is -1 and FloorDiv(-4, 3)
// is -2, where plain '/' would give 0 and -1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Integer and fraction digits of a non-negative number rounded half-up at `decimals` places
// from its 15 significant digits (so 2.675 gives 2.68, as spreadsheets show it).
void FixedDigits(double ax, int decimals, std::string& ip, std::string& fp) {
    // Rounding starts from the 15 significant digits, not the binary value, so 2.675 (stored
    // slightly below) first becomes "2675" and then rounds to 2.68.
    const TDecDigits d = Digits15(ax);
    const int n = int(d.Digits.size());
    // Digits to keep = integer digits + decimals: 0.005 has Exp -2, so with 2 decimals keep is 0
    // and only the rounding digit counts.
    const int keep = d.Exp + decimals;
    std::string k;
    // A keep below zero means the number is smaller than half a unit of the last decimal, so k
    // stays empty and the result is all zeros.
    if (n > 0 && keep >= 0) {
        k.assign(d.Digits, 0, size_t(std::min(n, keep)));
        k.resize(size_t(keep), '0');
        // For 0.005 with 2 decimals, k is empty and the digit '5' rounds up: the loop runs off the
        // front and a '1' is inserted, so k is "1", which gives fp "01", that is 0.01.
        if (keep < n && d.Digits[size_t(keep)] >= '5') {
            int i = int(k.size()) - 1;
            while (i >= 0 && k[size_t(i)] == '9') k[size_t(i--)] = '0';
            // The carry out of the first digit makes k one digit longer: 9.996 with 2 decimals
            // goes from "999" to "1000", so ip is "10" and fp "00".
            if (i < 0)
                k.insert(k.begin(), '1');
            else
                ++k[size_t(i)];
        }
    }
    const int len = int(k.size());
    // The last `decimals` characters of k are the fraction; the ones before them are the integer
    // part.
    if (len > decimals) {
        ip.assign(k, 0, size_t(len - decimals));
        fp.assign(k, size_t(len - decimals));
    } else {
        // A number below one has an empty integer part, so only '0' and '?' placeholders show
        // anything in front of the point.
        ip.clear();
        fp.assign(size_t(decimals - len), '0');
        fp += k;
    }
    // Leading zeros are stripped so that the placeholders alone decide how many integer zeros
    // appear.
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
}

// Puts a separator before each digit whose count of digits to its right is a nonzero multiple of
// three: "1234567" becomes "1,234,567".
std::string Group(const std::string& digits, char sep) {
    std::string r;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // (n - i) is the number of digits from i to the end, this one included.
        if (i > 0 && (n - i) % 3 == 0) r.push_back(sep);
        r.push_back(digits[i]);
    }
    return r;
}

bool IsPlaceholder(TMaskKind k) { return k == mkDigitHash || k == mkDigitQuestion || k == mkDigitZero; }

bool IsDateLetter(char c) {
    switch (c) {
        case 'd': case 'D': case 'h': case 'H': case 'm': case 'M': case 's': case 'S': case 'y': case 'Y':
            return true;
        default:
            return false;
    }
}

// Only ASCII letters change; bytes of multi-byte UTF-8 characters are never in 'A'..'Z', so they
// pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// `v` in at least `width` digits, zeros in front ("%0*d"); one of 0..9999 without printf.
std::string PadZeros(int v, int width) {
    // Negative and wide values go through snprintf; "%0*d" puts the zeros after the sign, so
    // PadZeros(-5, 3) gives "-05".
    if (v < 0 || v > 9999) {
        char b[16];
        std::snprintf(b, sizeof b, "%0*d", width, v);
        return b;
    }
    // The fast path for the usual year, month and hour values: PadZeros(7, 4) gives "0007".
    std::string digits = std::to_string(v);
    if (digits.size() < size_t(width)) digits.insert(0, size_t(width) - digits.size(), '0');
    return digits;
}

std::string Pad2(int v) { return PadZeros(v, 2); }

// Replaces every "general" outside quotes, in any case, by "@".
std::string ReplaceGeneral(const std::string& s) {
    // Works on bytes; the word is matched case-insensitively, so "GENERAL;-General" becomes
    // "@;-@".
    std::string r;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // The quote character itself is copied; it only toggles whether the following text can
        // match.
        if (s[i] == '"') quoted = !quoted;
        // At least seven characters must remain, so a "gene" at the end is copied unchanged.
        if (!quoted && i + 7 <= s.size()) {
            bool match = true;
            static const char g[] = "general";
            for (size_t j = 0; j < 7 && match; ++j) match = Lower(s[i + j]) == g[j];
            if (match) {
                r.push_back('@');
                // Together with the loop's own ++i this skips the whole word.
                i += 6;
                continue;
            }
        }
        r.push_back(s[i]);
    }
    return r;
}

// A condition ("<", "<=", ">", ">=", "=", "<>" and a number); false for any other content.
bool ParseCondition(std::string_view content, TMaskCondition& cond) {
    using Op = TMaskCondition::TOp;
    // Two-character operators are tested first, so "<=5" is never read as "<" followed by the text
    // "=5".
    size_t at = 0;
    Op op = Op::None;
    // The comma operator sets the operator and its length together.
    if (content.substr(0, 2) == "<=") op = Op::LessEqual, at = 2;
    else if (content.substr(0, 2) == ">=") op = Op::GreaterEqual, at = 2;
    else if (content.substr(0, 2) == "<>") op = Op::NotEqual, at = 2;
    else if (!content.empty() && content[0] == '<') op = Op::Less, at = 1;
    else if (!content.empty() && content[0] == '>') op = Op::Greater, at = 1;
    else if (!content.empty() && content[0] == '=') op = Op::Equal, at = 1;
    else return false;
    while (at < content.size() && content[at] == ' ') ++at;
    // One blank run after the operator is allowed: "< 100" parses like "<100".
    const char* first = content.data() + at;
    const char* last = content.data() + content.size();
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    // The whole remainder must be one finite number: "<100 " with a trailing blank, "<1e999" or
    // "<abc" all fail and leave cond unchanged.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    cond.Op = op;
    cond.Value = v;
    return true;
}

// True for a bracket content that gives text, elapsed time or a condition (kept even in front
// of the text).
bool KeepsBracket(const std::string& content) {
    // A condition such as "<=100" selects a section, so it has to survive the removal of the first
    // bracket.
    TMaskCondition cond;
    if (ParseCondition(content, cond)) return true;
    const std::string u = Upper(content);
    // Elapsed-time codes: one letter H, M or S repeated, in any case, such as "h", "mm" or "SS".
    if (!u.empty() && u.find_first_not_of(u[0]) == std::string::npos && (u[0] == 'H' || u[0] == 'M' || u[0] == 'S'))
        return true;
    // Currency tags: "[$€-407]" has a symbol before its dash and is kept; "[$-409]" has only a
    // locale part and is dropped.
    if (!u.empty() && u[0] == '$') {
        const size_t dash = u.find('-');
        // The symbol spans from after '$' to the dash or the end, so it is nonempty exactly when
        // that position is beyond 1.
        return (dash == std::string::npos ? u.size() : dash) > 1;
    }
    return false;
}

}  // namespace

// Text of General format: whole numbers below 10^15 in full, other values to 15 significant
// digits, in plain notation while the decimal exponent is between -3 and 15, else in scientific
// form.
std::string XLSFloatToGeneralText(double value, const TFormatSettings& fs) {
    if (value == 0) return "0";
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // A whole number below 10^15 fits in long long exactly, so its digits need no rounding.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // Whole numbers of up to 15 digits are their own digits.
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return std::string(buf, res.ptr);
    }
    // The sign is dealt with separately; only the magnitude is turned into digits.
    const TDecDigits d = Digits15(std::fabs(value));
    const std::string& dg = d.Digits;
    const int n = int(dg.size());
    const int e = d.Exp;
    std::string r = value < 0 ? "-" : "";
    // Fixed-point range: 0.0001234 (Exp -3) shows as "0.0001234", 0.00001234 (Exp -4) as
    // "1.234E-5".
    if (e >= -3 && e <= 15) {
        // No integer digit: a zero, the separator, -e zeros, then the digits.
        if (e <= 0) {
            r += '0';
            if (n > 0) {
                r += fs.DecimalSeparator;
                r.append(size_t(-e), '0');
                r += dg;
            }
        } else {
            // When trailing zeros were trimmed the integer part is padded back: 100000000000000.4
            // has the digits "1" with Exp 15 and shows as fifteen digits with no fraction.
            for (int i = 0; i < e; ++i) r += i < n ? dg[size_t(i)] : '0';
            if (n > e) {
                r += fs.DecimalSeparator;
                r += dg.substr(size_t(e));
            }
        }
    } else {
        // Scientific form: one digit, the rest after the separator, then 'E' and the exponent of
        // that first digit, e.g. 1.5e20 shows as "1.5E20".
        r += dg[0];
        if (n > 1) {
            r += fs.DecimalSeparator;
            r += dg.substr(1);
        }
        r += 'E';
        // The exponent has a minus when negative and no sign when positive.
        if (e - 1 < 0) r += '-';
        r += std::to_string(std::abs(e - 1));
    }
    return r;
}

// A condition with no operator (None) holds for no value.
bool TMaskCondition::Holds(double x) const {
    switch (Op) {
        case Less: return x < Value;
        case LessEqual: return x <= Value;
        case Greater: return x > Value;
        case GreaterEqual: return x >= Value;
        case Equal: return x == Value;
        case NotEqual: return x != Value;
        // None and any other operator value hold for nothing.
        default: return false;
    }
}

// Every section loses its items, flags and condition; lastColor_ is left as it was.
void TExcelMask::Clear() {
    for (auto& s : sections_) s = TMaskSection();
    sectionCount_ = 0;
    format_.clear();
}

// Only the first section decides; a section whose '@' reset its flags to text is no date, even if
// date codes came before.
bool TExcelMask::IsDateFormat() const {
    const TMaskSection& s0 = sections_[0];
    return s0.Items && (s0.Flags & MASK_DATE) && !(s0.Flags & MASK_TEXT);
}

// Each call starts from a cleared mask; the sections are split here and each is compiled by
// ParseSection.
void TExcelMask::Parse(const std::string& format) {
    // "General" is replaced before anything else, so the bracket and split steps see '@' in its
    // place.
    std::string text = ReplaceGeneral(format);
    // A leading colour or locale tag of the first section is dropped (never a later section's
    // colour, which decides the sign); elapsed-time codes and currency symbols stay.
    const size_t open = text.find('['), close = text.find(']'), semi = text.find(';');
    // The first bracket is dropped only if it closes before the first ';' (or there is no ';'):
    // "[Blue]0.00" becomes "0.00", while "[h]:mm" and "[<100]0" keep theirs.
    if (open != std::string::npos && close != std::string::npos && open < close && close < semi &&
        !KeepsBracket(text.substr(open + 1, close - open - 1)))
        text.erase(open, close - open + 1);
    Clear();
    // format_ holds the text as given, not the rewritten one.
    format_ = format;
    std::vector<std::string> parts(1);
    bool quoted = false;
    // Splits on ';' outside quotes; a backslash keeps the character after it, so "\;" stays in its
    // section.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        // Escape and character are copied as a pair; ParseSection reads the pair again as one
        // literal.
        if (!quoted && c == '\\' && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
            continue;
        }
        if (!quoted && c == ';') {
            // At most four sections are kept; a fourth ';' and everything after it are dropped.
            if (parts.size() == 4) break;
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    sectionCount_ = int(parts.size());
    // An empty section keeps Items null; Format then shows nothing for values that choose it.
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty()) ParseSection(parts[i], sections_[i], int(i));
    // With conditions the third section takes every number the others did not, not zero alone.
    if (sections_[0].Condition.Op != TMaskCondition::None || sections_[1].Condition.Op != TMaskCondition::None)
        sections_[2].Flags &= uint8_t(~MASK_ZERO);
}

// Compiles one section into a flat item list plus flags, decimals, scaling, colour and condition;
// the formatters read only these, never the text.
void TExcelMask::ParseSection(const std::string& s, TMaskSection& sec, int index) {
    auto items = std::make_unique<TMaskDataList>();
    TMaskDataList& it = *items;
    // The third section starts as the zero section; Parse clears the flag when conditions are in
    // use.
    if (index == 2) sec.Flags |= MASK_ZERO;
    int lastDateItem = -1;  // item made by the previous date-letter group
    bool seenPlaceholder = false;
    // Commas seen since the last placeholder: between placeholders they mean grouping, after the
    // last one each divides by 1000.
    int pendingCommas = 0;
    // An item is its kind and its text; placeholders and the point carry no text.
    auto add = [&](TMaskKind k, std::string t = std::string()) { it.push_back({k, std::move(t)}); };
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        // A quoted run is one literal without its quotes; an unclosed quote runs to the end of the
        // section.
        if (c == '"') {
            const size_t end = s.find('"', i + 1);
            // With no closing quote, stop is n and i becomes n + 1, which ends the loop.
            const size_t stop = end == std::string::npos ? n : end;
            add(mkLiteralText, s.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // A backslash makes the next character, as far as NextCodePoint moves, a literal; a
        // trailing backslash ends the section.
        if (c == '\\') {
            ++i;
            if (i >= n) break;
            size_t p = i;
            // p moves past the escaped character, so a multi-byte one is copied whole rather than
            // a single byte.
            NextCodePoint(s, p);
            add(mkLiteral, s.substr(i, p - i));
            i = p;
            continue;
        }
        if (c == '*') {
            // A fill repeats its character to the width of a column; a text has no width, so
            // the fill shows nothing.
            ++i;
            if (i < n) NextCodePoint(s, i);
            continue;
        }
        // "_x" shows one blank where the character x would stand; the character itself is skipped.
        if (c == '_') {
            ++i;
            if (i >= n) break;
            // A single blank is written whatever the width of the padded character.
            add(mkLiteral, " ");
            NextCodePoint(s, i);
            continue;
        }
        if (c == '#' || c == '0' || c == '?') {
            // Each placeholder becomes its own item; the formatters later fill them from right to
            // left for integers and from left to right for fractions.
            const TMaskKind k = c == '#' ? mkDigitHash : c == '0' ? mkDigitZero : mkDigitQuestion;
            add(k);
            // After the point every placeholder is one more decimal; before it a pending comma
            // turns on grouping: "#,##0" groups, and "0," only scales.
            if (sec.Flags & MASK_POINT)
                ++sec.Decimals;  // "?" counts too: "0.??" shows two decimals
            else if (pendingCommas > 0)
                sec.Flags |= MASK_THOUSANDS;  // a comma between placeholders groups
            // A comma followed by a placeholder is used up by grouping and never counts toward
            // scaling.
            pendingCommas = 0;
            seenPlaceholder = true;
            ++i;
            continue;
        }
        if (c == ',') {
            // Grouping or scaling only among digit placeholders; in dates and before any
            // placeholder it is an ordinary character ("mmmm d, yyyy").
            if (seenPlaceholder && !(sec.Flags & MASK_DATE))
                ++pendingCommas;
            else
                add(mkLiteral, ",");
            ++i;
            continue;
        }
        // The percent sign is both a flag (the value is multiplied by 100) and an item that shows
        // "%" in place.
        if (c == '%') {
            sec.Flags |= MASK_PERCENT;
            add(mkPercent, "%");
            ++i;
            continue;
        }
        if (c == '.') {
            // Only the first '.' is the decimal point; later ones are literal dots.
            if (!(sec.Flags & MASK_POINT)) {
                sec.Flags |= MASK_POINT;
                add(mkPoint);
                // PointPos is the index of the item after the point, since the point was already
                // pushed.
                sec.PointPos = int(it.size());
            } else {
                add(mkLiteral, ".");
            }
            ++i;
            continue;
        }
        if (c == '@') {
            add(mkText);
            // '@' replaces all flags with MASK_TEXT, so point, date and other flags set earlier
            // are lost; the section then formats as General text among literals.
            sec.Flags = MASK_TEXT;
            ++i;
            continue;
        }
        // "E+" and "E-" mark scientific notation; the item keeps the sign character, which
        // FormatExponent uses to decide whether '+' is printed.
        if ((c == 'E' || c == 'e') && i + 1 < n && (s[i + 1] == '+' || s[i + 1] == '-')) {
            // The exponent mark is stored as mkText; only its position and text matter, since
            // MASK_TEXT stays unset.
            add(mkText, std::string(1, s[i + 1]));
            sec.Flags |= MASK_EXPONENT;
            i += 2;
            continue;
        }
        // Letters d, h, m, s and y are read as runs of the same letter in any case: "yyyy" is one
        // item, "dd/mm" three.
        if (IsDateLetter(c)) {
            const char l = Lower(c);
            size_t j = i;
            while (j < n && Lower(s[j]) == l) ++j;
            // run is the length of the letter run, and it chooses the kind below.
            const int run = int(j - i);
            TMaskKind k = mkLiteral;
            switch (l) {
                // One or two y give a two-digit year, three or more a four-digit year.
                case 'y': k = run <= 2 ? mkYear2 : mkYear4; break;
                // The day kinds follow mkDay in order of run length (number, two digits, short
                // name, long name); runs beyond four are treated as four.
                case 'd': k = TMaskKind(mkDay + std::min(run, 4) - 1); break;
                // "h" shows the hour as is, "hh" and longer pad it to two digits.
                case 'h': k = run == 1 ? mkHour : mkHour2; break;
                case 's': {
                    // Seconds turn the nearest earlier month code into minutes: in "mm:ss" the
                    // "mm" becomes minutes.
                    k = run == 1 ? mkSecond : mkSecond2;
                    // The scan walks back over literals and stops at the first other date or time
                    // item, so in "mm/yy ss" the "mm" stays a month.
                    for (int q = int(it.size()) - 1; q >= 0; --q) {
                        if (it[size_t(q)].Kind == mkMonth || it[size_t(q)].Kind == mkMonth2) {
                            it[size_t(q)].Kind = it[size_t(q)].Kind == mkMonth ? mkMinute : mkMinute2;
                            break;
                        }
                        // Kinds from mkYear2 to mkElapsedSeconds are date and time codes; any of
                        // them ends the search.
                        if (it[size_t(q)].Kind >= mkYear2 && it[size_t(q)].Kind <= mkElapsedSeconds) break;
                    }
                    break;
                }
                case 'm': {
                    // prev is the kind of the last date item, so literals such as ':' between "h"
                    // and "mm" do not hide the hour.
                    const TMaskKind prev = lastDateItem >= 0 ? it[size_t(lastDateItem)].Kind : mkLiteral;
                    // After an hour, "m" and "mm" mean minutes ("h:mm"); otherwise, or with three
                    // or more m, a month kind in order number, two digits, short name, long name,
                    // first letter, with runs beyond five treated as five.
                    if ((prev == mkHour || prev == mkHour2 || prev == mkElapsedHours) && run <= 2)
                        k = run == 1 ? mkMinute : mkMinute2;
                    else
                        k = TMaskKind(mkMonth + std::min(run, 5) - 1);
                    break;
                }
            }
            add(k, s.substr(i, j - i));
            lastDateItem = int(it.size()) - 1;
            sec.Flags |= MASK_DATE;
            i = j;
            continue;
        }
        // A bracket content is read as a condition, a currency symbol, an elapsed-time code or a
        // colour, in that order; anything else is dropped.
        if (c == '[') {
            const size_t end = s.find(']', i + 1);
            // A '[' with no ']' after it is a literal, and parsing goes on after it.
            if (end == std::string::npos) {
                add(mkLiteral, "[");
                ++i;
                continue;
            }
            const std::string content = s.substr(i + 1, end - i - 1);
            const std::string u = Upper(content);
            i = end + 1;
            // A condition fills sec.Condition and shows nothing; a later condition in the same
            // section overwrites an earlier one.
            if (ParseCondition(content, sec.Condition)) continue;
            // "[$€-407]" shows "€"; "[$-409]" has an empty symbol and shows nothing.
            if (!u.empty() && u[0] == '$') {
                const size_t dash = content.find('-');
                const std::string sym = content.substr(1, dash == std::string::npos ? std::string::npos : dash - 1);
                if (!sym.empty()) add(mkLiteralText, sym);
                continue;
            }
            // "[h]", "[mm]" or "[ss]" counts whole units of the duration; the item's text keeps
            // the content, whose length is the padded width.
            if (!u.empty() && u.find_first_not_of(u[0]) == std::string::npos &&
                (u[0] == 'H' || u[0] == 'M' || u[0] == 'S')) {
                // Like ordinary hours, an elapsed hour counts as the previous date item, so
                // "[h]:mm" reads "mm" as minutes.
                add(u[0] == 'H' ? mkElapsedHours : u[0] == 'M' ? mkElapsedMinutes : mkElapsedSeconds, content);
                lastDateItem = int(it.size()) - 1;
                sec.Flags |= MASK_DATE;
                continue;
            }
            // Colour names are matched in upper case; the section's Color is the name's position
            // in this list plus one (BLACK 1, RED 7), 0 when none is named.
            static const char* const colors[] = {"BLACK", "CYAN", "MAGENTA", "WHITE", "BLUE", "GREEN", "RED", "YELLOW"};
            // Any other content, such as a numbered colour, sets nothing.
            for (int q = 0; q < 8; ++q)
                if (u == colors[q]) sec.Color = q + 1;
            continue;
        }
        // "AM/PM" or "A/P" in any case; any other word starting with 'a' falls through to a
        // literal below.
        if (c == 'a' || c == 'A') {
            const std::string rest = Upper(s.substr(i, 5));
            TMaskKind k = mkLiteral;
            size_t len = 0;
            if (rest == "AM/PM") {
                // An upper-case first 'A' gives "AM"/"PM", a lower-case one "am"/"pm".
                k = c == 'A' ? mkAMPM : mkAmPmLower;
                len = 5;
            } else if (rest.compare(0, 3, "A/P") == 0) {
                k = mkAP;
                len = 3;
            }
            if (len > 0) {
                add(k, s.substr(i, len));
                // The nearest earlier hour becomes a 12-hour code, so "h:mm AM/PM" shows 13:05 as
                // "1:05 PM".
                for (int q = int(it.size()) - 2; q >= 0; --q) {
                    TMaskKind& hk = it[size_t(q)].Kind;
                    if (hk == mkHour || hk == mkHour2) {
                        hk = hk == mkHour ? mkHour12 : mkHour12_2;
                        break;
                    }
                }
                sec.Flags |= MASK_DATE;
                i += len;
                continue;
            }
        }
        // Anything else is a literal, one character as far as NextCodePoint moves.
        size_t p = i;
        NextCodePoint(s, p);
        add(mkLiteral, s.substr(i, p - i));
        i = p;
    }
    // Only commas after the last placeholder remain pending: "#,##0," groups and divides by 1000
    // once; at most four are counted.
    sec.Scaling = std::min(pendingCommas, 4);
    // mkNumberStart is put in front of the first placeholder or point; IntegerWalk puts there any
    // integer digits the placeholders cannot hold.
    for (size_t q = 0; q < it.size(); ++q) {
        if (IsPlaceholder(it[q].Kind) || it[q].Kind == mkPoint) {
            // A digit placeholder before any point makes the section numeric; "ss.00" stays a date
            // because its point comes first.
            if (IsPlaceholder(it[q].Kind)) sec.Flags &= uint8_t(~MASK_DATE);
            it.insert(it.begin() + long(q), TMaskData{mkNumberStart, std::string()});
            // The insertion moves the point's item one place to the right.
            if (sec.PointPos >= 0) ++sec.PointPos;
            break;
        }
    }
    // A section that produced no items keeps Items null.
    if (!it.empty()) sec.Items = std::move(items);
}

// Plain rules: one section for everything; with two, negatives use the second without their sign;
// with three, zero uses the third.
const TMaskSection& TExcelMask::ChooseSection(double value, bool& noSign) const {
    const TMaskSection& s0 = sections_[0];
    const TMaskSection& s1 = sections_[1];
    const TMaskSection& s2 = sections_[2];
    const int count = std::min(sectionCount_, 3);  // a fourth section is for texts
    noSign = false;
    if (s0.Condition.Op != TMaskCondition::None || s1.Condition.Op != TMaskCondition::None) {
        // Conditions are tried in order; the second section's own condition is "<0" when it
        // names none. A number no condition takes goes to the last section, without its sign.
        TMaskCondition c0 = s0.Condition, c1 = s1.Condition;
        // Without its own condition the first section takes numbers >= 0.
        if (c0.Op == TMaskCondition::None) c0 = {TMaskCondition::GreaterEqual, 0};
        if (c1.Op == TMaskCondition::None) c1 = {TMaskCondition::Less, 0};
        if (c0.Holds(value)) {
            noSign = c0.IsNegative();
            return s0;
        }
        if (count >= 2 && c1.Holds(value)) {
            noSign = c1.IsNegative();
            return s1;
        }
        // A number no condition takes goes to the third section, or to the last of fewer; the sign
        // is dropped.
        noSign = true;
        return count >= 3 ? s2 : count == 2 ? s1 : s0;
    }
    // "0;(0)" shows -5 as "(5)": the second section supplies its own sign marks.
    if (count >= 2 && value < 0) {
        noSign = true;
        return s1;
    }
    // Only an exact zero selects the third section; -0.0 compares equal to 0 and takes it as well.
    if (count >= 3 && value == 0) return s2;
    return s0;
}

namespace {

bool HasNonZeroDigit(const std::string& text) {
    for (char c : text)
        if (c >= '1' && c <= '9') return true;
    return false;
}

}  // namespace

// Chooses the section, remembers its colour, formats the magnitude and places any minus sign in
// front.
std::string TExcelMask::Format(double value) {
    bool noSign = false;
    const TMaskSection& sec = ChooseSection(value, noSign);
    // The colour of the chosen section, read by callers after the call; 0 when the section names
    // none.
    lastColor_ = sec.Color;
    // An empty format is General; an empty section of a format with several shows nothing.
    if (!sec.Items) return sectionCount_ > 1 ? std::string() : XLSFloatToGeneralText(value, fs_);
    const bool numeric = !(sec.Flags & (MASK_TEXT | MASK_DATE));
    // Date and text sections get the value with its sign unless the chosen section drops it.
    if (!numeric) return FormatSection(sec, noSign ? std::fabs(value) : value);
    // A section chosen for negatives without its own sign marks gets no minus; for all others a
    // negative value shows one.
    bool minus = value < 0 && !noSign;
    // "0;[Red]0" shows -5 as "-5", since text cannot carry red; "0;[Red](0)" still shows "(5)".
    if (value < 0 && &sec == &sections_[1] && sec.Color != 0 && sec.Condition.Op == TMaskCondition::None) {
        // A negative section that marks negatives only by colour keeps the sign: the text has
        // no colour.
        bool marks = false;
        for (const auto& d : *sec.Items)
            if ((d.Kind == mkLiteral || d.Kind == mkLiteralText) &&
                (d.Text.find('-') != std::string::npos || d.Text.find('(') != std::string::npos))
                marks = true;
        // A '-' or '(' in any literal of the section counts as its own sign mark.
        minus = !marks;
    }
    std::string r = FormatSection(sec, std::fabs(value));
    // The sign goes in front of the whole text, never into a digit placeholder; a number that
    // shows as zero has none.
    if (minus && HasNonZeroDigit(r)) r.insert(r.begin(), '-');
    return r;
}

std::string TExcelMask::FormatSection(const TMaskSection& sec, double value) {
    // A section without items shows General text of the value.
    if (!sec.Items) return XLSFloatToGeneralText(value, fs_);
    const TMaskDataList& it = *sec.Items;
    if (sec.Flags & MASK_TEXT) {
        // "General" among literals: each literal keeps its side of the number ("General_)").
        std::string r;
        for (const auto& d : it)
            if (d.Kind == mkLiteral || d.Kind == mkLiteralText) r += d.Text;
            else if (d.Kind == mkText) r += XLSFloatToGeneralText(value, fs_);
        return r;
    }
    // Date, elapsed-time and AM/PM codes go to FormatDate; digit placeholders before any point
    // cleared that flag.
    if (sec.Flags & MASK_DATE) return FormatDate(sec, value);
    if (sec.Flags & MASK_EXPONENT) return FormatExponent(sec, value);
    // A '/' literal right after a placeholder, as in "# ?/?", makes a fraction; "0/" at the end of
    // a date section never gets here.
    for (size_t q = 1; q < it.size(); ++q)
        if (it[q].Kind == mkLiteral && it[q].Text == "/" && IsPlaceholder(it[q - 1].Kind))
            return FormatFraction(sec, value, q);
    return FormatNumber(sec, value);
}

namespace {

// Writes the integer digits into items [0, end) walked from right to left. The text is built
// backwards, each item's piece turned round, and the whole turned round at the end.
std::string IntegerWalk(const TMaskDataList& it, int end, const std::string& ip) {
    std::string r;
    const auto addBackwards = [&r](std::string_view piece) { r.append(piece.rbegin(), piece.rend()); };
    // pos counts the digits not yet placed; they are taken from the right end of ip.
    size_t pos = ip.size();
    for (int i = end - 1; i >= 0; --i) {
        const TMaskData& d = it[size_t(i)];
        switch (d.Kind) {
            case mkLiteral:
            case mkLiteralText:
            case mkPercent: addBackwards(d.Text); break;
            case mkDigitHash:
                // '#' shows a digit only while digits remain, so 5 in "##0" is "5", not "005".
                if (pos > 0) r.push_back(ip[--pos]);
                break;
            // '?' shows a blank in place of a missing digit, so numbers line up.
            case mkDigitQuestion: r.push_back(pos > 0 ? ip[--pos] : ' '); break;
            case mkDigitZero: r.push_back(pos > 0 ? ip[--pos] : '0'); break;
            // Every remaining digit goes here, so 12345 in "0" is "12345"; with grouping ip
            // already holds the separators, and "#,##0" turns "12,345" into the same text,
            // separators passing through the placeholders.
            case mkNumberStart:
                addBackwards(std::string_view(ip).substr(0, pos));
                pos = 0;
                break;
            default: break;
        }
    }
    std::reverse(r.begin(), r.end());
    return r;
}

}  // namespace

// ax is the magnitude; the sign is Format's job.
std::string TExcelMask::FormatNumber(const TMaskSection& sec, double ax) {
    const TMaskDataList& it = *sec.Items;
    std::string ip, fp;
    // The zero section shows zeros without rounding: no integer digits and Decimals zeros after
    // the point.
    if (sec.Flags & MASK_ZERO) {
        fp = std::string(size_t(sec.Decimals), '0');
    } else {
        double v = ax;
        // Each trailing comma divides by 1000: 1234567 in "0.0,," is 1.2.
        for (int k = 0; k < sec.Scaling; ++k) v /= 1000;
        // Percent multiplies after scaling: 0.125 in "0.0%" is 12.5%.
        if (sec.Flags & MASK_PERCENT) v *= 100;
        FixedDigits(v, sec.Decimals, ip, fp);
        // Grouping is applied to the digit string before the walk; the walk then handles the
        // separators like digits.
        if (sec.Flags & MASK_THOUSANDS) ip = Group(ip, fs_.ThousandSeparator);
    }
    // Trailing zeros of the fraction are insignificant: "#" shows nothing, "?" a space.
    const size_t lastSig = fp.find_last_not_of('0');
    const size_t sigF = lastSig == std::string::npos ? 0 : lastSig + 1;
    int point = -1;
    for (size_t q = 0; q < it.size(); ++q)
        if (it[q].Kind == mkPoint) {
            point = int(q);
            break;
        }
    // Items up to the point get the integer digits, and the walk writes literals in front of the
    // point as well.
    std::string r = IntegerWalk(it, point >= 0 ? point : int(it.size()), ip);
    if (point >= 0) {
        size_t fpos = 0;
        for (size_t q = size_t(point); q < it.size(); ++q) {
            const TMaskData& d = it[q];
            switch (d.Kind) {
                case mkPoint: r += fs_.DecimalSeparator; break;
                case mkLiteral:
                case mkLiteralText:
                case mkPercent: r += d.Text; break;
                case mkDigitHash:
                    // 1.5 in "0.0#" has fp "50" and sigF 1, so the '#' shows nothing: "1.5".
                    if (fpos < sigF) r += fp[fpos];
                    ++fpos;
                    break;
                case mkDigitQuestion:
                    r += fpos < sigF ? fp[fpos] : ' ';
                    ++fpos;
                    break;
                case mkDigitZero:
                    // '0' always shows its digit, a trailing zero included.
                    r += fpos < fp.size() ? fp[fpos] : '0';
                    ++fpos;
                    break;
                default: break;
            }
        }
    }
    return r;
}

// Scientific notation: mantissa digits before the exponent mark, exponent digits after it, with
// the exponent a multiple of the integer placeholder count.
std::string TExcelMask::FormatExponent(const TMaskSection& sec, double ax) {
    const TMaskDataList& it = *sec.Items;
    int mark = -1, point = -1;
    // mark is the first mkText item, the "E+" or "E-"; point is the first decimal point.
    for (size_t q = 0; q < it.size(); ++q) {
        if (it[q].Kind == mkText && mark < 0) mark = int(q);
        if (it[q].Kind == mkPoint && point < 0) point = int(q);
    }
    // A point after the mark is not the mantissa's point.
    if (point > mark) point = -1;
    int mantDec = 0, expDigits = 0;
    // Placeholders after the mark give the exponent's minimum digits; those between point and mark
    // give the mantissa decimals.
    for (int q = 0; q < int(it.size()); ++q) {
        if (!IsPlaceholder(it[size_t(q)].Kind)) continue;
        if (q > mark)
            ++expDigits;
        else if (point >= 0 && q > point)
            ++mantDec;
    }
    // The integer placeholders set the exponent step; at least one is assumed.
    int intPh = 0;
    for (int q = 0; q < (point >= 0 ? point : mark); ++q)
        if (IsPlaceholder(it[size_t(q)].Kind)) ++intPh;
    // The mantissa is rounded on the number's 15 significant digits, half up, as the fixed
    // formats are (2.675 shows 2.68E+00). Several integer placeholders make the exponent a
    // multiple of their count ("##0.0E+0" shows 12345 as 12.3E+3).
    const int step = std::max(intPh, 1);
    int exp = 0;
    std::string mInt = "0", mFrac(size_t(mantDec), '0');
    const TDecDigits digits = Digits15(ax);
    if (!digits.Digits.empty()) {
        int lead = digits.Exp - 1;  // exponent of the first digit
        // 0.00012 in "0.00E+00" has lead -4 and step 1, so exp is -4 and the mantissa digits are
        // "120": "1.20E-04".
        exp = FloorDiv(lead, step) * step;
        // Keep as many digits as the mantissa's integer part (lead - exp + 1) plus its decimals.
        TDecDigits rounded = RoundSignificant(digits, lead - exp + 1 + mantDec);
        // Rounding can add a digit: 9.996 in "0.00E+00" rounds to "100" with Exp 2, so the
        // exponent becomes 1 and the result is "1.00E+01".
        if (rounded.Exp != digits.Exp) {
            lead = rounded.Exp - 1;
            exp = FloorDiv(lead, step) * step;
        }
        // Between 1 and step digits go before the point.
        const int intDigits = lead - exp + 1;
        rounded.Digits.resize(size_t(intDigits + mantDec), '0');
        mInt = rounded.Digits.substr(0, size_t(intDigits));
        mFrac = rounded.Digits.substr(size_t(intDigits));
    }
    // The exponent's magnitude, padded with zeros to the number of exponent placeholders; its sign
    // is written at the mark.
    std::string expText = std::to_string(std::abs(exp));
    while (int(expText.size()) < expDigits) expText.insert(expText.begin(), '0');
    std::string r;
    bool intDone = false;
    for (int q = 0; q < int(it.size()); ++q) {
        const TMaskData& d = it[size_t(q)];
        switch (d.Kind) {
            case mkLiteral:
            case mkLiteralText:
            case mkPercent: r += d.Text; break;
            case mkDigitHash:
            case mkDigitQuestion:
            case mkDigitZero:
                // The first integer placeholder writes the whole integer part of the mantissa;
                // other placeholders write nothing, since point and mark write their own digits.
                if (q < (point >= 0 ? point : mark) && !intDone) {
                    r += mInt;
                    intDone = true;
                }
                break;
            // The point writes the integer part if no placeholder came before it, then the
            // separator and every mantissa decimal.
            case mkPoint:
                if (!intDone) {
                    r += mInt;
                    intDone = true;
                }
                r += fs_.DecimalSeparator;
                r += mFrac;
                break;
            case mkText:
                // Only the exponent mark prints; any later mkText item shows nothing.
                if (q != mark) break;
                if (!intDone) {
                    r += mInt;
                    intDone = true;
                }
                r += 'E';
                // A negative exponent always shows '-', a positive one '+' only for "E+".
                if (exp < 0)
                    r += '-';
                else if (d.Text == "+")
                    r += '+';
                r += expText;
                break;
            default: break;
        }
    }
    return r;
}

// slash is the index of the '/' literal; digits are fitted to the placeholders on both sides of
// it.
std::string TExcelMask::FormatFraction(const TMaskSection& sec, double ax, size_t slash) {
    const TMaskDataList& it = *sec.Items;
    // The numerator is the run of placeholders right in front of the slash.
    size_t numBeg = slash;
    while (numBeg > 0 && IsPlaceholder(it[numBeg - 1].Kind)) --numBeg;
    // Any placeholder before the numerator means a whole part: "# ?/?" shows 1.25 as "1 1/4",
    // while "?/?" shows it as "5/4".
    bool hasInt = false;
    for (size_t q = 0; q < numBeg; ++q)
        if (IsPlaceholder(it[q].Kind)) hasInt = true;
    // Denominator: a run of placeholders (largest denominator by their count) or of digits.
    size_t denEnd = slash + 1;
    int denPh = 0;
    long long fixedDen = 0;
    while (denEnd < it.size() && IsPlaceholder(it[denEnd].Kind)) {
        ++denPh;
        ++denEnd;
    }
    // A run of single digit literals after the slash is a fixed denominator: "# ?/16"; the growth
    // stops once it passes 10^8.
    if (denPh == 0)
        while (denEnd < it.size() && it[denEnd].Kind == mkLiteral && it[denEnd].Text.size() == 1 &&
               it[denEnd].Text[0] >= '0' && it[denEnd].Text[0] <= '9' && fixedDen < 100000000) {
            fixedDen = fixedDen * 10 + (it[denEnd].Text[0] - '0');
            ++denEnd;
        }
    // A slash followed by neither placeholders nor digits is no fraction; the section formats as a
    // plain number.
    if (denPh == 0 && fixedDen == 0) return FormatNumber(sec, ax);
    // 10^15 and above show as General, as do infinities.
    if (!std::isfinite(ax) || ax >= 1e15) return XLSFloatToGeneralText(ax, fs_);
    // Without a whole part the fraction carries the whole value: 1.25 becomes 5/4.
    double ip = hasInt ? std::floor(ax) : 0;
    const double fr = ax - ip;
    long long num = 0, den = 1;
    // 0.3 in "?/8" gives llround(2.4) = 2, so "2/8"; the fraction is not reduced.
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::llround(fr * double(den));
    } else {
        long long maxDen = 1;
        for (int k = 0; k < std::min(denPh, 4); ++k) maxDen *= 10;
        --maxDen;
        double best = 2;
        // Tries every denominator from 1 up, at most 9999 of them.
        for (long long d = 1; d <= maxDen; ++d) {
            const long long n = std::llround(fr * double(d));
            const double err = std::fabs(fr - double(n) / double(d));
            // Only a strictly smaller error replaces the best one, so ties keep the smaller
            // denominator: 0.75 gives 3/4, never 6/8.
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
            }
        }
    }
    // A fraction rounded to a whole: 1.999 in "# ?/?" gives 1/1, which becomes 2 with no fraction.
    if (hasInt && num != 0 && num == den && fixedDen == 0) {
        ip += 1;
        num = 0;
    }
    std::string intDigits;
    if (hasInt) {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", ip);
        // A zero whole part shows nothing when a fraction follows ("3/4") and "0" when none does.
        intDigits = ip > 0 ? b : (num == 0 ? "0" : "");
    }
    std::string r = IntegerWalk(it, int(numBeg), intDigits);
    // A whole number keeps its width: blanks stand in for the numerator, slash and denominator
    // items.
    if (hasInt && num == 0) {
        // A whole number: the fraction's place stays blank.
        r.append(slash - numBeg + 1 + (denEnd - slash - 1), ' ');
    } else {
        std::string nt = std::to_string(num);
        std::string numText;
        size_t pos = nt.size();
        std::vector<std::string> parts;
        // Numerator digits go right to left through its placeholders; spare '?' give blanks, spare
        // '0' zeros, spare '#' nothing.
        for (size_t q = slash; q-- > numBeg;) {
            const TMaskKind k = it[q].Kind;
            parts.push_back(pos > 0 ? std::string(1, nt[--pos]) : k == mkDigitQuestion ? " " : k == mkDigitZero ? "0" : "");
        }
        // Digits beyond the placeholders go in front: 12 in "?/?" still shows "12".
        if (pos > 0) parts.push_back(nt.substr(0, pos));
        for (auto p = parts.rbegin(); p != parts.rend(); ++p) numText += *p;
        r += numText;
        r += '/';
        if (fixedDen > 0) {
            r += std::to_string(fixedDen);
        } else {
            std::string dt = std::to_string(den);
            for (size_t q = slash + 1 + dt.size(); q < denEnd; ++q)
                if (it[q].Kind != mkDigitHash) dt += ' ';
            r += dt;
        }
    }
    // Literals after the denominator are written at the end; items between the whole part and the
    // numerator are not.
    for (size_t q = denEnd; q < it.size(); ++q)
        if (it[q].Kind == mkLiteral || it[q].Kind == mkLiteralText || it[q].Kind == mkPercent) r += it[q].Text;
    return r;
}

namespace {

// Relies on the enum order: every kind from mkHour to mkAP is a time code.
bool IsTimeKind(TMaskKind k) { return k >= mkHour && k <= mkAP; }
// Every kind from mkYear2 to mkDayLong is a calendar code.
bool IsCalendarKind(TMaskKind k) { return k >= mkYear2 && k <= mkDayLong; }

// The shown width of an elapsed-time code: "[hh]" pads to two digits.
size_t ElapsedWidth(const TMaskData& d) { return std::max<size_t>(d.Text.size(), 1); }

// The sign goes before the padded digits: -1.5 hours in "[hh]" is "-01".
std::string Elapsed(const std::string& sign, long long units, size_t width) {
    std::string digits = std::to_string(units);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return sign + digits;
}

// Smallest and largest day of the calendar (0001-01-01 and 9999-12-31) as date-time days.
constexpr long long kFirstDay = -693593;
constexpr long long kLastDay = 2958465;

}  // namespace

// days is a whole-day serial of the workbook's date system; the result holds year, month and day.
TDateParts TExcelMask::SerialParts(long long days) const {
    // The 1904 system's day 0 lies 1462 days after that of the 1900 system.
    if (date1904_) return DecodeDateTime(double(days) + 1462.0);
    // The 1900 system counts a 29 February 1900 that never was: serials 1 to 59 are a day
    // later than the date-time days of the same number, and 60 is that day itself.
    if (days >= 1 && days < 60) return DecodeDateTime(double(days) + 1.0);
    if (days == 60) {
        TDateParts p;
        p.Year = 1900, p.Month = 2, p.Day = 29;
        return p;
    }
    // Serial 0, negative serials and those from 61 on pass unchanged; from 61 on the two counts
    // agree.
    return DecodeDateTime(double(days));
}

// Dates, times and elapsed durations from one millisecond count, so rounding a time can carry into
// the next day.
std::string TExcelMask::FormatDate(const TMaskSection& sec, double x) {
    const TMaskDataList& it = *sec.Items;
    bool elapsed = false;
    int fracDigits = -1;
    // Looks for elapsed codes and counts the '0' items right after the first point, at most three,
    // as the shown fractional seconds.
    for (size_t q = 0; q < it.size(); ++q) {
        const TMaskKind k = it[q].Kind;
        if (k == mkElapsedHours || k == mkElapsedMinutes || k == mkElapsedSeconds) elapsed = true;
        // Only the first point sets the precision; a point followed by no zeros leaves it at whole
        // seconds.
        if (k == mkPoint && fracDigits < 0) {
            int n = 0;
            while (q + 1 + size_t(n) < it.size() && it[q + 1 + size_t(n)].Kind == mkDigitZero && n < 3) ++n;
            if (n > 0) fracDigits = n;
        }
    }
    // A duration too long to count in milliseconds stays a number.
    if (!std::isfinite(x) || std::fabs(x) > 1e9) return XLSFloatToGeneralText(x, fs_);
    // One millisecond count for every part; rounded to the shown precision, except that
    // elapsed units are truncated (a duration of 59.6 seconds is not yet a minute).
    long long ms = std::llround(x * 86400000.0);
    // The rounding unit in milliseconds: 1000 for whole seconds, 100, 10 or 1 for one to three
    // decimals.
    long long unit = 1000;
    // One decimal rounds to tenths, as "ss.0" needs.
    if (fracDigits > 0) unit = fracDigits == 1 ? 100 : fracDigits == 2 ? 10 : 1;
    // Elapsed values are floored to the unit (59.6 s stays 59 s; -1.5 s becomes -2 s); others are
    // rounded half away from zero, so 59.6 s shows as 1:00.
    if (elapsed)
        ms = ms >= 0 ? ms / unit * unit : -((-ms + unit - 1) / unit * unit);
    else
        ms = (ms >= 0 ? (ms + unit / 2) / unit : -((-ms + unit / 2) / unit)) * unit;
    // Days are floored: -0.25 is day -1 at 18:00.
    const long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    // Both systems are compared in 1900-system days before the calendar range check.
    const long long calendarDays = days + (date1904_ ? 1462 : 0);
    // A serial outside the calendar is no date: it shows as a number.
    if (!elapsed && (calendarDays < kFirstDay || calendarDays > kLastDay)) return XLSFloatToGeneralText(x, fs_);
    // Always in [0, 86400000), also for negative serials.
    const long long msDay = ms - days * 86400000;
    // Elapsed formats use no calendar parts, so negative and huge durations need no date.
    const TDateParts p = elapsed ? TDateParts() : SerialParts(days);
    // The clock parts come from the time of day; elapsed codes use the whole absolute count
    // instead.
    const int hour = int(msDay / 3600000), minute = int(msDay / 60000 % 60), second = int(msDay / 1000 % 60);
    const int msec = int(msDay % 1000);
    const long long absMs = ms < 0 ? -ms : ms;
    const std::string sign = ms < 0 ? "-" : "";
    // A "." between day, month and year codes is a literal; after a time code it is the decimal
    // separator (fractional seconds, "hh.mm").
    bool afterTime = false;
    std::string r;
    for (size_t q = 0; q < it.size(); ++q) {
        const TMaskData& d = it[q];
        // Time codes turn a following '.' into the decimal separator; a day, month or year code
        // turns it back into a dot.
        if (IsTimeKind(d.Kind) || (d.Kind >= mkElapsedHours && d.Kind <= mkElapsedSeconds)) afterTime = true;
        if (IsCalendarKind(d.Kind)) afterTime = false;
        switch (d.Kind) {
            case mkLiteral:
                // '/' and ':' literals take the locale's date and time separators; quoted text or
                // escaped characters arrive as mkLiteralText or as other literals and stay as
                // written.
                if (d.Text == "/")
                    r += fs_.DateSeparator;
                else if (d.Text == ":")
                    r += fs_.TimeSeparator;
                else if (d.Text == ".")
                    r += afterTime ? fs_.DecimalSeparator : '.';
                else
                    r += d.Text;
                break;
            case mkLiteralText:
            case mkPercent: r += d.Text; break;
            // Two-digit year: 2024 gives "24", 2005 gives "05".
            case mkYear2: r += Pad2(p.Year % 100); break;
            case mkYear4: r += PadZeros(p.Year, 4); break;
            case mkMonth: r += std::to_string(p.Month); break;
            case mkMonth2: r += Pad2(p.Month); break;
            case mkMonthShort:
            case mkMonthLong:
            case mkMonthLetter: {
                // A month outside 1..12 writes nothing, rather than reading outside the name
                // tables.
                if (p.Month < 1 || p.Month > 12) break;
                const std::string& name =
                    d.Kind == mkMonthLong ? fs_.LongMonthNames[size_t(p.Month - 1)] : fs_.ShortMonthNames[size_t(p.Month - 1)];
                if (d.Kind == mkMonthLetter) {
                    // The month's first letter is the first character as NextCodePoint steps it,
                    // so a multi-byte letter stays whole.
                    size_t e = 0;
                    if (!name.empty()) NextCodePoint(name, e);
                    r += name.substr(0, e);
                } else {
                    r += name;
                }
                break;
            }
            case mkDay: r += std::to_string(p.Day); break;
            case mkDay2: r += Pad2(p.Day); break;
            case mkDayShort:
            case mkDayLong: {
                // The weekday follows the serial, as spreadsheets count it (serial 1 is a Sunday).
                const int dow = DayOfWeek(double(calendarDays));
                // A weekday outside 1..7 writes nothing.
                if (dow < 1 || dow > 7) break;
                r += d.Kind == mkDayLong ? fs_.LongDayNames[size_t(dow - 1)] : fs_.ShortDayNames[size_t(dow - 1)];
                break;
            }
            case mkHour: r += std::to_string(hour); break;
            case mkHour2: r += Pad2(hour); break;
            case mkHour12:
            case mkHour12_2: {
                // 12-hour clock: hour 0 is 12, 13 is 1, 12 stays 12.
                const int h = hour % 12 == 0 ? 12 : hour % 12;
                r += d.Kind == mkHour12 ? std::to_string(h) : Pad2(h);
                break;
            }
            // Elapsed units count the whole duration: 1.5 days in "[h]" is "36".
            case mkElapsedHours: r += Elapsed(sign, absMs / 3600000, ElapsedWidth(d)); break;
            case mkElapsedMinutes: r += Elapsed(sign, absMs / 60000, ElapsedWidth(d)); break;
            case mkElapsedSeconds: r += Elapsed(sign, absMs / 1000, ElapsedWidth(d)); break;
            case mkMinute: r += std::to_string(minute); break;
            case mkMinute2: r += Pad2(minute); break;
            case mkSecond: r += std::to_string(second); break;
            case mkSecond2: r += Pad2(second); break;
            // Hours 0–11 are AM, 12–23 PM.
            case mkAMPM: r += hour < 12 ? "AM" : "PM"; break;
            case mkAmPmLower: r += hour < 12 ? "am" : "pm"; break;
            case mkAP:
                // The case of the code's first letter decides: "A/P" gives "P", "a/p" gives "p".
                if (!d.Text.empty() && d.Text[0] == 'A')
                    r += hour < 12 ? "A" : "P";
                else
                    r += hour < 12 ? "a" : "p";
                break;
            // The point consumes up to three following '0' items and shows that many leading
            // digits of the milliseconds: 12.345 s in "ss.00" rounds to 12.350 and shows "12.35".
            case mkPoint: {
                int n = 0;
                while (q + 1 < it.size() && it[q + 1].Kind == mkDigitZero && n < 3) {
                    ++n;
                    ++q;
                }
                // A point with no zeros after it is a separator or a literal dot, by the same rule
                // as a '.' literal.
                if (n == 0) {
                    r += afterTime ? fs_.DecimalSeparator : '.';
                    break;
                }
                r += fs_.DecimalSeparator;
                char b[8];
                std::snprintf(b, sizeof b, "%03d", msec);
                r.append(b, size_t(n));
                break;
            }
            default: break;
        }
    }
    return r;
}
