// The shared-string table.
#include <gtest/gtest.h>

#include <thread>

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

// Freezing keeps every index and text; a second table shares the frozen strings and appends
// its own after them; lookups find the highest equal index across both.
TEST(SharedStrings, FrozenStringsAreSharedByASecondTable) {
    TXc12DataSST first(nullptr);
    for (int i = 0; i < 3000; ++i) first.AppendString(i == 5 || i == 2000 ? "same" : Key("s", i));
    first.AddRef(7);
    first.Freeze();
    ASSERT_NE(first.Loaded(), nullptr);
    EXPECT_EQ(first.Count(), 3000);
    EXPECT_EQ(first.GetItemText(2999), "s2999");
    EXPECT_EQ(first.RefCount(7), 1);
    EXPECT_EQ(first.AddString("same"), 2000);
    EXPECT_EQ(first.AddString("new"), 3000);  // appended after the frozen strings
    EXPECT_EQ(first.AppendString("same"), 3001);
    EXPECT_EQ(first.AddString("same"), 3001);  // an own item above the frozen ones wins

    TXc12DataSST second(nullptr);
    second.Share(first.Loaded());
    EXPECT_EQ(second.Count(), 3000);
    EXPECT_EQ(second.GetItemText(5), "same");
    EXPECT_EQ(second.RefCount(7), 0);  // uses are each table's own
    EXPECT_EQ(second.AddString("s17"), 17);
    EXPECT_EQ(second.AddString("other"), 3000);
    EXPECT_EQ(first.GetItemText(3000), "new");
    EXPECT_EQ(second.GetItemText(3000), "other");
    EXPECT_THROW(second.GetItemText(3001), EXLSError);
    EXPECT_THROW(second.Share(first.Loaded()), EXLSError);  // only an empty table shares

    // The frozen strings outlive the table that froze them.
    first.Clear();
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.GetItemText(2999), "s2999");
}

// Formatted strings belong to their style sheet's fonts: the table that froze them releases
// the fonts on Clear, and no other table may share them.
TEST(SharedStrings, FrozenFormattedStringsStayWithTheirStyleSheet) {
    TXc12DataStyleSheet ss;
    TXc12DataSST sst(&ss);
    TXc12Font probe(nullptr);
    probe.SetName("Arial");
    TXc12Font* arial = ss.XFEditor().AddRefFont(probe);
    sst.AppendFormatted("bold", {{0, arial}});
    sst.Freeze();
    ASSERT_NE(sst.FontRuns(0), nullptr);
    EXPECT_EQ(sst.FontRuns(0)->at(0).Font, arial);
    TXc12DataSST other(nullptr);
    EXPECT_THROW(other.Share(sst.Loaded()), EXLSError);
    sst.Clear();
    EXPECT_EQ(ss.Fonts().Count(), 1);
}

// Two tables over one frozen part look texts up at once, each on its own thread; the first
// lookup of either makes the part's hash.
TEST(SharedStrings, TablesSharingStringsLookUpOnTwoThreads) {
    TXc12DataSST first(nullptr);
    for (int i = 0; i < 50000; ++i) first.AppendString(Key("k", i));
    first.Freeze();
    TXc12DataSST second(nullptr);
    second.Share(first.Loaded());
    const auto lookUps = [](TXc12DataSST* sst, int* wrong) {
        for (int i = 0; i < 50000; i += 7) *wrong += sst->AddString(Key("k", i)) != i;
    };
    int wrong[2] = {0, 0};
    std::thread other(lookUps, &second, &wrong[1]);
    lookUps(&first, &wrong[0]);
    other.join();
    EXPECT_EQ(wrong[0] + wrong[1], 0);
    EXPECT_EQ(first.Count(), 50000);
    EXPECT_EQ(second.Count(), 50000);
}
