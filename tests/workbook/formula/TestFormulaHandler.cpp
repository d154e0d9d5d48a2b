#include <gtest/gtest.h>

#include "FakeNames.h"
#include "PtgHex.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"
#include "UXLSPtgs.h"

TEST(FormulaHandler, BlankTextGivesZero) {
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, nullptr, TFormatSettings::UsEnglish());
    std::vector<uint8_t> ptgs{1, 2, 3};
    EXPECT_EQ(handler.EncodeFormula("", ptgs), 0);
    EXPECT_TRUE(ptgs.empty());
    EXPECT_EQ(handler.EncodeFormula("   ", ptgs), 0);
    EXPECT_EQ(handler.EncodeFormula("A1", ptgs), 7);
    EXPECT_EQ(errors.ErrorCount(), 0);
}

TEST(FormulaHandler, RelocatesReferences) {
    const struct {
        const char* text;
        int dc, dr;
        const char* moved;
    } cases[] = {
        {"A1", 1, 2, "B3"},
        {"$A1", 1, 2, "$A3"},
        {"A$1", 1, 2, "B$1"},
        {"A1", 0, -1, "#REF!"},
        {"A1:B2+$C$3", 2, 3, "C4:D5+$C$3"},
        {"A1:B2", -1, 0, "#REF!"},
        {"SUM(A:A)", 0, 1, "SUM(A:A)"},        // whole columns keep their rows
        {"SUM(A:A)", 1, 1, "SUM(B:B)"},
        {"SUM($A:$A)", 1, 1, "SUM($A:$A)"},
        {"1:2", 3, 1, "2:3"},                  // whole rows keep their columns
        {"Sheet2!A1", 1, 1, "Sheet2!B2"},      // references with a prefix move too
        {"Sheet2!A1:B2", 1, 1, "Sheet2!B2:C3"},
        {"Sheet1:Sheet2!A1", 0, 4, "Sheet1:Sheet2!A5"},
        {"[1]Data!A1", 2, 0, "[Book2.xlsx]Data!C1"},
        {"Sheet2!A1", -1, 0, "#REF!"},
        {"Sheet1:Sheet2!A1:B2", 0, -1, "#REF!"},
        {"[1]Data!A1+1", 0, -1, "#REF!+1"},
        {"'[Book2.xlsx]Other Sheet'!A1:B2*2", -1, 0, "#REF!*2"},
        {"XFD1048576", 1, 0, "#REF!"},
    };
    TFakeNames names;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, &names, TFormatSettings::UsEnglish());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> ptgs;
        ASSERT_GT(handler.EncodeFormula(c.text, ptgs), 0);
        const size_t size = ptgs.size();
        TXLSFormulaHandler::RelocateFormula(ptgs.data(), ptgs.size(), c.dc, c.dr);
        EXPECT_EQ(ptgs.size(), size);
        EXPECT_EQ(handler.DecodeFormula(nullptr, -1, 0, ptgs.data(), ptgs.size()), c.moved);
    }
}

TEST(FormulaHandler, RelocatesTokensOfXlsFiles) {
    // ptgRef: row 0, column field 5 with both relative bits, moved two columns on.
    std::vector<uint8_t> ref = {0xFF, 0x24, 0, 0, 0x05, 0xC0};
    TXLSFormulaHandler::RelocateFormula(ref.data(), ref.size(), 2, 1);
    EXPECT_EQ(PtgHex(ref), "FF 24010007C0");
    // ptgArea: first column absolute, last relative; each keeps its own bits.
    std::vector<uint8_t> area = {0x25, 0, 0, 1, 0, 0x01, 0x80, 0x02, 0xC0};
    TXLSFormulaHandler::RelocateFormula(area.data(), area.size(), 1, 1);
    EXPECT_EQ(PtgHex(area), "2501000200018003C0");
    // Off the sheet: the error forms, in the token's class.
    std::vector<uint8_t> off = {0x44, 0, 0, 0, 0xC0};
    TXLSFormulaHandler::RelocateFormula(off.data(), off.size(), -1, 0);
    EXPECT_EQ(off[0], 0x4A);
    // Extra data after the tokens is left alone.
    std::vector<uint8_t> extra = {0xFE, 2, 0, 0x24, 0, 0, 0, 0xC0, 0x24, 0x24};
    TXLSFormulaHandler::RelocateFormula(extra.data(), extra.size(), 1, 1);
    const std::vector<uint8_t> moved = {0xFE, 2, 0, 0x24, 1, 0, 1, 0xC0, 0x24, 0x24};
    EXPECT_EQ(extra, moved);
}

TEST(FormulaHandler, TokenWalkerChecksEveryToken) {
    const struct {
        std::vector<uint8_t> ptgs;
        const char* error;
    } cases[] = {
        {{0x00}, "Illegal ptgs"},
        {{0x90}, "Unknown ptgs 90"},
        {{0x84, 0, 0, 0}, "Formula tokens end inside a token 84"},
        {{0x8A, 3, 0, 'a', 0}, "Formula tokens end inside a token 8A"},
        {{0x17, 5, 0, 'a'}, "Formula tokens end inside a token 17"},
        {{0xFE, 9, 0, 0x16}, "Formula extra data is longer than the formula"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            TXLSIteratePtgs it(c.ptgs.data(), c.ptgs.size());
            while (it.Next()) {
            }
            ADD_FAILURE() << "no exception";
        } catch (const EXLSError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    // ptgAttr with a jump table, ptgStr of UTF-16 characters, ptgMemFunc with its length.
    const std::vector<uint8_t> ok = {0x19, 0x04, 2, 0, 1, 0, 2, 0, 9, 0, 0x17, 2, 1, 'a', 0, 'b', 0,
                                     0x29, 1, 0, 0x16};
    EXPECT_EQ(PtgHex(ok), "19040200010002000900 17020161006200 29010016");
}

TEST(FormulaHandler, RefAreaOfANamesTokens) {
    TFakeNames names;
    TXLSErrorManager errors;
    std::vector<uint8_t> ptgs;
    TXLSFormulaRefArea area;
    ASSERT_GT(EncodeFormulaText(errors, &names, "Sheet2!$A$1:$B$3", ptgs), 0);
    EXPECT_EQ(GetFormulaRefArea(ptgs.data(), ptgs.size(), area), 2);
    EXPECT_EQ(area.SheetIndex, 1);
    EXPECT_EQ(uint32_t(area.Row1), 0x80000000u);
    EXPECT_EQ(uint32_t(area.Row2), 0x80000002u);
    EXPECT_EQ(area.Col1, 0x8000);
    EXPECT_EQ(area.Col2, 0x8001);
    ASSERT_GT(EncodeFormulaText(errors, &names, "'My Sheet'!C4", ptgs), 0);
    EXPECT_EQ(GetFormulaRefArea(ptgs.data(), ptgs.size(), area), 1);
    EXPECT_EQ(area.SheetIndex, 2);
    EXPECT_EQ(area.Row1, 3);
    EXPECT_EQ(area.Col2, 2);
    for (const char* text : {"A1", "Sheet2!A1+1", "Sheet1:Sheet2!A1", "[1]Data!A1"}) {
        SCOPED_TRACE(text);
        ASSERT_GT(EncodeFormulaText(errors, &names, text, ptgs), 0);
        EXPECT_EQ(GetFormulaRefArea(ptgs.data(), ptgs.size(), area), 0);
    }
    const uint8_t xls[] = {0xFF, 0x3A, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetFormulaRefArea(xls, sizeof xls, area), 0);
}

TEST(FormulaHandler, UserFunctionEventIsKept) {
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, nullptr, TFormatSettings::UsEnglish());
    EXPECT_FALSE(handler.GetOnUserFunction());
    handler.SetOnUserFunction([](const std::string&, void*) {});
    EXPECT_TRUE(handler.GetOnUserFunction());
}
