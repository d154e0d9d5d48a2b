#include <gtest/gtest.h>

#include "UFormatSettings.h"

TEST(FormatSettings, CAndPosixAreUsEnglish) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOT_INSTALLED"}) {
        SCOPED_TRACE(name);
        const TFormatSettings s = TFormatSettings::FromLocale(name);
        EXPECT_EQ(s.DecimalSeparator, '.');
        EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
        EXPECT_EQ(s.LongMonthNames[11], "December");
        EXPECT_EQ(s.ShortDayNames[0], "Sun");
    }
}
