/*
 * Implements the run-time library's date-time value: it converts between calendar parts and days
 * since 1899-12-30, and formats values. Encoding goes through DayNumber (days from 0001-01-01)
 * minus kDateDelta. Decoding rounds to whole milliseconds, reverses DayNumber with
 * DecodeDayNumber's split into 400-, 100-, 4- and 1-year cycles, and then splits the time of day.
 * FormatDateTime takes every value it prints from one DecodeDateTime and DayOfWeek; DateToStr,
 * TimeToStr and DateTimeToStr pass it the settings' patterns, and its c code calls back into
 * DateTimeToStr. Nothing keeps state between calls; Now reads the system clock.
 */
#include "UDateTime.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <sys/time.h>

#include "UException.h"
#include "UFormat.h"

namespace {

// Days before each month, row 0 for common years and row 1 for leap years, chosen by the bool from
// IsLeapYear; column 0 is unused, and March is 59 or 60.
const int kDaysBeforeMonth[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                     {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Day number counted from 0001-01-01 = 1.
int64_t DayNumber(int year, int month, int day) {
    // Whole years before `year` count 365 days each, plus a leap day for every 4th year, less
    // every 100th, plus every 400th; 0001-01-01 gives 0 + 0 + 1 = 1. The month must be 1–12, which
    // callers validate first.
    const int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year)][month] + day;
}

// Inverse of DayNumber, writing to the out-parameters; n must be at least 1, which DecodeDateTime
// checks before calling.
void DecodeDayNumber(int64_t n, int& year, int& month, int& day) {
    // n counts from 0001-01-01 = 1; work with 0-based days in 400-year cycles.
    int64_t d = n - 1;
    const int64_t c400 = d / 146097;
    d %= 146097;
    int64_t c100 = d / 36524;
    // The last day of a 400-year cycle (d = 146096) would count 4 centuries; clamping to 3 leaves
    // d = 36524, the 366th day of the leap year that closes the cycle.
    if (c100 == 4) c100 = 3;
    d -= c100 * 36524;
    const int64_t c4 = d / 1461;
    d %= 1461;
    int64_t c1 = d / 365;
    // Likewise, the 366th day of the leap year closing a 4-year block would give c1 = 4; clamped,
    // d becomes 365.
    if (c1 == 4) c1 = 3;
    d -= c1 * 365;
    year = int(c400 * 400 + c100 * 100 + c4 * 4 + c1 + 1);
    const bool leap = IsLeapYear(year);
    // d is now the 0-based day of the year; the walk goes back from December to the last month
    // starting on or before d. For example, d = 59 in a leap year stops at February (31), so day =
    // 59 - 31 + 1 = 29.
    month = 12;
    while (kDaysBeforeMonth[leap][month] > d) --month;
    day = int(d - kDaysBeforeMonth[leap][month] + 1);
}

// The '*' passes the width as an argument, so Pad(7, 2) is "07".
std::string Pad(int value, int width) { return Format("%0*d", width, value); }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 &&
           msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!IsValidDate(year, month, day)) return false;
    result = double(DayNumber(year, month, day) - kDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (!IsValidTime(hour, minute, second, msec)) return false;
    // Milliseconds since midnight over the length of a day: 12:00:00.000 gives 43,200,000 /
    // 86,400,000 = 0.5. The parts are validated first, so the int product stays below 86,400,000.
    result = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(Format("Invalid date %04d-%02d-%02d", year, month, day));
    return d;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, minute, second, msec, t))
        throw EConvertError(Format("Invalid time %02d:%02d:%02d.%03d", hour, minute, second, msec));
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, minute, second, msec);
    // Before 1899-12-30 the time is subtracted, so the fraction's size is still the time of day:
    // 1899-12-29 (-1) at 06:00 gives -1.25.
    return d >= 0 ? d + t : d - t;
}

TDateParts DecodeDateTime(TDateTime value) {
    // These all-zero parts are also what a NaN gets, because the negated comparison below is true
    // for NaN.
    TDateParts p;
    // Beyond the calendar's days (about 2.96 million either way) there is no date, and the
    // millisecond count below would not fit its integer.
    if (!(std::fabs(value) < 4e6)) return p;
    // Negative values keep their fraction as a positive time of day: -1.25 is 1899-12-29 06:00.
    int64_t ms = std::llround(std::fabs(value) * double(kMSecsPerDay));
    // The rounded absolute millisecond count is split: -1.25 gives 108,000,000 ms, that is 1 day
    // and 21,600,000 ms (06:00). The day count is then negated to -1, giving day number 693593,
    // 1899-12-29.
    int64_t days = ms / kMSecsPerDay;
    int64_t msOfDay = ms % kMSecsPerDay;
    if (value < 0) days = -days;
    const int64_t dayNumber = days + kDateDelta;
    // Outside 0001-01-01 to 9999-12-31 all parts stay zero; formatting reads Month 0 as the signal
    // to print no names.
    if (dayNumber < 1 || dayNumber > DayNumber(9999, 12, 31)) return p;
    DecodeDayNumber(dayNumber, p.Year, p.Month, p.Day);
    p.MSec = int(msOfDay % 1000);
    msOfDay /= 1000;
    p.Second = int(msOfDay % 60);
    msOfDay /= 60;
    p.Minute = int(msOfDay % 60);
    p.Hour = int(msOfDay / 60);
    return p;
}

int DayOfWeek(TDateTime value) {
    // Outside the calendar there is no weekday to name (and no integer to hold the day).
    if (!(std::fabs(value) < 4e6)) return 7;
    // Half a millisecond is added before flooring so that a value within rounding of the next
    // whole day counts as that day. The +7 and the second % 7 keep the remainder in 0–6 for
    // negative days, since C++ % can be negative: day 0 gives 6 + 1 = 7 (Saturday), and day -1
    // gives 5 + 1 = 6 (Friday).
    const int64_t days = int64_t(std::floor(value + 0.5 / double(kMSecsPerDay)));
    // 1899-12-30 was a Saturday (7).
    return int(((days + 6) % 7 + 7) % 7) + 1;
}

// Walks the pattern in runs of one letter regardless of case, so "dD" is a run of 2. Quotes and
// AM/PM markers are matched before the run is used, and unknown characters are copied as often as
// the run repeats them.
std::string FormatDateTime(const std::string& pattern, TDateTime value, const TFormatSettings& fs) {
    const TDateParts p = DecodeDateTime(value);
    // The pattern is scanned in advance because h usually comes before the marker, as in "h:nn
    // AM/PM", and must already print 1–12.
    const bool hasAmPm = [&] {
        for (size_t i = 0; i < pattern.size(); ++i)
            if ((pattern[i] == 'a' || pattern[i] == 'A') &&
                (pattern.compare(i, 5, "am/pm") == 0 || pattern.compare(i, 5, "AM/PM") == 0 ||
                 pattern.compare(i, 3, "a/p") == 0 || pattern.compare(i, 3, "A/P") == 0 ||
                 pattern.compare(i, 4, "AMPM") == 0 || pattern.compare(i, 4, "ampm") == 0))
                return true;
        return false;
    }();
    // Hours 0 and 12 both print as 12, so 00:30 becomes 12:30 and 13:00 becomes 1.
    const int hour12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
    std::string out;
    // Set by an h run and kept across ':' and ' ', so the m in "h:mm" or "hh mm" prints minutes.
    bool lastWasHour = false;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lc = char(std::tolower(static_cast<unsigned char>(c)));
        size_t run = 1;
        while (i + run < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + run])) == lc) ++run;
        if (c == '"' || c == '\'') {
            // An unclosed quote copies the rest of the pattern literally.
            const size_t end = pattern.find(c, i + 1);
            out += pattern.substr(i + 1, (end == std::string::npos ? pattern.size() : end) - i - 1);
            i = end == std::string::npos ? pattern.size() : end + 1;
            continue;
        }
        if (lc == 'a') {
            if (pattern.compare(i, 5, "am/pm") == 0 || pattern.compare(i, 5, "AM/PM") == 0) {
                // The AM text is copied from the pattern itself ("am" or "AM"), while the PM text
                // follows the case of the marker's first letter.
                out += p.Hour < 12 ? pattern.substr(i, 2) : (c == 'a' ? "pm" : "PM");
                i += 5;
            } else if (pattern.compare(i, 3, "a/p") == 0 || pattern.compare(i, 3, "A/P") == 0) {
                out += p.Hour < 12 ? pattern.substr(i, 1) : (c == 'a' ? "p" : "P");
                i += 3;
            } else if (pattern.compare(i, 4, "AMPM") == 0 || pattern.compare(i, 4, "ampm") == 0) {
                out += p.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
                i += 4;
            } else {
                // Any other a is a literal letter, copied one at a time.
                out += c;
                ++i;
            }
            continue;
        }
        switch (lc) {
            case 'd':
                if (run == 1) out += std::to_string(p.Day);
                else if (run == 2) out += Pad(p.Day, 2);
                else if (p.Month == 0) break;  // outside the calendar: no names
                else if (run == 3) out += fs.ShortDayNames[DayOfWeek(value) - 1];
                else out += fs.LongDayNames[DayOfWeek(value) - 1];
                break;
            case 'm':
                // A run of mmm or longer still means a month name, even after an hour.
                if (lastWasHour && run <= 2) {
                    out += run == 1 ? std::to_string(p.Minute) : Pad(p.Minute, 2);
                } else if (run == 1) out += std::to_string(p.Month);
                else if (run == 2) out += Pad(p.Month, 2);
                else if (p.Month == 0) break;
                else if (run == 3) out += fs.ShortMonthNames[p.Month - 1];
                else out += fs.LongMonthNames[p.Month - 1];
                break;
            // For yy, year 1905 gives 5, printed as "05"; three or more y print four digits.
            case 'y': out += run <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4); break;
            case 'h': {
                const int h = hasAmPm ? hour12 : p.Hour;
                out += run == 1 ? std::to_string(h) : Pad(h, 2);
                break;
            }
            case 'n': out += run == 1 ? std::to_string(p.Minute) : Pad(p.Minute, 2); break;
            case 's': out += run == 1 ? std::to_string(p.Second) : Pad(p.Second, 2); break;
            // z and zz print milliseconds unpadded; zzz and longer pad them to three digits.
            case 'z': out += run < 3 ? std::to_string(p.MSec) : Pad(p.MSec, 3); break;
            // A run of c writes the date and time once.
            case 'c': out += DateTimeToStr(value, fs); break;
            case '/': out += std::string(run, fs.DateSeparator); break;
            case ':': out += std::string(run, fs.TimeSeparator); break;
            default: out.append(run, c); break;
        }
        if (lc == 'h') lastWasHour = true;
        else if (lc != ':' && lc != ' ') lastWasHour = false;
        i += run;
    }
    return out;
}

std::string DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
    const TDateParts p = DecodeDateTime(value);
    std::string text = DateToStr(value, fs);
    // When the time rounds to exactly midnight, it is left off.
    if (p.Hour || p.Minute || p.Second || p.MSec) text.append(" ").append(TimeToStr(value, fs));
    return text;
}

TDateTime Now() {
    timeval tv;
    // gettimeofday gives microseconds, cut to milliseconds below. localtime_r fills a tm owned
    // here, whose tm_year counts from 1900 and tm_mon from 0. The current date is after
    // 1899-12-30, so plain addition is right.
    gettimeofday(&tv, nullptr);
    tm local;
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, int(tv.tv_usec / 1000));
}
