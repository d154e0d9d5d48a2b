/*
 * Builds the fixed-format time texts: elapsed and remaining time for progress, and date macros
 * replaced in texts. Date, time and time-stamp texts are formatted with US-English settings
 * whatever the user's locale, and there are tests for the null and empty markers.
 */
#include "UTimeHelpers.h"

#include <cmath>

#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// Fixed separators: these texts go to databases and file names, never to the user's eye.
const TFormatSettings& Fixed() {
    // Built once on first use and shared by the three date formatters.
    static const TFormatSettings fs = TFormatSettings::UsEnglish();
    return fs;
}

bool IsEmptyValueText(std::string_view text) {
    return text.empty() || text == "-" || text == "--" || SameText(text, "N/A");
}

}  // namespace

std::string FormatElapsedTime(bool withMilliseconds, int64_t milliseconds) {
    // Negative durations print as zero.
    if (milliseconds < 0) milliseconds = 0;
    int64_t rest = milliseconds;
    if (!withMilliseconds) {
        // Round the whole time to seconds before splitting it, so 59.6 s never prints as ":60".
        const int64_t secs = rest / 1000, ms = rest % 1000;
        // Halves round to even: 2500 ms gives 2 s, 3500 ms gives 4 s, and 59600 ms gives 60 s and
        // so 00:01:00.
        rest = (secs + (ms > 500 || (ms == 500 && secs % 2 == 1) ? 1 : 0)) * 1000;
    }
    // Hours are not wrapped at 24, and the %.2lld precision only sets a minimum of two digits.
    const int64_t hours = rest / 3600000;
    rest %= 3600000;
    const int64_t minutes = rest / 60000;
    rest %= 60000;
    if (withMilliseconds)
        return Format("%.2lld:%.2lld:%.2lld.%.3lld", (long long)hours, (long long)minutes, (long long)(rest / 1000),
                      (long long)(rest % 1000));
    return Format("%.2lld:%.2lld:%.2lld", (long long)hours, (long long)minutes, (long long)(rest / 1000));
}

double EstimateRemainingTime(int64_t done, int64_t total, double elapsed) {
    if (done == 0 || total == 0) return 0;
    // Elapsed time divided by the done fraction gives the total time; e.g. 25 of 100 done in 30 s
    // gives 30 / 0.25 − 30 = 90 s still to go.
    return elapsed / (double(done) / double(total)) - elapsed;
}

std::string ReplaceDateMacros(std::string_view text) {
    // A text without "#" returns without reading the clock.
    if (text.find('#') == std::string_view::npos) return std::string(text);
    return ReplaceDateMacros(text, Now());
}

std::string ReplaceDateMacros(std::string_view text, TDateTime now) {
    std::string out(text);
    if (out.find('#') == std::string::npos) return out;
    const TDateParts p = DecodeDateTime(now);
    const struct { const char* macro; std::string value; } macros[] = {
        {"#yyyy#", Format("%04d", p.Year)}, {"#mm#", Format("%02d", p.Month)},  {"#dd#", Format("%02d", p.Day)},
        {"#hh#", Format("%02d", p.Hour)},   {"#mi#", Format("%02d", p.Minute)}, {"#ss#", Format("%02d", p.Second)},
    };
    // Each macro gets its own pass over the text; the inserted values are digits only, so a pass
    // never creates a macro for a later one.
    for (const auto& m : macros) {
        const std::string_view macro(m.macro);
        std::string result;
        size_t from = 0;
        while (true) {
            // PosText returns an offset inside the substring that starts at from, so from advances
            // by that offset plus the macro's length.
            const size_t at = PosText(macro, std::string_view(out).substr(from));
            if (at == std::string::npos) break;
            // Copies the `at` characters between the previous match and this one.
            result.append(out, from, at);
            result += m.value;
            from += at + macro.size();
        }
        result.append(out, from, std::string::npos);
        out = std::move(result);
    }
    return out;
}

std::string DateToText(TDateTime value) { return FormatDateTime("yyyy-mm-dd", value, Fixed()); }
std::string TimeToText(TDateTime value) { return FormatDateTime("hh:nn:ss", value, Fixed()); }
std::string DateTimeToText(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value, Fixed()); }

std::string SQLTimeStampToText(const TSQLTimeStamp& v) {
    return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%u", int(v.Year), int(v.Month), int(v.Day), int(v.Hour),
                  int(v.Minute), int(v.Second), unsigned(v.Fractions));
}

std::string SQLTimeStampOffsetToText(const TSQLTimeStampOffset& v) {
    return SQLTimeStampToText(v) + Format(" %.2d:%.2d", int(v.TimeZoneHour), int(v.TimeZoneMinute));
}

// Only lower case matches, unlike the empty markers, which accept "n/a" as well.
bool IsNullText(std::string_view text) { return text == "null" || text == "(null)"; }
bool IsEmptyNumberText(std::string_view text) { return IsEmptyValueText(text); }
bool IsEmptyDateText(std::string_view text) { return IsEmptyValueText(text); }
