// Number-format masks and the general number text, under a decimal point and a decimal comma.
#include <gtest/gtest.h>

#include <cmath>

#include "UXLSErrorManager.h"
#include "UXLSMask.h"

namespace {

TFormatSettings Us() { return TFormatSettings::UsEnglish(); }

TFormatSettings German() {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.DateSeparator = '.';
    fs.TimeSeparator = ':';
    fs.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    fs.LongMonthNames = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                         "Juli", "August", "September", "Oktober", "November", "Dezember"};
    fs.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    fs.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return fs;
}

std::string Fmt(const std::string& format, double v, const TFormatSettings& fs, bool date1904 = false) {
    TExcelMask m(fs);
    m.SetDate1904(date1904);
    m.Parse(format);
    return m.Format(v);
}

}  // namespace

TEST(GeneralText, FifteenDigitsFixedOrScientific) {
    const struct { double v; const char* us; const char* de; } cases[] = {
        {12.5, "12.5", "12,5"},
        {0.1 + 0.2, "0.3", "0,3"},                      // 0.30000000000000004 rounds away
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {0.0001, "0.0001", "0,0001"},
        {1E-5, "1E-5", "1E-5"},                         // exponent below -3: scientific
        {999999999999999.0, "999999999999999", "999999999999999"},
        {1E15, "1E15", "1E15"},                         // sixteen digits: scientific, no plus
        {987654321098765432.0, "9.87654321098765E17", "9,87654321098765E17"},
        {-0.0, "0", "0"},                               // negative zero has no sign
        {-1234.5, "-1234.5", "-1234,5"},                // no grouping
        {100, "100", "100"},
        {0.9999999999999999, "1", "1"},                 // carry out of the first digit
        {1.5E-300, "1.5E-300", "1,5E-300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(XLSFloatToGeneralText(c.v, Us()), c.us);
        EXPECT_EQ(XLSFloatToGeneralText(c.v, German()), c.de);
    }
}

TEST(ExcelMask, NumberSections) {
    const struct { const char* fmt; double v; const char* us; const char* de; } cases[] = {
        {"0.00", 3.14159, "3.14", "3,14"},
        {"0.00", -5, "-5.00", "-5,00"},
        {"0.00", 2.675, "2.68", "2,68"},                 // decided on 15 digits, half up
        {"#,##0", 7654321, "7,654,321", "7.654.321"},
        {"#,##0.00", 1234.5, "1,234.50", "1.234,50"},
        {"#,##0", 5, "5", "5"},
        {"0%", 0.256, "26%", "26%"},
        {"0.0%", 0.1234, "12.3%", "12,3%"},
        {"#,##0,", 7654321, "7,654", "7.654"},           // scaled by 1000
        {"0,", 7654321, "7654", "7654"},                 // scaling alone does not group
        {"#,##0,,", 7654321, "8", "8"},
        {"0.00;(0.00);\"-\"", -2, "(2.00)", "(2,00)"},
        {"0.00;(0.00);\"-\"", 0, "-", "-"},
        {"0.00;(0.00);\"-\"", 2, "2.00", "2,00"},
        {"000", 5, "005", "005"},
        {"000", -5, "-005", "-005"},                     // the sign is never a digit
        {"??0", 5, "  5", "  5"},
        {"#", 0, "", ""},
        {"#.00", 0.5, ".50", ",50"},                     // an integer part of 0 is insignificant
        {"0.##", 1.5, "1.5", "1,5"},                     // trailing zeros are insignificant
        {"0.??", 1.5, "1.5 ", "1,5 "},
        {"0.", 5, "5.", "5,"},
        {"$#,##0.00", 1234.567, "$1,234.57", "$1.234,57"},
        {"[$\xE2\x82\xAC-407] #,##0.00", 1234.5, "\xE2\x82\xAC 1,234.50", "\xE2\x82\xAC 1.234,50"},
        {"[$-409]#,##0", 1234, "1,234", "1.234"},        // a bare locale tag gives nothing
        {"0.00 \"kg\"", 12, "12.00 kg", "12,00 kg"},
        {"\\$0", 3, "$3", "$3"},
        {"_(0_)", 3, " 3 ", " 3 "},
        {"0.00;[Red]0.00", -5, "-5.00", "-5,00"},        // colour alone cannot carry the sign
        {"0.00;[Red]-0.00", -5, "-5.00", "-5,00"},
        {"0.00;[Red](0.00)", -5, "(5.00)", "(5,00)"},
        {"[Red]0.00", -5, "-5.00", "-5,00"},
        {"0;0", -5, "5", "5"},                           // a plain negative section drops it
        {"General", 12.5, "12.5", "12,5"},
        {"general", -1E-5, "-1E-5", "-1E-5"},
        {"@", 12.5, "12.5", "12,5"},
        {"General_)", 6552, "6552 ", "6552 "},           // a literal keeps its side of the number
        {"General\" units\"", 5, "5 units", "5 units"},
        {"0.00", 1E20, "100000000000000000000.00", "100000000000000000000,00"},
        {"0", 0.5, "1", "1"},
        {"0", 2.5, "3", "3"},
        // A fill ("* ") repeats its character to a column's width: a text has none.
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", 1234.5, " 1,234.50 ", " 1.234,50 "},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", -1234.5, " (1,234.50)", " (1.234,50)"},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", 0, " -   ", " -   "},
        {"*x0", 5, "5", "5"},
        {"#,##0.00 [$\xE2\x82\xAC-1]", 5, "5.00 \xE2\x82\xAC", "5,00 \xE2\x82\xAC"},
        {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234", "555-1234"},
        {"0.0", 0.05, "0.1", "0,1"},
        {"0.00", 0.0004, "0.00", "0,00"},
        {"0.00", 0.9999999999999999, "1.00", "1,00"},  // carry out of the first of 15 digits
        {"#,##0", 999999999999999.9, "1,000,000,000,000,000", "1.000.000.000.000.000"},
        {"0.00", 1.5E-300, "0.00", "0,00"},
        {"0.000", 123456.7895, "123456.790", "123456,790"},  // 123456.789499999997 on 15 digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " / " + std::to_string(c.v));
        EXPECT_EQ(Fmt(c.fmt, c.v, Us()), c.us);
        EXPECT_EQ(Fmt(c.fmt, c.v, German()), c.de);
    }
}

TEST(ExcelMask, ExponentSections) {
    const struct { const char* fmt; double v; const char* us; const char* de; } cases[] = {
        {"0.00E+00", 12345, "1.23E+04", "1,23E+04"},
        {"0.00E+00", 0.000123, "1.23E-04", "1,23E-04"},
        {"0.00E-00", 12345, "1.23E04", "1,23E04"},       // "E-" shows a sign only when negative
        {"0.00E-00", 0.000123, "1.23E-04", "1,23E-04"},
        {"0.0E+0", 12345, "1.2E+4", "1,2E+4"},
        {"0E+00", 12345, "1E+04", "1E+04"},
        {"0.000E+000", 9.9996, "1.000E+001", "1,000E+001"},  // mantissa rounding moves the exponent
        {"0.00E+00", 0, "0.00E+00", "0,00E+00"},
        {"0.00E+00", -12345, "-1.23E+04", "-1,23E+04"},
        {"##0.0E+0", 12345, "12.3E+3", "12,3E+3"},     // engineering: exponents step by three
        {"##0.0E+0", 999999, "1.0E+6", "1,0E+6"},
        {"##0.0E+0", 0.0012345, "1.2E-3", "1,2E-3"},
        {"0.00E+00", 1.5E-300, "1.50E-300", "1,50E-300"},
        {"0.00E+00", 9.99999999999999999E+299, "1.00E+300", "1,00E+300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " / " + std::to_string(c.v));
        EXPECT_EQ(Fmt(c.fmt, c.v, Us()), c.us);
        EXPECT_EQ(Fmt(c.fmt, c.v, German()), c.de);
    }
}

TEST(ExcelMask, FractionSections) {
    const struct { const char* fmt; double v; const char* text; } cases[] = {
        {"# ?/?", 1.25, "1 1/4"},
        {"# ?/?", 0.5, " 1/2"},
        {"# ?/?", 2, "2    "},                            // a whole number leaves the fraction blank
        {"# ?/?", 0, "0    "},
        {"# ?/?", -1.25, "-1 1/4"},
        {"# ?\?/?\?", 3.14159, "3 14/99"},                 // the closest fraction of two digits
        {"# ?\?/?\?", 0.3333333, "  1/3 "},
        {"# ?\?/?\?", 5.99, "5 98/99"},
        {"?/4", 1.25, "5/4"},
        {"# ?/4", 1.25, "1 1/4"},
        {"# ?/8", 0.3, " 2/8"},
        {"?/?", 0.75, "3/4"},
        {"# ??\?/??\?", 0.123, " 100/813"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " / " + std::to_string(c.v));
        EXPECT_EQ(Fmt(c.fmt, c.v, Us()), c.text);
        EXPECT_EQ(Fmt(c.fmt, c.v, German()), c.text);
    }
}

TEST(ExcelMask, DateAndTimeSections) {
    const struct { const char* fmt; double v; const char* us; const char* de; } cases[] = {
        {"dd/mm/yyyy", 43831.5, "01/01/2020", "01.01.2020"},
        {"d/m/yy", 43831.5, "1/1/20", "1.1.20"},
        {"yyyy-mm-dd", 43831, "2020-01-01", "2020-01-01"},
        {"h:mm AM/PM", 0.5, "12:00 PM", "12:00 PM"},
        {"h:mm AM/PM", 0.75, "6:00 PM", "6:00 PM"},
        {"h:mm am/pm", 0.25, "6:00 am", "6:00 am"},
        {"hh:mm A/P", 0.0, "12:00 A", "12:00 A"},
        {"hh:mm:ss", 0.5 + 1.0 / 86400 * 0.6, "12:00:01", "12:00:01"},  // shown seconds round
        {"mm:ss.0", 60.4 / 86400, "01:00.4", "01:00,4"},
        {"hh:mm:ss.000", 0.5 + 0.123 / 86400, "12:00:00.123", "12:00:00,123"},
        {"[h]", 1.25, "30", "30"},
        {"[h]:mm:ss", 1.25 + 59.6 / 86400, "30:00:59", "30:00:59"},     // elapsed time truncates
        {"[h]:mm", 2.0 / 24 - 0.4 / 86400, "1:59", "1:59"},            // "mm" after [h] is minutes
        {"[mm]:ss", 1.0 / 24 + 5.0 / 86400, "60:05", "60:05"},
        {"[ss]", 0.5 / 24, "1800", "1800"},
        {"mmm d, yyyy", 43831, "Jan 1, 2020", "Jan 1, 2020"},
        {"mmmm", 43876, "February", "Februar"},
        {"mmmmm", 43876, "F", "F"},
        {"ddd dd", 43831, "Wed 01", "Mi 01"},
        {"dddd", 43831, "Wednesday", "Mittwoch"},
        {"[$-409]dd/mm/yyyy", 43831, "01/01/2020", "01.01.2020"},
        {"yyyy\"年\"m\"月\"", 43831, "2020年1月", "2020年1月"},
        {"m/d", 43831, "1/1", "1.1"},
        {"h:mm", 0.999999999, "0:00", "0:00"},                       // rounds to the next midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " / " + std::to_string(c.v));
        EXPECT_EQ(Fmt(c.fmt, c.v, Us()), c.us);
        EXPECT_EQ(Fmt(c.fmt, c.v, German()), c.de);
    }
}

TEST(ExcelMask, Date1904ShiftsCalendarPartsOnly) {
    // Serial 0 in the 1904 system is 1 January 1904.
    EXPECT_EQ(Fmt("yyyy-mm-dd", 0, Us(), true), "1904-01-01");
    EXPECT_EQ(Fmt("yyyy-mm-dd hh:mm", 42369.75, Us(), true), "2020-01-01 18:00");
    EXPECT_EQ(Fmt("yyyy-mm-dd", 42369.75, Us(), false), "2015-12-31");
    EXPECT_EQ(Fmt("[h]", 1.25, Us(), true), "30");  // a duration is not a date
}

TEST(ExcelMask, ParseRules) {
    TExcelMask m(Us());
    m.Parse("#,##0.00;[Red]-#,##0.00");
    EXPECT_TRUE(m.Section(0).Flags & MASK_THOUSANDS);
    EXPECT_TRUE(m.Section(0).Flags & MASK_POINT);
    EXPECT_EQ(m.Section(0).Decimals, 2);
    EXPECT_EQ(m.Section(1).Color, 7);
    EXPECT_EQ(m.Section(0).Items->front().Kind, mkNumberStart);
    m.Format(-1);
    EXPECT_EQ(m.LastColor(), 7);
    m.Parse("0,,,,,,");
    EXPECT_EQ(m.Section(0).Scaling, 4);
    m.Parse("\"a;b\"0;0");  // a quoted ";" does not cut
    EXPECT_EQ(m.Format(1), "a;b1");
    // A format of any length (spreadsheets stop at 255 characters, files need not).
    m.Parse(std::string(300, '0'));
    EXPECT_EQ(m.Format(5), std::string(299, '0') + "5");
    m.Parse("0.0\"" + std::string(5000, 'x') + "\"");
    EXPECT_EQ(m.Format(5), "5.0" + std::string(5000, 'x'));
    m.Parse("[Blue]0");  // a leading colour is dropped with its brackets
    EXPECT_EQ(m.Format(4), "4");
}

TEST(ExcelMask, DateFormatsAreThoseOfTheFirstSection) {
    const struct { const char* fmt; bool date; } cases[] = {
        {"dd.mm.yyyy", true}, {"[h]:mm:ss", true}, {"h:mm AM/PM", true}, {"mmm-yy", true},
        {"0.00", false}, {"General", false}, {"@", false}, {"", false},
        {"0.00;dd/mm/yyyy", false},  // only the first section decides
        {"[$-407]dd/mm/yyyy;@", true},
        {"\"d\"0", false},            // quoted letters are no codes
    };
    for (const auto& c : cases) {
        TExcelMask m(Us());
        m.Parse(c.fmt);
        EXPECT_EQ(m.IsDateFormat(), c.date) << c.fmt;
    }
}

// The 1900 date system's serials as spreadsheets show them: 1 to 59 are 1900-01-01 to
// 1900-02-28, 60 the 1900-02-29 they count, weekdays by the serial; outside the calendar a
// serial is shown as a number.
TEST(ExcelMask, DateSerialsOfThe1900System) {
    const struct { double v; const char* fmt; const char* text; } cases[] = {
        {0, "yyyy-mm-dd", "1899-12-30"},     // as before: day 0
        {0.75, "hh:mm", "18:00"},
        {1, "yyyy-mm-dd", "1900-01-01"},
        {1.5, "yyyy-mm-dd hh:mm", "1900-01-01 12:00"},
        {59, "yyyy-mm-dd", "1900-02-28"},
        {60, "yyyy-mm-dd", "1900-02-29"},
        {60, "d mmmm yyyy", "29 February 1900"},
        {61, "yyyy-mm-dd", "1900-03-01"},
        {1, "dddd", "Sunday"},
        {60, "ddd", "Wed"},
        {-1, "yyyy-mm-dd", "1899-12-29"},
        {2958465.5, "yyyy-mm-dd hh:mm", "9999-12-31 12:00"},
        {2958466, "yyyy-mm-dd", "2958466"},
        {1e300, "yyyy-mm-dd", "1E300"},
        {-1e300, "dd/mm/yyyy", "-1E300"},
        {std::nan(""), "yyyy-mm-dd", "NAN"},
        {1e300, "[h]:mm", "1E300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " / " + std::to_string(c.v));
        EXPECT_EQ(Fmt(c.fmt, c.v, Us()), c.text);
    }
    // The 1904 system has no such day: its serial 0 is 1904-01-01.
    EXPECT_EQ(Fmt("yyyy-mm-dd", 59, Us(), true), "1904-02-29");
    EXPECT_EQ(Fmt("yyyy-mm-dd", 2958465 - 1462, Us(), true), "9999-12-31");
    EXPECT_EQ(Fmt("yyyy-mm-dd", 2958466 - 1462, Us(), true), "2957004");
}
