#include <gtest/gtest.h>

#include "UStrUtils.h"

TEST(StrUtils, CaseFoldingCoversAsciiAndLatin1) {
    EXPECT_TRUE(SameText("Stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"));
    EXPECT_TRUE(SameText("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // Été
    EXPECT_FALSE(SameText("\xD0\x90", "\xD0\xB0"));                   // Cyrillic is not folded
    EXPECT_EQ(AnsiUpperCase("caf\xC3\xA9"), "CAF\xC3\x89");
    EXPECT_TRUE(StartsText("sheet", "Sheet1$"));
    EXPECT_EQ(PosText("B", "aab"), 2u);
}

TEST(StrUtils, NumbersParseWholeTextsOnly) {
    const TFormatSettings us = TFormatSettings::UsEnglish();
    TFormatSettings de = us;
    de.DecimalSeparator = ',';
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(" 12.5 ", v, us));
    EXPECT_EQ(v, 12.5);
    EXPECT_TRUE(TryStrToFloat("12,5", v, de));
    EXPECT_EQ(v, 12.5);
    EXPECT_FALSE(TryStrToFloat("12.5", v, de));
    EXPECT_FALSE(TryStrToFloat("0x10", v, us));
    EXPECT_FALSE(TryStrToFloat("1,234.5", v, us));
    EXPECT_TRUE(TryStrToFloat("2.5E-3", v, us));
    int i = 0;
    EXPECT_TRUE(TryStrToInt("+42", i));
    EXPECT_FALSE(TryStrToInt("42x", i));
    EXPECT_FALSE(TryStrToInt("99999999999", i));
}

TEST(StrUtils, FloatToStrReadsBackExactly) {
    const TFormatSettings us = TFormatSettings::UsEnglish();
    EXPECT_EQ(FloatToStr(0.1, us), "0.1");
    EXPECT_EQ(FloatToStr(12.5, us), "12.5");
    EXPECT_EQ(FloatToStr(1e20, us), "1E20");
    EXPECT_EQ(FloatToStr(0.1 + 0.2, us), "0.30000000000000004");
    EXPECT_EQ(SplitByChar("a|b|", '|').size(), 3u);
}
