#include <gtest/gtest.h>

#include "UDateFormatDetector.h"
#include "UDateLocaleTranslator.h"

namespace {

// Every row of the table in order: its mask, a text that it is the first to match, and a
// near miss that it must not match.
const struct {
    const char* mask;
    const char* positive;
    const char* nearMiss;
} kRows[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "05/Mar/2021:14:07:09 +0100", "05/Mar/2021:14:07:09"},
    {"mon dd yyyy hh:miAM", "Mar 5 2021 7:08PM", "Mar 5 2021 7:61PM"},
    {"mm/dd/yyyy", "3/5/2021", "3/5/21x"},
    {"yyyy.mm.dd", "2021.03.05", "2021.13.05"},
    {"dd/mm/yyyy", "25/12/2021", "32/12/2021"},
    {"dd.mm.yyyy", "05.03.2021", "05.13.2021"},
    {"dd-mm-yyyy", "05-03-2021", "05-03-202"},
    {"dd mon yyyy", "5 Mar 2021", "5 Mar 21 x"},
    {"mon dd, yyyy", "Mar 5, 2021", "Mar 5 , 2021"},
    {"hh24:mi:ss", "14:07:09", "14:07:61"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Mar 5 2021 7:08:09:123PM", "Mar 5 2021 7:08:09:12PM"},
    {"mm-dd-yyyy", "12-25-2021", "13-25-2021"},
    {"yyyy/mm/dd", "2021/03/05", "2021/03/32"},
    {"yyyymmdd", "20210305", "21210305"},
    {"yyyymmddhh24miss", "20210305140709", "20210305140769"},
    {"dd mon yyyy hh24:mi:ss:fff", "5 Mar 2021 14:07:09:123", "5 Mar 2021 14:07:09:1234"},
    {"hh24:mi:ss:fff", "14:07:09:123", "14:07:09:12"},
    {"hh24:mi:ss AM", "07:08:09 PM", "07:08:09 7"},
    {"yyyy-mm-dd hh24:mi:ss", "2021-03-05 14:07:09", "2021-03-05 25:07:09"},
    {"yyyy-mm-dd hh24:mi", "2021-03-05 14:07", "2021-03-05 14:60"},
    {"yyyymmdd hh24:mi:ss", "20210305 14:07:09", "2021035 14:07:09"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2021-03-05 14:07:09.5", "2021-03-05 14:07:09.x"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2021-03-05 14:07:09.12", "2021-03-05 14:07:09,12"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2021-03-05 14:07:09.123", "2021-03-05 14:07:09.1234"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2021-03-05T14:07:09.123", "2021-03-05T14:07:09.12"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2021.03.05 14:07:09.123", "2021.03.05 14:07:09"},
    {"yyyy mm dd hh24:mi:ss", "2021 03 05 14:07:09", "2021 03 05 14:07"},
    {"mm/dd/yy", "03/05/21", "03/05/2"},
    {"yy.mm.dd", "21.03.05", "21.03.5x"},
    {"dd/mm/yy", "25/12/21", "25/13/21"},
    {"dd.mm.yy", "31.12.99", "32.12.99"},
    {"dd-mm-yy", "05-03-21", "05-03-1"},
    {"dd mon yy", "5 Mar 21", "5 Mar 1"},
    {"mon dd, yy", "Mar 5, 21", "Mar 5, 1"},
    {"mm-dd-yy", "12-25-21", "12-32-21"},
    {"yy/mm/dd", "99/12/31", "99/12/32"},
    {"yymmdd", "210305", "211305"},
    {"yyyymm", "202103", "202113"},
    {"yyyy-mm", "2021-03", "2021-3"},
    {"mm/dd/yy hh:mi:ss AM", "03/05/21 07:08:09 PM", "03/05/21 07:08:09 7"},
    {"yyyy-mm-dd", "2021-03-05", "2021-03-5x"},
    {"dd/mm/yyyy hh24:mi:ss", "05/03/2021 14:07:09", "05/03/2021 14:07:69"},
    {"mm.dd.yyyy hh24.mi.ss", "03.05.2021 14.07.09", "03.05.2021 14:07:09"},
    {"yyyy/mm/dd hh24:mi", "2021/03/05 14:07", "2021/03/05 14:7x"},
    {"dd/mm/yyyy hh24:mi", "05/03/2021 14:07", "05/03/2021 25:07"},
    {"dd-mon-yy", "05-Mar-21", "05-Mar-2021"},
    {"yyyy/mm/dd AM hh:mi:ss", "2021/03/05 PM 07:08:09", "2021/03/05 07:08:09"},
    {"yyyy-mm-dd AM hh:mi:ss", "2021-03-05 PM 07:08:09", "2021-03-05 PM 07:08"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-03-05-14.07.09.123456", "2021-03-05-14.07.09.12345"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2021-03-05 14:07:09.123456", "2021-03-05 14:07:09.12345"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2021-03-05 14:07:09.1234567", "2021-03-05 14:07:09.12345678"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-05 14:07:09.123456789", "2021-03-05 14:07:09.1234567890"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2021-03-05 14:07:09.1234567 +01:00", "2021-03-05 14:07:09.1234567 +1:60"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2021-03-05 14:07:09.123456+01:00", "2021-03-05 14:07:09.123456+25:00"},
    {"dy, dd mon yyyy", "Fri, 05 Mar 2021", "Fr, 05 Mar 2021"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Fri, 05 Mar 2021 14:07:09 +0100", "Fri, 05 Mar 2021 14:07:09 x"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Fri Mar 05 2021 14:07:09 GMT+0100", "Fri Mar 05 2021 14:07:09 GMX+0100"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Fri Mar 05 14:07:09 +0100 2021", "Fri Mar 05 14:07:09 +0100 21"},
    {"ISODate", "ISODate(\"2021-03-05T14:07:09Z\")", "Date(\"2021-03-05\")"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2021-03-05 14:07:09+01:00", "2021-03-05 14:07:09+01:61"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2021-03-05 14:07:09Z", "2021-03-05 14:07:09ZZ"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2021-03-05T14:07:09Z", "2021-03-05T14:07Z"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2021-03-05T14:07:09.123Z", "2021-03-05T14:07:09.1234Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2021-03-05T14:07:09.123456Z", "2021-03-05T14:07:09.12345Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2021-03-05T14:07:09.123456", "2021-03-05T14:07:09.1234567"},
    {"yyyy-mm-ddThh24:mi:ss", "2021-03-05T14:07:09", "2021-03-05T14:07:"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2021-03-05T14:07:09+01:00", "2021-03-05T14:07:09+1:0:0"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2021-03-05T14:07:09.123+01:00", "2021-03-05T14:07:09.12+01:00x"},
    {"dd.mm.yyyy.", "05.03.2021.", "05.03.2021.."},
    {"dd.mm.yyyy. hh24:mi:ss", "05.03.2021. 14:07:09", "05.03.2021. 14:07"},
    {"dd.mm.yyyy hh24:mi:ss", "05.03.2021 14:07:09", "05.03.2021 14:07"},
    {"yyyy/mm/dd hh24:mi:ss", "2021/03/05 14:07:09", "2021/03/05 14:07:09:1"},
    {"mm/dd/yy hh24:mi:ss", "03/05/21 14:07:09", "03/05/21 14:07"},
    {"dd-mm-yy hh24:mi", "21-03-05 14:07", "21-03-05 14:07:09"},
    {"mm/dd/yyyy hh:mi:ss AM", "03/05/2021 07:08:09 PM", "03/05/2021 07:08:09 P1"},
    {"dd/mm/yyyy hh:mi:ss AM", "25/12/2021 07:08:09 PM", "25/13/2021 07:08:09 PM"},
    {"mm/dd/yy hh:mi AM", "03/05/21 07:08 PM", "03/05/21 07:08PM"},
    {"dd/mm/yyyy hh24.mi", "05/03/2021 14.07", "05/03/2021 14.7x"},
    {"yyyy_mm_dd_hh24:mi:ss", "2021_03_05_14:07:09", "2021_03_05-14:07:09"},
    {"yyyy_mm_dd hh24:mi:ss", "2021_03_05 14:07:09", "2021_03_05 14:07"},
    {"yyyy_mm_dd hh24_mi_ss", "2021_03_05 14_07_09", "2021_03_05 14_07"},
    {"yyyy:mm:dd", "2021:03:05", "2021:03:32"},
    {"yyyy:mm:dd hh24:mi:ss", "2021:03:05 14:07:09", "2021:03:05 14:07"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2021:03:05 14:07:09+01:00", "2021:03:05 14:07:09+"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2021-03-05 14:07:09 UTC", "2021-03-05 14:07:09 UTX"},
    {"Excel Time", "0.5", "1.5x"},
    {"Excel Date", "44256", "442560"},
    {"Excel DateTime", "44256.5", "442560.5"},
};

}  // namespace

TEST(DateFormatDetector, TableRowsInOrderWithPositiveAndNearMiss) {
    const TDateFormatDetector detector;
    ASSERT_EQ(std::size(kRows), 88u);
    ASSERT_EQ(detector.Table().size(), 88u);
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const auto& row = kRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << row.mask);
        EXPECT_EQ(detector.Table()[i].Mask, row.mask);
        EXPECT_EQ(detector.Detect(row.positive), row.mask) << row.positive;
        EXPECT_FALSE(detector.Table()[i].Expression.IsMatch(TDateFormatDetector::PrepareText(row.nearMiss)))
            << row.nearMiss;
        EXPECT_NE(detector.Detect(row.nearMiss), row.mask) << row.nearMiss;
    }
}

TEST(DateFormatDetector, PriorityQuotesCaseAndMisses) {
    const TDateFormatDetector detector;
    const struct { const char* text; const char* mask; } cases[] = {
        {"2021-03-05 14:07:09", "yyyy-mm-dd hh24:mi:ss"},
        {"3/5/2021", "mm/dd/yyyy"},          // month-first row comes before the day-first one
        {"25/12/2021", "dd/mm/yyyy"},
        {"20210305", "yyyymmdd"},
        {"19991231", "yyyymmdd"},
        {"21210305", kCannotDetect},         // century neither 19 nor 20
        {"12345", "Excel Date"},
        {"12345.25", "Excel DateTime"},
        {"0.5", "Excel Time"},
        {"'2021-03-05'", "yyyy-mm-dd"},      // quoted
        {"\"2021-03-05\"", "yyyy-mm-dd"},
        {"  2021-03-05  ", "yyyy-mm-dd"},
        {"2021-03-05t14:07:09", "yyyy-mm-ddThh24:mi:ss"},  // upper-cased first
        {"isodate(\"x\")", "ISODate"},
        {"", kCannotDetect},
        {"hello", kCannotDetect},
    };
    for (const auto& c : cases) EXPECT_EQ(detector.Detect(c.text), c.mask) << c.text;
    EXPECT_EQ(TDateFormatDetector::PrepareText("'it''s'"), "IT'S");
    const auto all = detector.DetectAll("3/5/2021");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], "dd/mm/yyyy");
}

namespace {

TFormatSettings German() {
    TFormatSettings de = TFormatSettings::UsEnglish();
    de.DecimalSeparator = ',';
    de.ThousandSeparator = '.';
    de.DateSeparator = '.';
    de.ShortDateFormat = "dd.MM.yyyy";
    de.LongTimeFormat = "hh:nn:ss";
    de.TimeAMString = "vorm.";
    de.TimePMString = "nachm.";
    const char* shortNames[12] = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                  "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    const char* longNames[12] = {"Januar", "Februar", "M\xC3\xA4rz",   "April",   "Mai",      "Juni",
                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    for (int i = 0; i < 12; ++i) de.ShortMonthNames[i] = shortNames[i], de.LongMonthNames[i] = longNames[i];
    return de;
}

}  // namespace

TEST(DateLocaleTranslator, GermanNamesBecomeEnglishWordsAndNumbers) {
    const TDateLocaleTranslator t(German());
    EXPECT_EQ(t.LocalMonthNames()[2], "M\xC3\xA4r");
    EXPECT_EQ(t.EnglishMonthNames()[11], "dec");
    ASSERT_EQ(t.AmPmNames().size(), 2u);
    EXPECT_EQ(t.AmPmNames()[0], "vorm.");
    EXPECT_EQ(t.AmPmNames()[1], "nachm.");

    EXPECT_TRUE(t.HasLocalMonthName("5 M\xC3\xA4r 2021"));
    EXPECT_FALSE(t.HasLocalMonthName("5 mar 2021"));
    EXPECT_EQ(t.TranslateMonthNames("5 M\xC3\xA4r 2021"), "5 mar 2021");
    EXPECT_EQ(t.MonthNamesToNumbers("M\xC3\xA4r"), "3");
    EXPECT_EQ(t.MonthNamesToNumbers("5 Dez 2021"), "5 12 2021");

    EXPECT_TRUE(t.HasLocalAmPm("7:08 nachm."));
    EXPECT_FALSE(t.HasLocalAmPm("7:08 PM"));
    EXPECT_EQ(t.TranslateAmPm("7:08 nachm."), "7:08 PM");
    EXPECT_EQ(t.TranslateAmPm("7:08 vorm."), "7:08 AM");

    EXPECT_EQ(t.MonthNumber("M\xC3\x84RZ"), 3);  // long local name, upper case
    EXPECT_EQ(t.MonthNumber("Okt."), 10);
    EXPECT_EQ(t.MonthNumber("october"), 10);
    EXPECT_EQ(t.MonthNumber("Sept"), 9);
    EXPECT_EQ(t.MonthNumber("Foo"), 0);
    EXPECT_EQ(t.MonthNumber(""), 0);
}

TEST(DateLocaleTranslator, EmptyDesignatorsNeverMatch) {
    TFormatSettings fs = German();
    fs.TimeAMString.clear();
    fs.TimePMString.clear();
    const TDateLocaleTranslator t(fs);
    EXPECT_FALSE(t.HasLocalAmPm("anything"));
    EXPECT_EQ(t.TranslateAmPm("7:08"), "7:08");
}
