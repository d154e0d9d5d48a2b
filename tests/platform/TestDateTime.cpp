#include <gtest/gtest.h>

#include "UDateTime.h"
#include "UException.h"

TEST(DateTime, SerialsMatchTheRunTimeLibraryEpoch) {
    const struct { int y, m, d; double serial; } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2020, 1, 1, 43831}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
        {2000, 2, 29, 36585},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        const TDateParts p = DecodeDateTime(c.serial);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
    EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimeOfDayRoundsToMilliseconds) {
    const TDateParts p = DecodeDateTime(EncodeDate(2021, 3, 5) + EncodeTime(13, 4, 5, 678));
    EXPECT_EQ(p.Hour, 13);
    EXPECT_EQ(p.Minute, 4);
    EXPECT_EQ(p.Second, 5);
    EXPECT_EQ(p.MSec, 678);
    EXPECT_EQ(DecodeDateTime(0.9999999999).Day, 31);  // rounds up to the next midnight
}

TEST(DateTime, FormatsWithTheRunTimeNotation) {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    const TDateTime v = EncodeDateTime(2021, 3, 5, 13, 4, 5, 0);
    const struct { const char* pattern; const char* text; } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2021-03-05 13:04:05"},
        {"m/d/yy", "3/5/21"},
        {"h:mm AM/PM", "1:04 PM"},  // "mm" after an hour is minutes
        {"dddd, mmmm d", "Friday, March 5"},
        {"\"at\" hh", "at 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(c.pattern, v, fs), c.text);
    }
    EXPECT_EQ(DateToStr(v, fs), "3/5/2021");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2021, 3, 5), fs), "3/5/2021");
    EXPECT_EQ(DateTimeToStr(v, fs), "3/5/2021 1:04:05 PM");
    // Outside the calendar there are no names to give (nor an integer to hold the day).
    EXPECT_EQ(FormatDateTime("dddd mmmm", 3e6, fs), " ");  // after 9999-12-31
    for (const double huge : {1e300, -1e300, 5e6}) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(FormatDateTime("dddd mmmm", huge, fs), " ");
        EXPECT_EQ(DayOfWeek(huge), 7);
    }
}
