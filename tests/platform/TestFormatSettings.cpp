#include <gtest/gtest.h>

#include "UFormatSettings.h"
#include "TestLocale.h"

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

// The currency symbol's place and the negative amounts come from the locale's monetary part;
// the C locale's (US English) puts negative amounts in parentheses, as US spreadsheets do.
TEST(FormatSettings, CurrencyPlacesFromTheLocale) {
    const TFormatSettings us = TFormatSettings::UsEnglish();
    EXPECT_EQ(us.CurrencyString, "$");
    EXPECT_EQ(us.CurrencyFormat, 0);
    EXPECT_EQ(us.NegCurrFormat, 0);
    const struct { const char* locale; const char* symbol; int place, negative; } cases[] = {
        {"de_DE.UTF-8", "\xE2\x82\xAC", 3, 8},  // 1.234 €, -1.234 €
        {"en_US.UTF-8", "$", 0, 1},             // $1,234, -$1,234
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const TFormatSettings s = TestLocaleSettings(c.locale);
        EXPECT_EQ(s.CurrencyString, c.symbol);
        EXPECT_EQ(s.CurrencyFormat, c.place);
        EXPECT_EQ(s.NegCurrFormat, c.negative);
    }
    const TFormatSettings de = TestLocaleSettings("de_DE.UTF-8");
    EXPECT_EQ(de.DecimalSeparator, ',');
    EXPECT_EQ(de.ShortDateFormat, "dd.MM.yyyy");
}
