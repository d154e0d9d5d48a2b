// Base helpers and the error manager of the workbook library.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "UXLSErrorManager.h"
#include "UXLSUtils.h"

TEST(XLSUtils, CRC32IsTheComplementOfTheUsualOne) {
    EXPECT_EQ(CalcCRC32("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(~CalcCRC32("abc", 3), 0x352441C2u);
    EXPECT_EQ(CalcCRC32("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(~CalcCRC32("123456789", 9), 0xCBF43926u);  // the standard check value
}

TEST(XLSUtils, CharacterSearchCountsCodePoints) {
    const struct { char32_t ch; const char* text; int first, last; } cases[] = {
        {U']', "[1]A1", 3, 3},
        {U']', "", -1, -1},
        {U'x', "abc", -1, -1},
        {U'b', "ébcb", 2, 4},  // "é" is one character, two bytes
        {U'é', "aéé", 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CPos(c.ch, c.text), c.first);
        EXPECT_EQ(RCPos(c.ch, c.text), c.last);
    }
}

TEST(XLSUtils, SplitAtCharLeavesTheRest) {
    std::string t = "Sheet1!A1:B2";
    EXPECT_EQ(SplitAtChar(U'!', t), "Sheet1");
    EXPECT_EQ(t, "A1:B2");
    EXPECT_EQ(SplitAtChar(U'!', t), "A1:B2");
    EXPECT_EQ(t, "");
}

TEST(XLSUtils, SmallRoutines) {
    EXPECT_DOUBLE_EQ(EmuToCm(360000), 1.0);
    EXPECT_EQ(CmToEmu(2.5), 900000);
    EXPECT_TRUE(IsByteString(""));
    EXPECT_TRUE(IsByteString("caf\xC3\xA9 \xC3\xBF"));  // é and ÿ
    EXPECT_FALSE(IsByteString("\xC4\x80"));             // U+0100
    EXPECT_EQ(ClampInt(-5, 0, 10), 0);
    EXPECT_EQ(ClampInt(50, 0, 10), 10);
    EXPECT_EQ(ClampInt(7, 0, 10), 7);
    EXPECT_EQ(MakeIndent(3), "      ");
}

TEST(XLSUtils, ZipSignatureTestMovesBack) {
    const struct { std::string bytes; bool zip; } cases[] = {
        {std::string("PK\x03\x04rest", 8), true},
        {std::string("PK", 2), false},
        {std::string("\xD0\xCF\x11\xE0", 4), false},
        {std::string("PK\x03", 3), false},
    };
    for (const auto& c : cases) {
        std::istringstream s(c.bytes);
        EXPECT_EQ(IsZipStream(s), c.zip);
        EXPECT_EQ(s.tellg(), 0);
    }
    TPointerMemoryStream m(cases[0].bytes.data(), cases[0].bytes.size());
    EXPECT_TRUE(IsZipStream(m));
    char ch = 0;
    m.get(ch);
    EXPECT_EQ(ch, 'P');
}

TEST(XLSUtils, IndexListRenumbersAfterDelete) {
    TIndexObjectList list;
    std::vector<TIndexObject*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(new TIndexObject);
        list.Add(std::unique_ptr<TIndexObject>(items.back()));
    }
    list.Delete(3);
    ASSERT_EQ(list.Count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list.Get(i)->Index(), i);
    EXPECT_EQ(list.Get(3), items[4]);
    auto taken = list.Extract(0);
    EXPECT_EQ(list.Get(0)->Index(), 0);
    EXPECT_THROW(list.Get(8), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);

    TIntegerList ints;
    ints.Add(4);
    ints.Add(9);
    EXPECT_EQ(ints.GetItems(1), 9);
    EXPECT_EQ(ints.Pop(), 9);
    EXPECT_EQ(ints.Count(), 1u);
    EXPECT_THROW(ints.GetItems(5), EListError);
}

TEST(XLSErrorManager, ErrorWithoutHandlerRaises) {
    TXLSErrorManager m;
    try {
        m.Error("B", 3004);
        FAIL() << "no exception";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "E3004: Invalid cell reference \"B\"");
    }
    EXPECT_EQ(m.ErrorCount(), 1);
    EXPECT_EQ(m.LastError(), 3004);
}

TEST(XLSErrorManager, SaveToListKeepsTheMessage) {
    TXLSErrorManager m;
    m.SetSaveToList(true);
    EXPECT_NO_THROW(m.Error("B", 3004));
    ASSERT_EQ(m.Messages().size(), 1u);
    EXPECT_EQ(m.Messages()[0].first, "E3004: Invalid cell reference \"B\"");
    EXPECT_EQ(m.Messages()[0].second, 3004);
}

TEST(XLSErrorManager, HandlerAndFilter) {
    TXLSErrorManager m;
    int calls = 0;
    std::string seen;
    m.OnError = [&](TXLSErrorManager&, TXLSErrorLevel level, const std::string& text) {
        ++calls;
        seen = text;
        EXPECT_EQ(level, xelError);
    };
    EXPECT_NO_THROW(m.Error("x", 6004));
    EXPECT_EQ(seen, "E6004: x can not be performed on multiple selected areas");
    m.SetFilter(XLSLevelBit(xelError));
    EXPECT_THROW(m.Error("", 3005), EXLSError);  // filtered out: raised after all
    EXPECT_EQ(calls, 1);
    m.SetErrorsOff(true);
    EXPECT_NO_THROW(m.Error("", 4006));
    EXPECT_EQ(m.LastError(), 4006);
    EXPECT_EQ(m.ErrorCount(), 2);
}

TEST(XLSErrorManager, WarningsAreCountedNeverRaised) {
    TXLSErrorManager m;
    m.Warning("tag", 2001);
    EXPECT_EQ(m.WarningCount(), 0);  // XML warnings hidden by default
    m.Warning("", 6003);
    EXPECT_EQ(m.WarningCount(), 1);
    EXPECT_EQ(m.HintCount(), 1);
    EXPECT_EQ(m.ErrorCount(), 0);
    m.SetHideXMLWarnings(false);
    m.SetSaveToList(true);
    m.Warning("tag", 2001);
    EXPECT_EQ(m.Messages().back().first, "W2001: XML read error: \"tag\"");
    EXPECT_EQ(TXLSErrorManager::MessageText("", 9999), "9999: ");
    EXPECT_EQ(TXLSErrorManager::MessageText("100%s", 3001), "3001: Can not find Defined Name \"100%s\"");
}

// Every code the library reports with has its own message: a warning about a cell once printed
// the text of a defined name.
TEST(XLSErrorManager, EachWarningCodeHasItsOwnMessage) {
    const struct { int code; const char* text; const char* message; } cases[] = {
        {XLSWARN_NUMFMT_ID, "-1", "3010: Number format id -1 is out of range and was ignored"},
        {XLSWARN_KEPT_PART, "x.bin", "3011: Package part not kept: x.bin"},
        {XLSWARN_NAME_NOT_COMPILED, "N=1+", "3012: Defined name does not compile and is kept as text: N=1+"},
        {XLSWARN_STYLE_ID, "fill 9", "3020: Styles: fill 9"},
        {XLSWARN_CELL_VALUE, "Cell \"XFE5\"", "3021: Cells: Cell \"XFE5\""},
        {XLSWARN_PART_LEFT_OUT, "comments", "3022: Part left out: comments"},
    };
    std::set<int> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(codes.insert(c.code).second) << "code used twice";
        EXPECT_EQ(TXLSErrorManager::MessageText(c.text, c.code), c.message);
    }
}

// The warnings of a load: all counted, the first few kept in full, forgotten by the next load.
TEST(XLSErrorManager, LoadWarningsCountAllAndKeepTheFirstFew) {
    TXLSErrorManager m;
    m.BeginLoad();
    for (int i = 0; i < 8; ++i) m.Warning(std::to_string(i), XLSWARN_CELL_VALUE);
    m.Warning("hidden", XLSERR_XML_READ);
    EXPECT_EQ(m.LoadWarnings().Count, 8);
    ASSERT_EQ(m.LoadWarnings().First.size(), TXLSLoadWarnings::kKept);
    EXPECT_EQ(m.LoadWarnings().First[0], "W3021: Cells: 0");
    EXPECT_EQ(m.LoadWarnings().First.back(), "W3021: Cells: 4");
    m.BeginLoad();
    EXPECT_EQ(m.LoadWarnings().Count, 0);
    EXPECT_TRUE(m.LoadWarnings().First.empty());
    EXPECT_EQ(m.WarningCount(), 8);  // the manager's own counters are never reset
}
