#include <gtest/gtest.h>

#include "UException.h"
#include "UNumberFormatParser.h"

namespace {

TFormatSettings PointLocale() { return TFormatSettings::UsEnglish(); }

TFormatSettings CommaLocale() {
    TFormatSettings de = TFormatSettings::UsEnglish();
    de.DecimalSeparator = ',';
    de.ThousandSeparator = '.';
    return de;
}

}  // namespace

TEST(NumberFormatParser, ClassifiesTexts) {
    const TNumberFormatParser us(PointLocale()), de(CommaLocale());
    const struct { const char* text; TNumberFormat point, comma; } cases[] = {
        {"1,5", nfNethedland, nfNethedland},
        {"12-", nfNethedland, nfNethedland},
        {"1,234", nfNormal, nfNethedland},        // thousands under a point locale
        {"0,123", nfNethedland, nfNethedland},    // always a decimal comma
        {"1,234.50", nfNormal, nfNethedland},     // grouped, not a decimal comma
        {"12,345", nfNormal, nfNethedland},
        {"12,345,678.9", nfNormal, nfNormal},
        {"1.234,5", nfNethedland, nfNethedland},
        {"1,2345", nfNethedland, nfNethedland},
        {"1,", nfNormal, nfNormal},               // nothing after the comma
        {"Yes", nfBoolean, nfBoolean},
        {" n ", nfBoolean, nfBoolean},
        {"\xE6\x98\xAF", nfBoolean, nfBoolean},   // 是
        {"FF", nfHex, nfHex},
        {"1E5", nfNormal, nfNormal},              // exponent form, not hexadecimal
        {"1E16", nfNormal, nfNormal},
        {"ff", nfNormal, nfNormal},
        {"$1,234.50", nfDollar, nfDollar},        // before the decimal-comma test
        {" US$12.50", nfDollar, nfDollar},
        {"NumberInt(7)", nfNumberInt, nfNumberInt},
        {"NumberLong(42)", nfNumberLong, nfNumberLong},
        {"numberlong(42)", nfNormal, nfNormal},
        {"12.5", nfNormal, nfNormal},
        {"2.5E-3", nfNormal, nfNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(us.GetNumberFormat(c.text), c.point);
        EXPECT_EQ(de.GetNumberFormat(c.text), c.comma);
    }
    EXPECT_STREQ(NumberFormatName(nfNethedland), "nfNethedland");
    EXPECT_STREQ(NumberFormatName(nfNormal), "nfNormal");
}

TEST(NumberFormatParser, RewritersOfEachClass) {
    EXPECT_EQ(TNumberFormatParser::ParseNethedland("12-"), "-12");
    EXPECT_EQ(TNumberFormatParser::ParseNethedland("1.234,5"), "1234.5");
    EXPECT_EQ(TNumberFormatParser::ParseBoolean("Yes"), "1");
    EXPECT_EQ(TNumberFormatParser::ParseBoolean("\xE6\x98\xAF"), "1");
    EXPECT_EQ(TNumberFormatParser::ParseBoolean("no"), "0");
    EXPECT_EQ(TNumberFormatParser::ParseBoolean("n"), "0");
    EXPECT_EQ(TNumberFormatParser::ParseBoolean("\xE5\x90\xA6"), "0");  // 否
    EXPECT_EQ(TNumberFormatParser::ParseHex("FF"), "255");
    EXPECT_EQ(TNumberFormatParser::ParseHex("38D7EA4C68000"), "1E15");  // 16 decimal digits → exponent
    EXPECT_EQ(TNumberFormatParser::ParseHex("38D7EA4C67FFF"), "999999999999999");
    EXPECT_EQ(TNumberFormatParser::ParseHex("FFFFFFFFFFFFFFFF"), "1.84467440737096E19");
    EXPECT_THROW(TNumberFormatParser::ParseHex("XYZ"), EConvertError);
    EXPECT_THROW(TNumberFormatParser::ParseHex("1FFFFFFFFFFFFFFFF"), EConvertError);  // beyond 64 bits
    EXPECT_EQ(TNumberFormatParser::ParseDollar("$12.50"), "12.50");
    EXPECT_EQ(TNumberFormatParser::ParseDollar("US$12,345"), "12345");
    EXPECT_EQ(TNumberFormatParser::ParseNumberLong("NumberLong(42)"), "42");
    EXPECT_EQ(TNumberFormatParser::ParseNumberInt("NumberInt(7))"), "7)");
}

TEST(NumberFormatParser, NormalizesForSqlAndDatabase) {
    const TNumberFormatParser us(PointLocale()), de(CommaLocale());
    const struct { const char* text; const char* sql; const char* dbPoint; const char* dbComma; } cases[] = {
        {"12-", "-12", "-12", "-12"},
        {"1.234,5", "1234.5", "1234.5", "1234,5"},
        {"1,5", "1.5", "1.5", "1,5"},
        {"1,234.50", "1234.50", "1234.50", nullptr},  // grouped under a point locale only
        {"12,345", "12345", "12345", "12,345"},       // a comma locale reads 12,345 as a decimal
        {"1.234", "1.234", "1.234", "1234"},          // and groups with points
        {"1.234.567", nullptr, nullptr, "1234567"},
        {"0.123", "0.123", "0.123", "0,123"},
        {"$1,234.50", "1234.50", "1234.50", "1234,50"},
        {"US$12,345", "12345", "12345", "12345"},
        {"$12.50", "12.50", "12.50", "12,50"},
        {"FF", "255", "255", "255"},
        {"1E16", "1E16", "1E16", "1E16"},
        {"2.5E-3", "2.5E-3", "2.5E-3", "2,5E-3"},
        {"Yes", "1", "1", "1"},
        {"NumberLong(42)", "42", "42", "42"},
        {"NumberInt(\"7\")", "7", "7", "7"},
        {"'12.5'", "12.5", "12.5", "12,5"},
        {"\"3\"", "3", "3", "3"},
        {" -7 ", "-7", "-7", "-7"},
        {"1.5-", "-1.5", "-1.5", "-1,5"},
        {"1,234.50-", "-1234.50", "-1234.50", nullptr},
        {"abc", nullptr, nullptr, nullptr},
        {"$abc", nullptr, nullptr, nullptr},
        {"1,234,56", nullptr, nullptr, nullptr},
        {"NumberInt(x)", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    auto check = [](const TNumberFormatParser& p, const char* text, const char* target, const char* expected) {
        SCOPED_TRACE(testing::Message() << text << " → " << target << " (" << p.DecimalSeparator() << ")");
        const TNumberFormat f = p.GetNumberFormat(text);
        if (expected) EXPECT_EQ(p.Normalize(text, f, target), expected);
        else EXPECT_THROW(p.Normalize(text, f, target), EConvertError);
    };
    for (const auto& c : cases) {
        check(us, c.text, "SQL", c.sql);
        check(us, c.text, "DB", c.dbPoint);
        check(de, c.text, "DB", c.dbComma);
    }
    EXPECT_EQ(de.Normalize("1,234", nfUndefined, "SQL"), "1.234");
    EXPECT_EQ(us.Normalize("1,234", nfUndefined, "SQL"), "1234");
}

TEST(NumberFormatParser, ColumnClassNeverRescalesAValueThatDoesNotFitIt) {
    const TNumberFormatParser us(PointLocale());
    const struct { TNumberFormat column; const char* text; const char* sql; } cases[] = {
        {nfNethedland, "1,5", "1.5"},
        {nfNethedland, "1,234", "1.234"},         // fits the decimal-comma column
        {nfNethedland, "3.5", "3.5"},             // does not fit: read on its own (not 35)
        {nfNethedland, "1,234.50", "1234.50"},
        {nfNethedland, "7", "7"},
        {nfNormal, "1,5", "1.5"},                 // not 15
        {nfNormal, "12-", "-12"},
        {nfNormal, "FF", "255"},
        {nfHex, "12", "18"},                      // digits alone within a hexadecimal column
        {nfHex, "1E5", "1E5"},                    // exponent form stays decimal
        {nfHex, "1.5", "1.5"},
        {nfBoolean, "1", "1"},                    // not "0"
        {nfBoolean, "2", "2"},
        {nfDollar, "12.50", "12.50"},
        {nfNumberInt, "42", "42"},
        {nfNormal, "$5", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(us.NormalizeForSql(c.text, c.column), c.sql) << NumberFormatName(c.column) << " " << c.text;
    EXPECT_THROW(us.NormalizeForSql("x1", nfNethedland), EConvertError);
    EXPECT_THROW(us.NormalizeForDB("--5", nfNormal), EConvertError);
}

TEST(NumberFormatParser, ReadsAmountsAsMoneyFormatsShowThem) {
    const TNumberFormatParser us(PointLocale()), de(CommaLocale());
    const struct { const TNumberFormatParser& parser; TNumberFormat column; const char* text; const char* sql; } cases[] = {
        {us, nfDollar, "-$45.10", "-45.10"},          // the minus before the sign
        {us, nfDollar, "$-45.10", "-45.10"},
        {us, nfUndefined, "19.99 €", "19.99"},        // a sign after the amount
        {us, nfNormal, "-1,234.50 €", "-1234.50"},
        {us, nfNormal, "£1,234,567.50", "1234567.50"},
        {us, nfNormal, "  19.99 kr ", "19.99"},       // an accounting format's padding
        {us, nfNormal, "- 45.10 kr", "-45.10"},
        {us, nfNormal, "US$ 7", "7"},
        {us, nfNormal, "CHF 1,000.00", "1000.00"},
        {de, nfNethedland, "1.234,50 €", "1234.50"},  // the locale's grouping and decimal comma
        {de, nfNormal, "-12,5 zł", "-12.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parser.NormalizeForSql(c.text, c.column), c.sql) << c.text;
    // A mark alone, two signs, or words that are no currency stay errors.
    for (const char* text : {"€", "-$-5", "12 apples", "$ x", "kr"})
        EXPECT_THROW(us.NormalizeForSql(text, nfNormal), EConvertError) << text;
}

TEST(NumberFormatParser, ReadsPercentagesAsPercentFormatsShowThem) {
    const TNumberFormatParser us(PointLocale()), de(CommaLocale());
    const struct { const TNumberFormatParser& parser; const char* text; const char* sql; } cases[] = {
        {us, "1999.00%", "19.9900"}, {us, "5%", "0.05"},        {us, "0.5%", "0.005"},
        {us, "-12.5 %", "-0.125"},   {us, "1,234%", "12.34"},   {us, "100%", "1.00"},
        {de, "12,5%", "0.125"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parser.NormalizeForSql(c.text, nfNormal), c.sql) << c.text;
    for (const char* text : {"%", "x%", "5%%", "2.5E-3%"})
        EXPECT_THROW(us.NormalizeForSql(text, nfNormal), EConvertError) << text;
}

TEST(NumberFormatParser, PlainAndPointGroupedSpellingsAreReadExactly) {
    const struct { const char* text; bool plain; } plain[] = {
        {"12", true},     {"-1.5", true},   {"+.5", true},   {"5.", true},     {"2.5E-3", true},
        {"1.e5", true},   {"7\n", true},    {".", false},    {"+", false},     {"", false},
        {".e5", false},   {"1e", false},    {"1e+", false},  {"1.2.3", false}, {"7\n\n", false},
        {" 7", false},    {"1,5", false},   {"١٢", false},
    };
    for (const auto& c : plain) EXPECT_EQ(TNumberFormatParser::IsPlainNumber(c.text), c.plain) << c.text;

    const TNumberFormatParser us(PointLocale());
    const struct { const char* text; const char* sql; } grouped[] = {
        {"1,234", "1234"},         {"12,345,678.50", "12345678.50"}, {"-999,000.", "-999000."},
        {"+1,000.5", "+1000.5"},
    };
    for (const auto& c : grouped) EXPECT_EQ(us.NormalizeForSql(c.text, nfNormal), c.sql) << c.text;
}
