#include <gtest/gtest.h>

#include "UHexText.h"
#include "UTimeHelpers.h"

TEST(HexText, NeedsUpperCaseLetters) {
    EXPECT_TRUE(IsHexWithLetters("1F"));
    EXPECT_TRUE(IsHexWithLetters("FF"));
    EXPECT_FALSE(IsHexWithLetters("19"));
    EXPECT_FALSE(IsHexWithLetters("1f"));
    EXPECT_FALSE(IsHexWithLetters(""));
    EXPECT_FALSE(IsHexWithLetters("1G"));
}

TEST(TimeHelpers, ElapsedTime) {
    const struct { bool ms; int64_t value; const char* text; } cases[] = {
        {false, 3723000, "01:02:03"},
        {true, 3723456, "01:02:03.456"},
        {false, 59600, "00:01:00"},   // rounded before splitting, never "00:00:60"
        {false, 3599500, "01:00:00"},
        {false, 1500, "00:00:02"},    // halves to even
        {false, 2500, "00:00:02"},
        {false, 0, "00:00:00"},
        {true, 59999, "00:00:59.999"},
        {false, 360000000, "100:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.ms, c.value), c.text) << c.value;
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(25, 100, 10.0), 30.0);
    EXPECT_EQ(EstimateRemainingTime(0, 100, 10.0), 0.0);
    EXPECT_EQ(EstimateRemainingTime(5, 0, 10.0), 0.0);
}

TEST(TimeHelpers, DateMacrosAndTexts) {
    const TDateTime t = EncodeDateTime(2021, 3, 5, 14, 7, 9, 250);
    EXPECT_EQ(ReplaceDateMacros("out_#YYYY##mm##Dd#_#hh##MI##ss#.dbf", t), "out_20210305_140709.dbf");
    EXPECT_EQ(ReplaceDateMacros("#yyyy#-#yyyy#", t), "2021-2021");
    EXPECT_EQ(ReplaceDateMacros("plain.dbf"), "plain.dbf");
    EXPECT_EQ(ReplaceDateMacros("#other#", t), "#other#");
    EXPECT_EQ(DateToText(t), "2021-03-05");
    EXPECT_EQ(TimeToText(t), "14:07:09");
    EXPECT_EQ(DateTimeToText(t), "2021-03-05 14:07:09");

    TSQLTimeStampOffset ts;
    ts.Year = 2021, ts.Month = 3, ts.Day = 5, ts.Hour = 4, ts.Minute = 7, ts.Second = 9, ts.Fractions = 25;
    ts.TimeZoneHour = -5, ts.TimeZoneMinute = 30;
    EXPECT_EQ(SQLTimeStampToText(ts), "2021-03-05 04:07:09.25");
    EXPECT_EQ(SQLTimeStampOffsetToText(ts), "2021-03-05 04:07:09.25 -05:30");
}

TEST(TimeHelpers, NullAndEmptyMarkers) {
    EXPECT_TRUE(IsNullText("null"));
    EXPECT_TRUE(IsNullText("(null)"));
    EXPECT_FALSE(IsNullText("NULL"));
    for (const char* t : {"", "-", "--", "N/A", "n/a"}) {
        EXPECT_TRUE(IsEmptyNumberText(t)) << t;
        EXPECT_TRUE(IsEmptyDateText(t)) << t;
    }
    for (const char* t : {"0", "---", "NA", " "}) EXPECT_FALSE(IsEmptyNumberText(t)) << t;
}
