#include "UFormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// glibc keeps the list of folders it builds from LOCPATH on every newlocale (tests name their
// own locales that way); the leak checker of the sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_create_sep\nleak:__argz_add_sep\n"; }
#endif

namespace {

const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Converts a strftime pattern ("%m/%d/%Y", "%H:%M:%S") to the program's notation.
std::string FromStrftime(const char* pattern, bool& hasAmPm) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'd': out += "dd"; break;
            case 'e': out += "d"; break;
            case 'm': out += "MM"; break;
            case 'b': case 'h': out += "MMM"; break;
            case 'B': out += "MMMM"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'H': out += "hh"; break;
            case 'I': out += "hh"; hasAmPm = true; break;
            case 'l': out += "h"; hasAmPm = true; break;
            case 'M': out += "nn"; break;
            case 'S': out += "ss"; break;
            case 'p': case 'P': out += "AMPM"; hasAmPm = true; break;
            case 'a': out += "ddd"; break;
            case 'A': out += "dddd"; break;
            case 'T': out += "hh:nn:ss"; break;
            case 'R': out += "hh:nn"; break;
            case 'D': out += "MM/dd/yy"; break;
            case 'F': out += "yyyy-MM-dd"; break;
            case '%': out += '%'; break;
            default: break;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// First character of the pattern that is not a letter: the separator it uses.
char SeparatorOf(const std::string& pattern, char fallback) {
    for (char c : pattern)
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return c;
    return fallback;
}

}  // namespace

TFormatSettings TFormatSettings::UsEnglish() {
    TFormatSettings s;
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = kLongMonths[i];
        s.ShortMonthNames[i] = std::string(kLongMonths[i], 3);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = kLongDays[i];
        s.ShortDayNames[i] = std::string(kLongDays[i], 3);
    }
    return s;
}

TFormatSettings TFormatSettings::FromLocale(const std::string& localeName) {
    std::string name = localeName;
    if (name.empty()) {
        for (const char* var : {"LC_ALL", "LC_TIME", "LANG"})
            if (const char* v = std::getenv(var); v && *v) {
                name = v;
                break;
            }
    }
    TFormatSettings s = UsEnglish();
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return s;
    locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0));
    if (loc == locale_t(0)) return s;

    const char* dp = nl_langinfo_l(RADIXCHAR, loc);
    const char* ts = nl_langinfo_l(THOUSEP, loc);
    if (dp && std::strlen(dp) == 1) s.DecimalSeparator = dp[0];
    // Multi-byte group separators (a narrow no-break space) are shown as a blank.
    s.ThousandSeparator = ts && std::strlen(ts) == 1 ? ts[0] : (ts && *ts ? ' ' : '\0');
    s.ListSeparator = s.DecimalSeparator == ',' ? ';' : ',';
    bool amPm = false;
    s.ShortDateFormat = FromStrftime(nl_langinfo_l(D_FMT, loc), amPm);
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, '/');
    s.LongTimeFormat = FromStrftime(nl_langinfo_l(T_FMT, loc), amPm);
    s.TimeSeparator = SeparatorOf(s.LongTimeFormat, ':');
    s.ShortTimeFormat = s.LongTimeFormat;
    if (const auto p = s.ShortTimeFormat.rfind(std::string(1, s.TimeSeparator) + "ss"); p != std::string::npos)
        s.ShortTimeFormat.erase(p, 3);
    s.TimeAMString = nl_langinfo_l(AM_STR, loc);
    s.TimePMString = nl_langinfo_l(PM_STR, loc);
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = nl_langinfo_l(nl_item(MON_1 + i), loc);
        s.ShortMonthNames[i] = nl_langinfo_l(nl_item(ABMON_1 + i), loc);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = nl_langinfo_l(nl_item(DAY_1 + i), loc);
        s.ShortDayNames[i] = nl_langinfo_l(nl_item(ABDAY_1 + i), loc);
    }
    if (const char* cur = nl_langinfo_l(CRNCYSTR, loc); cur && cur[0] && cur[1]) s.CurrencyString = cur + 1;
    const bool before = *nl_langinfo_l(P_CS_PRECEDES, loc) == 1;
    const bool space = *nl_langinfo_l(P_SEP_BY_SPACE, loc) != 0;
    s.CurrencyFormat = uint8_t(before ? (space ? 2 : 0) : (space ? 3 : 1));
    // Sign position 0 puts negative amounts in parentheses; every other puts a minus in front.
    const bool negBefore = *nl_langinfo_l(N_CS_PRECEDES, loc) == 1;
    const bool negSpace = *nl_langinfo_l(N_SEP_BY_SPACE, loc) != 0;
    if (*nl_langinfo_l(N_SIGN_POSN, loc) == 0)
        s.NegCurrFormat = uint8_t(negBefore ? (negSpace ? 14 : 0) : (negSpace ? 15 : 4));
    else
        s.NegCurrFormat = uint8_t(negBefore ? (negSpace ? 9 : 1) : (negSpace ? 8 : 5));
    freelocale(loc);
    return s;
}
