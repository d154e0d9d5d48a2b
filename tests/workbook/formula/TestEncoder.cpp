#include <gtest/gtest.h>

#include "FakeNames.h"
#include "PtgHex.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"

namespace {

std::string Compile(const std::string& text, int sheet = -1) {
    TFakeNames names;
    TXLSErrorManager errors;
    std::vector<uint8_t> ptgs;
    const int n = EncodeFormulaText(errors, &names, text, ptgs, sheet);
    if (n == 0) return "0 E" + std::to_string(errors.LastError());
    EXPECT_EQ(size_t(n), ptgs.size());
    return PtgHex(ptgs);
}

}  // namespace

TEST(Encoder, TokensOfFormulas) {
    const struct {
        const char* text;
        const char* hex;
    } cases[] = {
        {"1+2*3", "8901000000 8902000000 8903000000 05 03"},
        {"2^3^2", "8902000000 8903000000 07 8902000000 07"},  // left to right
        {"-2^2", "8902000000 13 8902000000 07"},
        {"1=2<3", "8901000000 8902000000 8903000000 09 0B"},
        {"5%", "8905000000 14"},
        {"-5%", "8905000000 13 14"},
        {"(1+2)*3", "8901000000 8902000000 03 15 8903000000 05"},
        {"SUM(1,2,3)", "8901000000 8902000000 8903000000 82030400"},
        {"PI()", "811300"},
        {"ROW()", "82000800"},
        {"IF(A1,1,)", "84000000000000 8901000000 F1 82030100"},
        {"IF(,1)", "F1 8901000000 82020100"},
        {"MYFUNC(1)", "8901000000 F20106004D005900460055004E004300"},
        {"NoSuchName", "1C05"},
        {"(A1,B1)", "84000000000000 84000000000100 10 15"},
        {"{1,2;3,4}", "8901000000 8902000000 8903000000 8904000000 80020002000000"},
        {"{1,-1}", "8901000000 89FFFFFFFF 80020001000000"},
        {"{-1.5,\"a\";TRUE,#N/A}", "1F000000000000F8BF 8A01006100 1D01 1C07 80020002000000"},
        {"{}", "80000000000000"},
        {"2147483648", "1F000000000000E041"},
        {"1.5", "1F000000000000F83F"},
        {"2147483647", "89FFFFFF7F"},
        {"Sheet2!$A$1", "A200000080008001"},
        {"A:A", "8600000000FFFF0F0000000000"},
        {"1:1", "8600000000000000000000FF3F"},
        {"$B:$C", "8600000000FFFF0F0001800280"},
        {"[1]Data!A1", "A4000000000000000000"},
        {"'[Book2.xlsx]Other Sheet'!B1:C2", "A8000000000100000001000200000001"},
        {"A1:B2 C3:D4", "86000000000100000000000100 86020000000300000002000300 0F01"},
        {"'Bob''s'!A1", "A200000000000003"},
        {"Sheet1:Sheet2!A1", "A30000000000000001"},
        {"Sheet1!#REF!", "1C04"},
        {"LOG10(2)", "8902000000 811700"},
        {"_xlfn.STDEV.S(A1:A3)", "86000000000200000000000000 82013303"},
        {"_xlfn.NOSUCH(1)", "8901000000 F2010C005F0078006C0066006E002E004E004F005300550043004800"},
        {"Größe", "830300"},
        {"Sheet1!Rate", "830100"},
        {"TRUE()", "812200"},
        {"1 + 2", "8901000000 A001 8902000000 A001 03"},
        {"Table1[Unit Price]",
         "BD0000010086020000000900000002000200 BC000001000186020000000900000001000300"},
        {"Table1[[#Headers],[Qty '[pcs']]]",
         "BE030086010000000100000001000300 BD0000020086020000000900000003000300 "
         "BC000001000286020000000900000001000300"},
        {"Table1[[Item]:[Unit Price]]",
         "BD0000000086020000000900000001000100 BD0000010086020000000900000002000200 11 "
         "BC000001000186020000000900000001000300"},
        {"Table1[]", "BC000001000086020000000900000001000300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compile(c.text), c.hex);
    }
}

TEST(Encoder, SheetLocalNames) {
    EXPECT_EQ(Compile("Rate", 0), "830100");  // local to Sheet1 first
    EXPECT_EQ(Compile("Rate", 2), "830200");  // the global one elsewhere
    EXPECT_EQ(Compile("Rate"), "830200");
}

TEST(Encoder, TextThatDoesNotCompileGivesZero) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"Nope!A1", 4016},
        {"[9]Data!A1", 4012},
        {"[1]Nope!A1", 4016},
        {"(1,2)", 4018},
        {"{1,2;3}", 4022},
        {"{1;2,3}", 4022},
        {"Table9[Item]", 4024},
        {"Table1[Nope]", 4025},
        {"Table1[#Foo]", 4026},
        {"Table1[[#All],[#Data]]", 4026},
        {"Table1[[Item],[#Headers]]", 4030},
        {"[Item]", 4024},      // no table around the cell
        {"PI(1)", 4021},
        {"ROUND(1)", 4020},
        {"1+", 4015},
        {"=1", 4015},  // "=" is the comparison operator
        {"(1)(2)", 4006},
        {"1+?", 4006},
        {"SUM(1", 4007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compile(c.text), "0 E" + std::to_string(c.code));
    }
}

TEST(Encoder, CollectedErrorsStillGiveZero) {
    // With the error manager collecting, a reported error never yields a partial formula.
    TFakeNames names;
    TXLSErrorManager errors;
    errors.SetSaveToList(true);
    std::vector<uint8_t> ptgs;
    for (const char* text : {"1+?", "Nope!A1+1", "(1,2)", "1+2 3?"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EncodeFormulaText(errors, &names, text, ptgs), 0);
        EXPECT_TRUE(ptgs.empty());
    }
    EXPECT_GE(errors.Messages().size(), 4u);
}
