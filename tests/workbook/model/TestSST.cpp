// The shared-string table.
#include <gtest/gtest.h>

#include "UXLSErrorManager.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {
// prefix followed by the number.
std::string Key(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}
}  // namespace

TEST(SharedStrings, AddStringFindsEqualPlainTexts) {
    TXc12DataSST sst(nullptr);
    EXPECT_EQ(sst.AddString("alpha"), 0);
    EXPECT_EQ(sst.AddString("beta"), 1);
    EXPECT_EQ(sst.AddString("alpha"), 0);
    EXPECT_EQ(sst.Count(), 2);
    EXPECT_EQ(sst.AddString(""), 2);  // the empty text gets an item the first time
    EXPECT_EQ(sst.AddString(""), 2);
    EXPECT_EQ(sst.Count(), 3);
    EXPECT_EQ(sst.GetItemText(2), "");
}

TEST(SharedStrings, TextsAreStoredAsGiven) {
    TXc12DataSST sst(nullptr);
    const char* texts[] = {
        "caf\xC3\xA9",                // Latin-1 letters
        "\xD0\x9C\xD0\xB8\xD1\x80",  // Cyrillic
        "a_x0041_b_x0042_",          // no escaping of _xHHHH_ sequences
        "\xF0\x9F\x98\x80 emoji",
        "line\nbreak\ttab",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const int i = sst.AddString(t);
        EXPECT_EQ(sst.GetItemText(i), t);
        EXPECT_EQ(sst.AddString(t), i);
    }
    EXPECT_EQ(sst.AppendCompressed(std::string("caf\xE9", 4)), 5);
    EXPECT_EQ(sst.GetItemText(5), "caf\xC3\xA9");
    EXPECT_EQ(sst.AppendUncompressed(u"\u041C\u0438\u0440"), 6);
    EXPECT_EQ(sst.GetItemText(6), texts[1]);
}

TEST(SharedStrings, LongStringsAreKeptWhole) {
    TXc12DataSST sst(nullptr);
    std::string big;
    for (int i = 0; i < 70000; ++i) big += char('a' + i % 26);
    big += "\xC3\xA9";
    const std::string huge(3 << 20, 'x');  // larger than one storage chunk
    const int a = sst.AppendString(big);
    const int b = sst.AddString(huge);
    sst.AppendString("after");
    EXPECT_EQ(sst.GetItemText(a), big);
    EXPECT_EQ(sst.GetItemText(b), huge);
    EXPECT_EQ(sst.AddString(big), a);
    EXPECT_EQ(sst.GetItemText(2), "after");
}

TEST(SharedStrings, HighestIndexWinsAfterLoad) {
    TXc12DataSST sst(nullptr);
    for (int i = 0; i < 10; ++i) sst.AppendString(i == 3 || i == 7 ? "same" : Key("s", i));
    EXPECT_EQ(sst.AddString("same"), 7);
    EXPECT_EQ(sst.Count(), 10);
    // Strings appended after a lookup are found by the next one.
    sst.AppendString("late");
    EXPECT_EQ(sst.AddString("late"), 10);
    sst.RebuildHash();
    EXPECT_EQ(sst.AddString("same"), 7);
    EXPECT_EQ(sst.Count(), 11);
}

TEST(SharedStrings, FormattedStringsAreNeverFound) {
    TXc12DataStyleSheet ss;
    TXc12DataSST sst(&ss);
    TXc12Font probe(nullptr);
    probe.SetName("Arial");
    TXc12Font* arial = ss.XFEditor().AddRefFont(probe);
    const int rich = sst.AppendFormatted("bold", {{0, arial}});
    EXPECT_EQ(sst.AddString("bold"), rich + 1);
    ASSERT_NE(sst.FontRuns(rich), nullptr);
    EXPECT_EQ(sst.FontRuns(rich)->at(0).Font, arial);
    EXPECT_EQ(sst.FontRuns(rich + 1), nullptr);
    sst.Clear();  // releases the run font, which is then deleted
    EXPECT_EQ(sst.Count(), 0);
    EXPECT_EQ(ss.Fonts().Count(), 1);
}

TEST(SharedStrings, IndexesAreChecked) {
    TXc12DataSST sst(nullptr);
    sst.AppendString("x");
    sst.AddRef(0);
    sst.AddRef(0);
    EXPECT_EQ(sst.RefCount(0), 2);
    EXPECT_THROW(sst.AddRef(1), EXLSError);
    EXPECT_THROW(sst.AddRef(-1), EXLSError);
    try {
        sst.GetItemText(1);
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "Index out of range");
    }
}

TEST(SharedStrings, ManyStringsStayFindable) {
    TXc12DataSST sst(nullptr);
    for (int i = 0; i < 70000; ++i) EXPECT_EQ(sst.AddString(Key("k", i)), i);
    for (int i = 0; i < 70000; i += 997) EXPECT_EQ(sst.AddString(Key("k", i)), i);
    EXPECT_EQ(sst.Count(), 70000);
    sst.Clear();
    EXPECT_EQ(sst.AddString("k5"), 0);
}
