#include <gtest/gtest.h>

#include <string>

#include "UXLSReadStrings.h"

namespace {

std::string Sst(const std::string& items) {
    return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
}

}  // namespace

TEST(ReadStrings, DecodesEscapes) {
    const struct { const char* in; const char* out; } cases[] = {
        {"plain", "plain"},
        {"A_x000D_B", "A\rB"},
        {"A\r\nB\rC", "A\nB\nC"},               // line ends as an XML processor gives them
        {"A_x000D_\r\nB", "A\r\nB"},             // an escaped CR stays
        {"_x005F_x000D_", "_x000D_"},          // an escaped underscore keeps the rest literal
        {"_x00e9_t_x00C9_", "\xC3\xA9t\xC3\x89"},  // either case of hex digits
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"_xD83D_x", "\xEF\xBF\xBDx"},          // a lone surrogate
        {"_x12_ _xZZZZ_ _x1234", "_x12_ _xZZZZ_ _x1234"},  // not escapes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XLSXDecoded(c.in), c.out);
    }
}

TEST(ReadStrings, ItemsKeepTheFileOrderAndRichTextGetsFonts) {
    TXc12DataStyleSheet ss;
    TXc12DataSST sst(&ss);
    TXLSReadStrings reader(sst, ss);
    const int fontsBefore = ss.Fonts().Count();
    reader.ReadSharedStringsBytes(Sst(
        "<si><t>first</t></si>"
        "<si/>"
        "<si><r><t xml:space=\"preserve\">Hello </t></r><r><rPr><b/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>"
        "<t>world</t></r></si>"
        "<si><r><rPr><i/><rFont val=\"Nowhere\"/></rPr><t>a</t></r><r><rPr><b/><rFont val=\"Nowhere\"/></rPr>"
        "<t>b_x000A_</t></r></si>"
        "<si><t>lead</t><r><rPr><b/></rPr><t>run</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"));
    ASSERT_EQ(sst.Count(), 5);
    EXPECT_EQ(sst.GetItemText(0), "first");
    EXPECT_EQ(sst.GetItemText(1), "");
    EXPECT_EQ(sst.GetItemText(2), "Hello world");
    const TXc12DynFontRunArray* runs = sst.FontRuns(2);
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ((*runs)[0].Index, 6);
    EXPECT_TRUE((*runs)[0].Font->GetStyle() & FontStyleBit(xfsBold));
    // Fonts the style sheet did not have are added, not a failed load.
    EXPECT_EQ(sst.GetItemText(3), "ab\n");
    runs = sst.FontRuns(3);
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].Index, 0);
    EXPECT_EQ((*runs)[1].Index, 1);
    EXPECT_EQ((*runs)[0].Font->GetName(), "Nowhere");
    EXPECT_GT(ss.Fonts().Count(), fontsBefore);
    // A plain text before runs is kept in front of them.
    EXPECT_EQ(sst.GetItemText(4), "leadrun");
    EXPECT_EQ((*sst.FontRuns(4))[0].Index, 4);
}

TEST(ReadStrings, UnicodeRunsCountUtf16Units) {
    TXc12DataStyleSheet ss;
    TXc12DataSST sst(&ss);
    TXLSReadStrings(sst, ss).ReadSharedStringsBytes(
        Sst("<si><r><t>\xF0\x9F\x98\x80\xC3\xA9</t></r><r><rPr><b/></rPr><t>z</t></r></si>"));
    ASSERT_NE(sst.FontRuns(0), nullptr);
    EXPECT_EQ((*sst.FontRuns(0))[0].Index, 3);  // two units for the emoji, one for e-acute
}
