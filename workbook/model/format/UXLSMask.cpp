// UXLSMask.cpp — number-format interpreter and the general number text.
#include "UXLSMask.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UDateTime.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"

namespace {

// |x| = 0.d1..dn × 10^e with n <= 15 and no trailing zeros; empty digits for zero.
struct TDecDigits {
    std::string Digits;
    int Exp = 0;
};

TDecDigits Digits15(double ax) {
    TDecDigits r;
    if (ax == 0 || !std::isfinite(ax)) return r;
    char buf[64];
    // 18 significant digits of the exact binary value, rounded to nearest.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, ax, std::chars_format::scientific, 17);
    *res.ptr = '\0';
    std::string d;
    d.push_back(buf[0]);
    for (int i = 2; i <= 18; ++i) d.push_back(buf[i]);
    int exp = std::atoi(std::strchr(buf, 'e') + 1);
    const bool up = d[15] >= '5';
    d.resize(15);
    if (up) {
        int i = 14;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i < 0) {
            d = "1";
            ++exp;
        } else {
            ++d[i];
        }
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
    r.Digits = d;
    r.Exp = exp + 1;
    return r;
}

// Integer and fraction digits of a non-negative number rounded half-up at `decimals` places
// from its 15 significant digits (so 2.675 gives 2.68, as spreadsheets show it).
void FixedDigits(double ax, int decimals, std::string& ip, std::string& fp) {
    const TDecDigits d = Digits15(ax);
    const int n = int(d.Digits.size());
    const int keep = d.Exp + decimals;
    std::string k;
    if (n > 0 && keep >= 0) {
        k = d.Digits.substr(0, size_t(std::min(n, keep)));
        while (int(k.size()) < keep) k.push_back('0');
        if (keep < n && d.Digits[size_t(keep)] >= '5') {
            int i = int(k.size()) - 1;
            while (i >= 0 && k[size_t(i)] == '9') k[size_t(i--)] = '0';
            if (i < 0)
                k.insert(k.begin(), '1');
            else
                ++k[size_t(i)];
        }
    }
    const int len = int(k.size());
    if (len > decimals) {
        ip = k.substr(0, size_t(len - decimals));
        fp = k.substr(size_t(len - decimals));
    } else {
        ip.clear();
        fp = std::string(size_t(decimals - len), '0') + k;
    }
    const size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
}

std::string Group(const std::string& digits, char sep) {
    std::string r;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// `v` in at least `width` digits, zeros in front ("%0*d"); one of 0..9999 without printf.
std::string PadZeros(int v, int width) {
    if (v < 0 || v > 9999) {
        char b[16];
        std::snprintf(b, sizeof b, "%0*d", width, v);
        return b;
    }
    std::string digits = std::to_string(v);
    if (digits.size() < size_t(width)) digits.insert(0, size_t(width) - digits.size(), '0');
    return digits;
}

std::string Pad2(int v) { return PadZeros(v, 2); }

// Replaces every "general" outside quotes, in any case, by "@".
std::string ReplaceGeneral(const std::string& s) {
    std::string r;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (!quoted && i + 7 <= s.size()) {
            bool match = true;
            static const char g[] = "general";
            for (size_t j = 0; j < 7 && match; ++j) match = Lower(s[i + j]) == g[j];
            if (match) {
                r.push_back('@');
                i += 6;
                continue;
            }
        }
        r.push_back(s[i]);
    }
    return r;
}

// True for a bracket content that gives text or elapsed time (kept even in front of the text).
bool KeepsBracket(const std::string& content) {
    const std::string u = Upper(content);
    if (!u.empty() && u.find_first_not_of(u[0]) == std::string::npos && (u[0] == 'H' || u[0] == 'M' || u[0] == 'S'))
        return true;
    if (!u.empty() && u[0] == '$') {
        const size_t dash = u.find('-');
        return (dash == std::string::npos ? u.size() : dash) > 1;
    }
    return false;
}

}  // namespace

std::string XLSFloatToGeneralText(double value, const TFormatSettings& fs) {
    if (value == 0) return "0";
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // Whole numbers of up to 15 digits are their own digits.
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return std::string(buf, res.ptr);
    }
    const TDecDigits d = Digits15(std::fabs(value));
    const std::string& dg = d.Digits;
    const int n = int(dg.size());
    const int e = d.Exp;
    std::string r = value < 0 ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            r += '0';
            if (n > 0) {
                r += fs.DecimalSeparator;
                r.append(size_t(-e), '0');
                r += dg;
            }
        } else {
            for (int i = 0; i < e; ++i) r += i < n ? dg[size_t(i)] : '0';
            if (n > e) {
                r += fs.DecimalSeparator;
                r += dg.substr(size_t(e));
            }
        }
    } else {
        r += dg[0];
        if (n > 1) {
            r += fs.DecimalSeparator;
            r += dg.substr(1);
        }
        r += 'E';
        if (e - 1 < 0) r += '-';
        r += std::to_string(std::abs(e - 1));
    }
    return r;
}

void TExcelMask::Clear() {
    for (auto& s : sections_) s = TMaskSection();
    format_.clear();
}

void TExcelMask::Parse(const std::string& format) {
    if (Utf8Length(format) >= 256) throw EXLSError("Format string more than 255 characthers");
    std::string text = ReplaceGeneral(format);
    // A leading colour or locale tag of the first section is dropped (never a later section's
    // colour, which decides the sign); elapsed-time codes and currency symbols stay.
    const size_t open = text.find('['), close = text.find(']'), semi = text.find(';');
    if (open != std::string::npos && close != std::string::npos && open < close && close < semi &&
        !KeepsBracket(text.substr(open + 1, close - open - 1)))
        text.erase(open, close - open + 1);
    Clear();
    format_ = format;
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
            continue;
        }
        if (!quoted && c == ';') {
            if (parts.size() == 4) break;
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty()) ParseSection(parts[i], sections_[i], int(i));
}

void TExcelMask::ParseSection(const std::string& s, TMaskSection& sec, int index) {
    auto items = std::make_unique<TMaskDataList>();
    TMaskDataList& it = *items;
    if (index == 2) sec.Flags |= MASK_ZERO;
    int lastDateItem = -1;  // item made by the previous date-letter group
    bool seenPlaceholder = false;
    int pendingCommas = 0;
    auto add = [&](TMaskKind k, std::string t = std::string()) { it.push_back({k, std::move(t)}); };
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '"') {
            const size_t end = s.find('"', i + 1);
            const size_t stop = end == std::string::npos ? n : end;
            add(mkLiteralText, s.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == '\\' || c == '*') {
            ++i;
            if (i >= n) break;
            size_t p = i;
            NextCodePoint(s, p);
            add(mkLiteral, s.substr(i, p - i));
            i = p;
            continue;
        }
        if (c == '_') {
            ++i;
            if (i >= n) break;
            add(mkLiteral, " ");
            NextCodePoint(s, i);
            continue;
        }
        if (c == '#' || c == '0' || c == '?') {
            const TMaskKind k = c == '#' ? mkDigitHash : c == '0' ? mkDigitZero : mkDigitQuestion;
            add(k);
            if (sec.Flags & MASK_POINT)
                ++sec.Decimals;  // "?" counts too: "0.??" shows two decimals
            else if (pendingCommas > 0)
                sec.Flags |= MASK_THOUSANDS;  // a comma between placeholders groups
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
        if (c == '%') {
            sec.Flags |= MASK_PERCENT;
            add(mkPercent, "%");
            ++i;
            continue;
        }
        if (c == '.') {
            if (!(sec.Flags & MASK_POINT)) {
                sec.Flags |= MASK_POINT;
                add(mkPoint);
                sec.PointPos = int(it.size());
            } else {
                add(mkLiteral, ".");
            }
            ++i;
            continue;
        }
        if (c == '@') {
            add(mkText);
            sec.Flags = MASK_TEXT;
            ++i;
            continue;
        }
        if ((c == 'E' || c == 'e') && i + 1 < n && (s[i + 1] == '+' || s[i + 1] == '-')) {
            add(mkText, std::string(1, s[i + 1]));
            sec.Flags |= MASK_EXPONENT;
            i += 2;
            continue;
        }
        if (IsDateLetter(c)) {
            const char l = Lower(c);
            size_t j = i;
            while (j < n && Lower(s[j]) == l) ++j;
            const int run = int(j - i);
            TMaskKind k = mkLiteral;
            switch (l) {
                case 'y': k = run <= 2 ? mkYear2 : mkYear4; break;
                case 'd': k = TMaskKind(mkDay + std::min(run, 4) - 1); break;
                case 'h': k = run == 1 ? mkHour : mkHour2; break;
                case 's': {
                    k = run == 1 ? mkSecond : mkSecond2;
                    for (int q = int(it.size()) - 1; q >= 0; --q) {
                        if (it[size_t(q)].Kind == mkMonth || it[size_t(q)].Kind == mkMonth2) {
                            it[size_t(q)].Kind = it[size_t(q)].Kind == mkMonth ? mkMinute : mkMinute2;
                            break;
                        }
                        if (it[size_t(q)].Kind >= mkYear2 && it[size_t(q)].Kind <= mkElapsedSeconds) break;
                    }
                    break;
                }
                case 'm': {
                    const TMaskKind prev = lastDateItem >= 0 ? it[size_t(lastDateItem)].Kind : mkLiteral;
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
        if (c == '[') {
            const size_t end = s.find(']', i + 1);
            if (end == std::string::npos) {
                add(mkLiteral, "[");
                ++i;
                continue;
            }
            const std::string content = s.substr(i + 1, end - i - 1);
            const std::string u = Upper(content);
            i = end + 1;
            if (!u.empty() && u[0] == '$') {
                const size_t dash = content.find('-');
                const std::string sym = content.substr(1, dash == std::string::npos ? std::string::npos : dash - 1);
                if (!sym.empty()) add(mkLiteralText, sym);
                continue;
            }
            if (!u.empty() && u.find_first_not_of(u[0]) == std::string::npos &&
                (u[0] == 'H' || u[0] == 'M' || u[0] == 'S')) {
                add(u[0] == 'H' ? mkElapsedHours : u[0] == 'M' ? mkElapsedMinutes : mkElapsedSeconds, content);
                lastDateItem = int(it.size()) - 1;
                sec.Flags |= MASK_DATE;
                continue;
            }
            static const char* const colors[] = {"BLACK", "CYAN", "MAGENTA", "WHITE", "BLUE", "GREEN", "RED", "YELLOW"};
            for (int q = 0; q < 8; ++q)
                if (u == colors[q]) sec.Color = q + 1;
            continue;
        }
        if (c == 'a' || c == 'A') {
            const std::string rest = Upper(s.substr(i, 5));
            TMaskKind k = mkLiteral;
            size_t len = 0;
            if (rest == "AM/PM") {
                k = c == 'A' ? mkAMPM : mkAmPmLower;
                len = 5;
            } else if (rest.compare(0, 3, "A/P") == 0) {
                k = mkAP;
                len = 3;
            }
            if (len > 0) {
                add(k, s.substr(i, len));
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
        size_t p = i;
        NextCodePoint(s, p);
        add(mkLiteral, s.substr(i, p - i));
        i = p;
    }
    sec.Scaling = std::min(pendingCommas, 4);
    for (size_t q = 0; q < it.size(); ++q) {
        if (IsPlaceholder(it[q].Kind) || it[q].Kind == mkPoint) {
            if (IsPlaceholder(it[q].Kind)) sec.Flags &= uint8_t(~MASK_DATE);
            it.insert(it.begin() + long(q), TMaskData{mkNumberStart, std::string()});
            if (sec.PointPos >= 0) ++sec.PointPos;
            break;
        }
    }
    if (!it.empty()) sec.Items = std::move(items);
}

std::string TExcelMask::Format(double value) {
    const TMaskSection& s0 = sections_[0];
    const TMaskSection& s1 = sections_[1];
    const TMaskSection& s2 = sections_[2];
    const TMaskSection* sec;
    double v = value;
    bool minus = false;
    if (s1.Items && value < 0) {
        sec = &s1;
        v = -value;
        // A section that marks negatives only by colour keeps the sign: the text has no colour.
        if (s1.Color != 0) {
            bool marks = false;
            for (const auto& d : *s1.Items)
                if ((d.Kind == mkLiteral || d.Kind == mkLiteralText) &&
                    (d.Text.find('-') != std::string::npos || d.Text.find('(') != std::string::npos))
                    marks = true;
            minus = !marks;
        }
    } else if (!s2.Items || value != 0) {
        sec = &s0;
        if (value < 0) {
            v = -value;
            minus = true;
        }
    } else {
        sec = &s2;
    }
    lastColor_ = sec->Color;
    const bool numeric = sec->Items && !(sec->Flags & (MASK_TEXT | MASK_DATE));
    if (!numeric) return FormatSection(*sec, minus ? -v : v);
    std::string r = FormatSection(*sec, v);
    // The sign goes in front of the whole text, never into a digit placeholder.
    if (minus) r.insert(r.begin(), '-');
    if (r.size() > 299) r.resize(299);
    return r;
}

std::string TExcelMask::FormatSection(const TMaskSection& sec, double value) {
    if (!sec.Items) return XLSFloatToGeneralText(value, fs_);
    const TMaskDataList& it = *sec.Items;
    if (sec.Flags & MASK_TEXT) {
        std::string r;
        for (const auto& d : it)
            if (d.Kind == mkLiteral) r += d.Text;
        return r + XLSFloatToGeneralText(value, fs_);
    }
    if (sec.Flags & MASK_DATE) return FormatDate(sec, value);
    if (sec.Flags & MASK_EXPONENT) return FormatExponent(sec, value);
    for (size_t q = 1; q < it.size(); ++q)
        if (it[q].Kind == mkLiteral && it[q].Text == "/" && IsPlaceholder(it[q - 1].Kind))
            return FormatFraction(sec, value, q);
    return FormatNumber(sec, value);
}

namespace {

// Writes the integer digits into items [0, end) walked from right to left.
std::string IntegerWalk(const TMaskDataList& it, int end, const std::string& ip) {
    std::vector<const std::string*> parts;
    std::vector<std::string> own;
    own.reserve(size_t(end) + 1);
    size_t pos = ip.size();
    for (int i = end - 1; i >= 0; --i) {
        const TMaskData& d = it[size_t(i)];
        switch (d.Kind) {
            case mkLiteral:
            case mkLiteralText:
            case mkPercent:
                own.push_back(d.Text);
                break;
            case mkDigitHash:
                own.push_back(pos > 0 ? std::string(1, ip[--pos]) : std::string());
                break;
            case mkDigitQuestion:
                own.push_back(pos > 0 ? std::string(1, ip[--pos]) : std::string(" "));
                break;
            case mkDigitZero:
                own.push_back(pos > 0 ? std::string(1, ip[--pos]) : std::string("0"));
                break;
            case mkNumberStart:
                own.push_back(ip.substr(0, pos));
                pos = 0;
                break;
            default:
                continue;
        }
    }
    std::string r;
    for (auto p = own.rbegin(); p != own.rend(); ++p) r += *p;
    return r;
}

}  // namespace

std::string TExcelMask::FormatNumber(const TMaskSection& sec, double ax) {
    const TMaskDataList& it = *sec.Items;
    std::string ip, fp;
    if (sec.Flags & MASK_ZERO) {
        fp = std::string(size_t(sec.Decimals), '0');
    } else {
        double v = ax;
        for (int k = 0; k < sec.Scaling; ++k) v /= 1000;
        if (sec.Flags & MASK_PERCENT) v *= 100;
        FixedDigits(v, sec.Decimals, ip, fp);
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
                    if (fpos < sigF) r += fp[fpos];
                    ++fpos;
                    break;
                case mkDigitQuestion:
                    r += fpos < sigF ? fp[fpos] : ' ';
                    ++fpos;
                    break;
                case mkDigitZero:
                    r += fpos < fp.size() ? fp[fpos] : '0';
                    ++fpos;
                    break;
                default: break;
            }
        }
    }
    return r;
}

std::string TExcelMask::FormatExponent(const TMaskSection& sec, double ax) {
    const TMaskDataList& it = *sec.Items;
    int mark = -1, point = -1;
    for (size_t q = 0; q < it.size(); ++q) {
        if (it[q].Kind == mkText && mark < 0) mark = int(q);
        if (it[q].Kind == mkPoint && point < 0) point = int(q);
    }
    if (point > mark) point = -1;
    int mantDec = 0, expDigits = 0;
    for (int q = 0; q < int(it.size()); ++q) {
        if (!IsPlaceholder(it[size_t(q)].Kind)) continue;
        if (q > mark)
            ++expDigits;
        else if (point >= 0 && q > point)
            ++mantDec;
    }
    int intPh = 0;
    for (int q = 0; q < (point >= 0 ? point : mark); ++q)
        if (IsPlaceholder(it[size_t(q)].Kind)) ++intPh;
    char buf[400];
    int exp = 0;
    std::string mant;
    if (intPh > 1 && ax > 0 && std::isfinite(ax)) {
        // Several integer placeholders: the exponent is a multiple of their count ("##0.0E+0"
        // shows 12345 as 12.3E+3).
        const int e10 = int(std::floor(std::log10(ax)));
        exp = e10 >= 0 ? e10 / intPh * intPh : -((-e10 + intPh - 1) / intPh * intPh);
        for (int pass = 0; pass < 2; ++pass) {
            std::snprintf(buf, sizeof buf, "%.*f", mantDec, ax / std::pow(10.0, exp));
            if (std::atof(buf) < std::pow(10.0, intPh)) break;
            exp += intPh;
        }
        mant = buf;
    } else {
        std::snprintf(buf, sizeof buf, "%.*e", mantDec, ax);
        const char* e = std::strchr(buf, 'e');
        exp = e ? std::atoi(e + 1) : 0;
        mant.assign(buf, e ? size_t(e - buf) : std::strlen(buf));
    }
    const size_t dot = mant.find('.');
    const std::string mInt = mant.substr(0, dot);
    const std::string mFrac = dot == std::string::npos ? std::string() : mant.substr(dot + 1);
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
                if (q < (point >= 0 ? point : mark) && !intDone) {
                    r += mInt;
                    intDone = true;
                }
                break;
            case mkPoint:
                if (!intDone) {
                    r += mInt;
                    intDone = true;
                }
                r += fs_.DecimalSeparator;
                r += mFrac;
                break;
            case mkText:
                if (q != mark) break;
                if (!intDone) {
                    r += mInt;
                    intDone = true;
                }
                r += 'E';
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

std::string TExcelMask::FormatFraction(const TMaskSection& sec, double ax, size_t slash) {
    const TMaskDataList& it = *sec.Items;
    size_t numBeg = slash;
    while (numBeg > 0 && IsPlaceholder(it[numBeg - 1].Kind)) --numBeg;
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
    if (denPh == 0)
        while (denEnd < it.size() && it[denEnd].Kind == mkLiteral && it[denEnd].Text.size() == 1 &&
               it[denEnd].Text[0] >= '0' && it[denEnd].Text[0] <= '9' && fixedDen < 100000000) {
            fixedDen = fixedDen * 10 + (it[denEnd].Text[0] - '0');
            ++denEnd;
        }
    if (denPh == 0 && fixedDen == 0) return FormatNumber(sec, ax);
    if (!std::isfinite(ax) || ax >= 1e15) return XLSFloatToGeneralText(ax, fs_);
    double ip = hasInt ? std::floor(ax) : 0;
    const double fr = ax - ip;
    long long num = 0, den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::llround(fr * double(den));
    } else {
        long long maxDen = 1;
        for (int k = 0; k < std::min(denPh, 4); ++k) maxDen *= 10;
        --maxDen;
        double best = 2;
        for (long long d = 1; d <= maxDen; ++d) {
            const long long n = std::llround(fr * double(d));
            const double err = std::fabs(fr - double(n) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
            }
        }
    }
    if (hasInt && num != 0 && num == den && fixedDen == 0) {
        ip += 1;
        num = 0;
    }
    std::string intDigits;
    if (hasInt) {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", ip);
        intDigits = ip > 0 ? b : (num == 0 ? "0" : "");
    }
    std::string r = IntegerWalk(it, int(numBeg), intDigits);
    if (hasInt && num == 0) {
        // A whole number: the fraction's place stays blank.
        r.append(slash - numBeg + 1 + (denEnd - slash - 1), ' ');
    } else {
        std::string nt = std::to_string(num);
        std::string numText;
        size_t pos = nt.size();
        std::vector<std::string> parts;
        for (size_t q = slash; q-- > numBeg;) {
            const TMaskKind k = it[q].Kind;
            parts.push_back(pos > 0 ? std::string(1, nt[--pos]) : k == mkDigitQuestion ? " " : k == mkDigitZero ? "0" : "");
        }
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
    for (size_t q = denEnd; q < it.size(); ++q)
        if (it[q].Kind == mkLiteral || it[q].Kind == mkLiteralText || it[q].Kind == mkPercent) r += it[q].Text;
    return r;
}

std::string TExcelMask::FormatDate(const TMaskSection& sec, double x) {
    const TMaskDataList& it = *sec.Items;
    bool elapsed = false;
    int fracDigits = -1;
    for (size_t q = 0; q < it.size(); ++q) {
        const TMaskKind k = it[q].Kind;
        if (k == mkElapsedHours || k == mkElapsedMinutes || k == mkElapsedSeconds) elapsed = true;
        if (k == mkPoint && fracDigits < 0) {
            int n = 0;
            while (q + 1 + size_t(n) < it.size() && it[q + 1 + size_t(n)].Kind == mkDigitZero && n < 3) ++n;
            if (n > 0) fracDigits = n;
        }
    }
    // Outside the calendar (or a duration too long to count in milliseconds) the number stays
    // a number.
    const double limit = elapsed ? 1e9 : 2958466.0;
    const double lower = elapsed ? -1e9 : -693593.0;
    if (!std::isfinite(x) || x > limit || x < lower) return XLSFloatToGeneralText(x, fs_);
    // One millisecond count for every part; rounded to the shown precision, except that
    // elapsed units are truncated (a duration of 59.6 seconds is not yet a minute).
    long long ms = std::llround(x * 86400000.0);
    long long unit = 1000;
    if (fracDigits > 0) unit = fracDigits == 1 ? 100 : fracDigits == 2 ? 10 : 1;
    if (elapsed)
        ms = ms >= 0 ? ms / unit * unit : -((-ms + unit - 1) / unit * unit);
    else
        ms = (ms >= 0 ? (ms + unit / 2) / unit : -((-ms + unit / 2) / unit)) * unit;
    long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const long long msDay = ms - days * 86400000;
    const double calendar = double(days) + (date1904_ ? 1462.0 : 0.0);
    const TDateParts p = DecodeDateTime(calendar);
    const int hour = int(msDay / 3600000), minute = int(msDay / 60000 % 60), second = int(msDay / 1000 % 60);
    const int msec = int(msDay % 1000);
    const long long absMs = ms < 0 ? -ms : ms;
    const std::string sign = ms < 0 ? "-" : "";
    std::string r;
    for (size_t q = 0; q < it.size(); ++q) {
        const TMaskData& d = it[q];
        switch (d.Kind) {
            case mkLiteral:
                if (d.Text == "/")
                    r += fs_.DateSeparator;
                else if (d.Text == ":")
                    r += fs_.TimeSeparator;
                else
                    r += d.Text;
                break;
            case mkLiteralText:
            case mkPercent: r += d.Text; break;
            case mkYear2: r += Pad2(p.Year % 100); break;
            case mkYear4: r += PadZeros(p.Year, 4); break;
            case mkMonth: r += std::to_string(p.Month); break;
            case mkMonth2: r += Pad2(p.Month); break;
            case mkMonthShort:
            case mkMonthLong:
            case mkMonthLetter: {
                if (p.Month < 1 || p.Month > 12) break;
                const std::string& name =
                    d.Kind == mkMonthLong ? fs_.LongMonthNames[size_t(p.Month - 1)] : fs_.ShortMonthNames[size_t(p.Month - 1)];
                if (d.Kind == mkMonthLetter) {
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
                const int dow = DayOfWeek(calendar);
                if (dow < 1 || dow > 7) break;
                r += d.Kind == mkDayLong ? fs_.LongDayNames[size_t(dow - 1)] : fs_.ShortDayNames[size_t(dow - 1)];
                break;
            }
            case mkHour: r += std::to_string(hour); break;
            case mkHour2: r += Pad2(hour); break;
            case mkHour12:
            case mkHour12_2: {
                const int h = hour % 12 == 0 ? 12 : hour % 12;
                r += d.Kind == mkHour12 ? std::to_string(h) : Pad2(h);
                break;
            }
            case mkElapsedHours: r += sign + std::to_string(absMs / 3600000); break;
            case mkElapsedMinutes: r += sign + std::to_string(absMs / 60000); break;
            case mkElapsedSeconds: r += sign + std::to_string(absMs / 1000); break;
            case mkMinute: r += std::to_string(minute); break;
            case mkMinute2: r += Pad2(minute); break;
            case mkSecond: r += std::to_string(second); break;
            case mkSecond2: r += Pad2(second); break;
            case mkAMPM: r += hour < 12 ? "AM" : "PM"; break;
            case mkAmPmLower: r += hour < 12 ? "am" : "pm"; break;
            case mkAP:
                if (!d.Text.empty() && d.Text[0] == 'A')
                    r += hour < 12 ? "A" : "P";
                else
                    r += hour < 12 ? "a" : "p";
                break;
            case mkPoint: {
                int n = 0;
                while (q + 1 < it.size() && it[q + 1].Kind == mkDigitZero && n < 3) {
                    ++n;
                    ++q;
                }
                r += fs_.DecimalSeparator;
                if (n > 0) {
                    char b[8];
                    std::snprintf(b, sizeof b, "%03d", msec);
                    r.append(b, size_t(n));
                }
                break;
            }
            default: break;
        }
    }
    return r;
}
