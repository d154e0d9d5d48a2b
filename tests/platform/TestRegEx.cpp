#include <gtest/gtest.h>

#include "URegEx.h"

TEST(RegEx, MatchesWithGroupsAndByteOffsets) {
    const TRegEx re(R"(^(\d{4})-(1[0-2]|0?[0-9])-(\d+)?x?$)");
    EXPECT_EQ(re.GroupCount(), 3u);
    const TRegExMatch m = re.Match("2021-03-x");
    ASSERT_TRUE(m.Success);
    EXPECT_EQ(m.Value(), "2021-03-x");
    EXPECT_EQ(m.Group(1), "2021");
    EXPECT_EQ(m.Group(2), "03");
    EXPECT_FALSE(m.Groups[3].Success);  // optional group that took no part
    EXPECT_EQ(m.Group(3), "");
    EXPECT_EQ(m.Groups[2].Index, 5u);
    EXPECT_EQ(m.Groups[2].Length, 2u);
    EXPECT_FALSE(re.IsMatch("2021-13-05"));
    EXPECT_EQ(m.Group(9), "");
}

TEST(RegEx, WorksOnUtf8TextByCodePoints) {
    const TRegEx word(R"(^(\S{3}) (\d+)$)");
    const TRegExMatch m = word.Match("M\xC3\xA4r 5");  // "Mär": three code points, four bytes
    ASSERT_TRUE(m.Success);
    EXPECT_EQ(m.Group(1), "M\xC3\xA4r");
    EXPECT_EQ(m.Groups[2].Index, 5u);
    // A subject that is not valid UTF-8 gives no match, never an error.
    EXPECT_FALSE(word.IsMatch("\xFF\xFE\xFD 5"));
    EXPECT_FALSE(TRegEx("5").Match("\xFF 5").Success);
    EXPECT_EQ(TRegEx("5").Replace("\xFF 5", "6"), "\xFF 5");
}

TEST(RegEx, CaseOptionAndDigitClassStayAscii) {
    EXPECT_FALSE(TRegEx("^isodate").IsMatch("ISODATE(1)"));
    EXPECT_TRUE(TRegEx("^isodate", roIgnoreCase).IsMatch("ISODATE(1)"));
    EXPECT_TRUE(TRegEx("^\xD0\xBC\xD0\xB0\xD1\x80$", roIgnoreCase).IsMatch("\xD0\x9C\xD0\x90\xD0\xA0"));  // мар / МАР
    EXPECT_FALSE(TRegEx(R"(^\d$)").IsMatch("\xD9\xA3"));  // Arabic-Indic three is no \d
    EXPECT_TRUE(TRegEx("^b$", roMultiLine).IsMatch("a\nb\nc"));
    EXPECT_FALSE(TRegEx("^b$").IsMatch("a\nb\nc"));
}

TEST(RegEx, FindsEveryMatchAndReplaces) {
    const TRegEx groups(R"(\([^\(]*\))");
    const auto all = groups.Matches(R"(^(\d{4})-([^\d\s\-\\]*)x(a|b)$)");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Value(), R"((\d{4}))");
    EXPECT_EQ(all[1].Value(), R"(([^\d\s\-\\]*))");
    EXPECT_EQ(all[2].Value(), "(a|b)");
    EXPECT_EQ(TRegEx("x*").Matches("ab").size(), 3u);  // empty matches advance

    const TRegEx digits(R"((\d+))");
    EXPECT_EQ(digits.Replace("a1b22c", "<$1>"), "a<1>b<22>c");
    EXPECT_EQ(digits.Replace("a1b22c", "#", false), "a#b22c");
    EXPECT_EQ(digits.Replace("none", "#"), "none");
    EXPECT_EQ(digits.Replace("1", std::string(500, 'z')), std::string(500, 'z'));  // grows the buffer
    EXPECT_EQ(digits.Replace("9", "$$"), "$");
    EXPECT_THROW(digits.Replace("9", "$7"), ERegularExpressionError);
}

TEST(RegEx, BadPatternRaisesWithItsText) {
    try {
        TRegEx bad("(unclosed");
        FAIL() << "no exception";
    } catch (const ERegularExpressionError& e) {
        EXPECT_NE(e.Message().find("(unclosed"), std::string::npos);
        EXPECT_NE(e.Message().find("offset"), std::string::npos);
    }
}
