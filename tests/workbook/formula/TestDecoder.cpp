#include <gtest/gtest.h>

#include "FakeNames.h"
#include "PtgHex.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"

namespace {

struct TRoundTrip {
    TFakeNames names;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler{errors, &names, TFormatSettings::UsEnglish()};

    std::vector<uint8_t> Encode(const std::string& text, int sheet = -1) {
        std::vector<uint8_t> ptgs;
        handler.EncodeFormula(text, ptgs, sheet);
        return ptgs;
    }
    std::string Decode(const std::vector<uint8_t>& ptgs, int sheet = -1, int nameFlag = 0) {
        return handler.DecodeFormula(nullptr, sheet, nameFlag, ptgs.data(), ptgs.size());
    }
};

std::string DecodeWith(const TFormatSettings& fs, const std::string& text) {
    TFakeNames names;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, &names, fs);
    std::vector<uint8_t> ptgs;
    EXPECT_GT(handler.EncodeFormula(text, ptgs), 0) << text;
    return handler.DecodeFormula(nullptr, -1, 0, ptgs.data(), ptgs.size());
}

std::string DecodeBytes(const std::vector<uint8_t>& ptgs) {
    TFakeNames names;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, &names, TFormatSettings::UsEnglish());
    try {
        return handler.DecodeFormula(nullptr, -1, 0, ptgs.data(), ptgs.size());
    } catch (const EXLSError& e) {
        return "error: " + e.Message();
    }
}

}  // namespace

// Formulas in the form the decoder writes: decoding their tokens gives the text back.
TEST(Decoder, TextInDecodedFormComesBack) {
    const char* const cases[] = {
        "1+2*3", "(1+2)*3", "-2^2", "2^3^2", "1=2<3", "-5%", "SUM(1,2,3)", "PI()", "ROW()", "IF(A1,1,)",
        "IF(,1)", "MYFUNC(1)", "_xlfn.NOSUCH(1,\"x\")", "#NAME?", "(A1,B1)", "{1,2;3,4}", "{1,-1;-2.5,\"a\"}",
        "{}", "2147483648", "1.5", "1E20", "Sheet2!$A$1", "'My Sheet'!$A$1", "'Bob''s'!A1", "'2019'!A1",
        "'Лист'!B2", "Sheet1:Sheet2!A1:B2", "'Sheet1:My Sheet'!C3", "A:A", "$B:C", "1:1", "$2:3",
        "Sheet1!$1:$1", "A1:B2 C3:D4", "\"a\"\"b\"", "\"\"", "#N/A", "TRUE", "FALSE", "TRUE()",
        "1 + 2", " 1+ (2)", "SUM( A1)", "Price", "Größe", "Sheet1!Rate", "Table1[Unit Price]", "Table1[#All]",
        "Table1[[#Headers],[Qty '[pcs']]]", "Table1[[Item]:[Unit Price]]", "Table1[[#Data],[#Totals]]",
        "Table1[]", "INDEX(A1:B2,1,1):B3", "A1:B2:C3", "-A1%", "\"x\"&A1&\"y\"", "1<>2", "1<=2", "1>=2",
        "VLOOKUP(A1,Sheet2!$A:$B,2,FALSE)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TRoundTrip rt;
        const std::vector<uint8_t> ptgs = rt.Encode(text);
        ASSERT_FALSE(ptgs.empty());
        EXPECT_EQ(rt.Decode(ptgs), text);
    }
}

// Any formula: its decoded text compiles back to the same tokens.
TEST(Decoder, DecodedTextCompilesToTheSameTokens) {
    const char* const cases[] = {
        "A1:A1048576", "A1:XFD1", "$B$1:$C$1048576", "$1:$3", "10:12", "Sheet1!A:A", "Sheet2!1:1", "  A1 + B1 ", "SUM( A1 , B1 )",
        "( A1 )", "{ 1 , 2 ; 3 , 4 }", "{+1,-2}", "Sheet1!#REF!", "[1]Data!A1", "'[Book2.xlsx]Other Sheet'!B1:C2",
        "'[1]Data:Other Sheet'!A1", "LOG10(2)", "_xlfn.STDEV.S(A1:A3)", "_xlws.SORT(A1:A3)", "sum(a1:b2)",
        "Table1[@Item]", "Table1[@]", "Table1[@[Qty '[pcs']]]", "Table1[ [#This Row] , [Item] ]", "1.5E-7", "0.1+0.2", "123456789012345678",
        "Rate", "[0]!Price", "IF(A1>0,\"pos\",IF(A1<0,\"neg\",\"zero\"))", "A1 B1 C1", "(A1:B2,C3) D4",
        "-(-1)", "+A1", "1%%", "SUM((A1,B1),C1)", "'Bob''s'!A1:B2", "Sheet1!A1:Sheet2!B2",
        "'My Sheet'!A1 'My Sheet'!B1", "SUM(A1:A3 )", "1.", "IFERROR(#REF!,1)", "A1:INDEX(B:B,3)",
        "-{1,2}", "\"\"\"\"", "SUM(Sheet1!1:3)", "#REF!A1+1", "a1*$b$2", "Price%",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TRoundTrip rt;
        const std::vector<uint8_t> ptgs = rt.Encode(text);
        ASSERT_FALSE(ptgs.empty());
        const std::string decoded = rt.Decode(ptgs);
        SCOPED_TRACE(decoded);
        EXPECT_EQ(PtgHex(rt.Encode(decoded)), PtgHex(ptgs));
    }
}

TEST(Decoder, NameFlagWritesTheLinkNumber) {
    TRoundTrip rt;
    const std::vector<uint8_t> ptgs = rt.Encode("'[Book2.xlsx]Other Sheet'!B1");
    EXPECT_EQ(rt.Decode(ptgs, -1, 1), "'[1]Other Sheet'!B1");
    EXPECT_EQ(rt.Decode(ptgs, -1, 0), "'[Book2.xlsx]Other Sheet'!B1");
    EXPECT_EQ(rt.Decode(rt.Encode("[1]Data!A1"), -1, 0), "[Book2.xlsx]Data!A1");
}

TEST(Decoder, LocalNamesOfTheFormulasSheetHaveNoPrefix) {
    TRoundTrip rt;
    EXPECT_EQ(rt.Decode(rt.Encode("Rate", 0), 0), "Rate");
    EXPECT_EQ(rt.Decode(rt.Encode("Sheet2!Local"), 1), "Local");
    EXPECT_EQ(rt.Decode(rt.Encode("Sheet2!Local"), 0), "Sheet2!Local");
}

TEST(Decoder, SeparatorsFollowTheSettings) {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.DecimalSeparator = ',';
    fs.ListSeparator = ';';
    EXPECT_EQ(DecodeWith(fs, "SUM(1,2,3)"), "SUM(1;2;3)");
    EXPECT_EQ(DecodeWith(fs, "(A1,B1)"), "(A1;B1)");
    EXPECT_EQ(DecodeWith(fs, "{1,2;3,4}"), "{1\\2;3\\4}");
    EXPECT_EQ(DecodeWith(fs, "1.5"), "1,5");
    EXPECT_EQ(DecodeWith(TFormatSettings::UsEnglish(), "{1,2;3,4}"), "{1,2;3,4}");
}

TEST(Decoder, MalformedTokens) {
    const struct {
        std::vector<uint8_t> ptgs;
        const char* text;
    } cases[] = {
        {{0x03}, "error: Empty decode stack"},
        {{0x89, 1, 0, 0, 0, 0x15, 0x15, 0x03}, "error: Empty decode stack"},
        {{0x90}, "error: Unknown Ptg \"90\""},
        {{0x00}, "error: Illegal ptgs 00"},
        {{0x84, 0, 0}, "error: Formula tokens end inside a token 84 at byte 0"},
        {{0x8A, 5, 0, 'a', 0}, "error: Formula tokens end inside a token 8A at byte 0"},
        {{0x81, 53, 0}, "error: Unknown function id \"53\""},
        {{0x80, 2, 0, 1, 0, 0, 0}, "error: Empty decode stack"},
        {{0xA0, 3}, "???"},
        {{0x83, 0xFF, 0xFF}, "#NAME?"},
        {{0x87, 0, 0, 0, 0, 0, 0}, "#REF!"},
        {{0xB8, 0, 0, 0, 0, 0, 0}, "error: Decode formula with ACells = Nil"},
        {{0xB9, 0, 0, 0, 0, 0, 0}, "error: Decode formula with ACells = Nil"},
        {{0xFF, 0x1E, 1, 0}, "1"},  // BIFF tokens behind their marker
        {{0xBA, 0x04, 1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0}, "TABLE(B3,D5)"},
        {{0xBA, 0x00, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "TABLE(,B3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeBytes(c.ptgs), c.text);
    }
}

TEST(Decoder, StackGrowsPastTwoHundredFiftySixTexts) {
    std::string text = "{";
    for (int i = 0; i < 600; ++i) text += (i ? "," : "") + std::to_string(i);
    text += "}";
    TRoundTrip rt;
    const std::vector<uint8_t> ptgs = rt.Encode(text);
    ASSERT_FALSE(ptgs.empty());
    EXPECT_EQ(rt.Decode(ptgs), text);
}
