#include <gtest/gtest.h>

#include "UDBFDateFormatParser.h"
#include "UException.h"

namespace {

std::unique_ptr<TDBFDateFormatParser> MakeParser() {
    return TDateFormatParser::Create<TDBFDateFormatParser>(TFormatSettings::UsEnglish());
}

struct RewriteCase {
    const char* value;
    const char* mask;
    const char* expected;
};

TEST(DBFDateFormatParser, RegistersItsMasks) {
    auto parser = MakeParser();
    ASSERT_EQ(parser->SupportedMasks().size(), 27u);
    EXPECT_EQ(parser->SupportedMasks().front(), "yyyy.mm.dd");
    EXPECT_EQ(parser->SupportedMasks().back(), "dy mon dd hh24:mi:ss TZR yyyy");
}

TEST(DBFDateFormatParser, RewritesValuesOfItsMasks) {
    const RewriteCase cases[] = {
        {"20210305", "yyyymmdd", "2021-03-05"},
        {"2021035", "yyyymmdd", "2021035"},
        {"202103", "yyyymm", "2021-03-01"},
        {"05/03/21", "dd/mm/yy", "21-03-05"},
        {"05.03.21", "dd.mm.yy", "21-03-05"},
        {"05.03.2021", "dd.mm.yyyy", "05-03-2021"},
        {"2021.03.05", "yyyy.mm.dd", "2021-03-05"},
        {"210305", "yymmdd", "21-03-05"},
        {"2021-03-05T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", "2021-03-05 10:20:30"},
        {"20210305102030", "yyyymmddhh24miss", "2021-03-05 10:20:30"},
        {"05.03.2021 10:20:30", "dd.mm.yyyy hh24:mi:ss", "2021-03-05 10:20:30"},
        {"20210305 10:20:30", "yyyymmdd hh24:mi:ss", "2021-03-05 10:20:30"},
        {"2021_03_05_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2021-03-05 10:20:30"},
        {"05.03.2021.", "dd.mm.yyyy.", "2021-03-05"},
        {"2021:03:05", "yyyy:mm:dd", "2021-03-05"},
        {"2021:03:05 10:20:30", "yyyy:mm:dd hh24:mi:ss", "2021-03-05 10:20:30"},
    };
    auto parser = MakeParser();
    for (const auto& c : cases)
        EXPECT_EQ(parser->ConvertValue(c.value, c.mask), c.expected) << c.value << " / " << c.mask;
}

TEST(DBFDateFormatParser, TranslatesMasksToItsNotation) {
    auto parser = MakeParser();
    EXPECT_EQ(parser->TranslateMask("yyyy-mm-dd hh24:mi:ss.ff"), "yyyy-mm-dd hh:mi:ss.nn");
    EXPECT_EQ(parser->TranslateMask("yyyy-mm-dd"), "yyyy-mm-dd");
}

TEST(DBFDateFormatParser, HandsOverCanonicalTextByFieldType) {
    auto parser = MakeParser();
    EXPECT_EQ(parser->ConvertForField("20210305", "yyyymmdd", ftDate), "2021-03-05");
    EXPECT_EQ(parser->ConvertForField("2021-03-05 10:20:30", "auto detect", ftDateTime), "2021-03-05 10:20:30");
    EXPECT_EQ(parser->ConvertForField("2021-03-05", "detect per record", ftDateTime), "2021-03-05 00:00:00");
    EXPECT_EQ(parser->ConvertForField("", "yyyymmdd", ftDate), "");
}

TEST(DBFDateFormatParser, UnparseableDateFailsItsRow) {
    auto parser = MakeParser();
    EXPECT_THROW(parser->ConvertForField("not a date", "yyyy-mm-dd", ftDate), EConvertError);
    EXPECT_THROW(parser->ConvertForField("2021-13-45", "auto detect", ftDate), EConvertError);
}

}  // namespace
