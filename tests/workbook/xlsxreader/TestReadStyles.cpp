/*
 * Runs styleSheet parts through TXLSReadStyles into a fresh TXc12DataStyleSheet and checks the
 * lists it fills, the font, fill, border and number-format links of each cell format, and the
 * warnings the error manager counts. Each test builds a TStylesFixture, calls Read with the body
 * of the part, then inspects ss and errors. The style sheet starts with default items: one font,
 * two fills and one XF, as the empty-part case shows. The reader overwrites those defaults in
 * place instead of appending after them. One test also writes the global Xc12IndexColorPalette and
 * restores it before it returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "UXLSErrorManager.h"
#include "UXLSReadStyles.h"

namespace {

const char* kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// An empty body gives an empty styleSheet root, which the reader must accept.
std::string Part(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet ") + kNs + ">" + body + "</styleSheet>";
}

// The reader is a temporary built on each Read call, so `errors` and `ss` must outlive it; it gets
// `errors` by pointer.
struct TStylesFixture {
    TXLSErrorManager errors;
    TXc12DataStyleSheet ss;
    void Read(const std::string& body) { TXLSReadStyles(ss, &errors).ReadStylesBytes(Part(body)); }
};

}  // namespace

TEST(ReadStyles, ListsKeepTheFileIndexesAndRefillTheDefaults) {
    TStylesFixture f;
    // Three fonts, two fills and one border are listed, so the defaults at index 0 (and fill 1)
    // are refilled rather than added to.
    f.Read(
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
        "<fonts count=\"3\"><font><sz val=\"11\"/><name val=\"Arial\"/></font>"
        "<font><b/><sz val=\"12\"/><name val=\"Arial\"/></font>"
        "<font><b val=\"0\"/><outline/><u/><sz val=\"9\"/><name val=\"Courier\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left style=\"thin\"><color indexed=\"64\"/></left></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"2\" fillId=\"1\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\">"
        "<alignment wrapText=\"1\"/><protection locked=\"0\" hidden=\"1\"/></xf></cellXfs>");
    EXPECT_EQ(f.ss.Fonts().Count(), 3);
    EXPECT_EQ(f.ss.Fills().Count(), 2);
    EXPECT_EQ(f.ss.Borders().Count(), 1);
    EXPECT_EQ(f.ss.XFs().Count(), 2);
    EXPECT_EQ(f.ss.Fonts().Items(0)->GetName(), "Arial");  // the default, refilled in place
    EXPECT_EQ(f.ss.Fonts().Items(1)->GetStyle(), FontStyleBit(xfsBold));
    const TXc12Font* third = f.ss.Fonts().Items(2);
    EXPECT_EQ(third->GetStyle(), FontStyleBit(xfsOutline));  // b val=0 is not bold
    EXPECT_EQ(third->GetUnderline(), xulSingle);             // <u/> without val
    EXPECT_EQ(third->GetSize(), 9);
    EXPECT_EQ(f.ss.Borders().Items(0)->Left.Style, cbsThin);
    const TXc12XF* xf = f.ss.XFs().Items(1);
    // 6 comes from applyFont and applyFill, the only apply flags this xf sets.
    EXPECT_EQ(xf->GetApply(), 6);
    EXPECT_EQ(xf->GetFont(), f.ss.Fonts().Items(2));
    EXPECT_EQ(xf->GetFill(), f.ss.Fills().Items(1));
    EXPECT_EQ(xf->GetNumberFormat()->GetFormatString(), "0.000");
    EXPECT_EQ(xf->NumFmtId(), 164);
    // Only wrapText is set, and it gives 1.
    EXPECT_EQ(xf->Alignment().GetOptions(), 1);
    EXPECT_EQ(xf->Alignment().GetHorizAlignment(), 0);  // general
    EXPECT_EQ(xf->Alignment().GetVertAlignment(), 2);   // bottom
    // locked="0" with hidden="1" gives 2.
    EXPECT_EQ(xf->GetProtection(), 2);
    EXPECT_EQ(f.errors.WarningCount(), 0);
}

TEST(ReadStyles, UnderlineVariantsAndColours) {
    TStylesFixture f;
    f.Read("<fonts><font><u val=\"double\"/><color rgb=\"FFFF0000\"/><name val=\"A\"/></font>"
           "<font><u val=\"none\"/><color theme=\"1\" tint=\"0.5\"/><name val=\"B\"/></font>"
           "<font><color indexed=\"10\"/><name val=\"C\"/></font>"
           "<font><color auto=\"1\"/><name val=\"D\"/></font></fonts>");
    ASSERT_EQ(f.ss.Fonts().Count(), 4);
    EXPECT_EQ(f.ss.Fonts().Items(0)->GetUnderline(), xulDouble);
    EXPECT_EQ(f.ss.Fonts().Items(0)->GetColor().ColorType, exctRgb);
    EXPECT_EQ(f.ss.Fonts().Items(0)->GetColor().ARGB, 0xFFFF0000u);
    // The alpha byte FF is dropped and the red byte 0xFF moves to the low byte, so FFFF0000
    // becomes 0x0000FF.
    EXPECT_EQ(f.ss.Fonts().Items(0)->GetColor().RGB, 0x0000FFu);  // resolved as 0x00BBGGRR
    EXPECT_EQ(f.ss.Fonts().Items(1)->GetUnderline(), xulNone);
    EXPECT_EQ(f.ss.Fonts().Items(1)->GetColor().ColorType, exctTheme);
    EXPECT_EQ(f.ss.Fonts().Items(1)->GetColor().Tint, 0.5);
    EXPECT_EQ(f.ss.Fonts().Items(2)->GetColor().ColorType, exctIndexed);
    EXPECT_EQ(f.ss.Fonts().Items(2)->GetColor().Index, 10);
    EXPECT_EQ(f.ss.Fonts().Items(3)->GetColor().ColorType, exctAuto);
}

// An empty styleSheet (or one with fewer items than the defaults) keeps the defaults; ids past
// their lists fall back to the first item with a warning instead of ending the load.
TEST(ReadStyles, ShortListsAndBadIdsNeverFail) {
    TStylesFixture empty;
    // Nothing is listed, so every count below is the count of the defaults.
    EXPECT_NO_THROW(empty.Read(""));
    EXPECT_EQ(empty.ss.Fonts().Count(), 1);
    EXPECT_EQ(empty.ss.Fills().Count(), 2);
    EXPECT_EQ(empty.ss.XFs().Count(), 1);

    TStylesFixture f;
    // numFmtId 400, fontId 7, fillId 9, borderId 5 and xfId 3 all lie past their lists; each gives
    // one warning, which makes the five at the end.
    EXPECT_NO_THROW(f.Read("<fills count=\"1\"><fill><patternFill patternType=\"solid\"/></fill></fills>"
                           "<cellXfs><xf/><xf numFmtId=\"400\" fontId=\"7\" fillId=\"9\" borderId=\"5\" xfId=\"3\"/>"
                           "</cellXfs>"));
    // The one listed fill replaces index 0 and leaves the second default in place.
    EXPECT_EQ(f.ss.Fills().Count(), 2);  // gray125 default kept
    EXPECT_EQ(f.ss.Fills().Items(0)->GetPatternType(), efpSolid);
    EXPECT_EQ(f.ss.Fills().Items(1)->GetPatternType(), efpGray125);
    const TXc12XF* xf = f.ss.XFs().Items(1);
    EXPECT_EQ(xf->GetFont(), f.ss.Fonts().Items(0));
    EXPECT_EQ(xf->GetFill(), f.ss.Fills().Items(0));
    EXPECT_EQ(xf->GetBorder(), f.ss.Borders().Items(0));
    EXPECT_EQ(xf->NumFmtId(), 0);  // General
    EXPECT_EQ(f.errors.WarningCount(), 5);
}

TEST(ReadStyles, CellStylesDxfsTableStylesAndPalette) {
    // Reading indexedColors writes the global palette, so it is saved here and restored at the end
    // to keep other tests unaffected.
    const auto saved = Xc12IndexColorPalette;
    TStylesFixture f;
    std::string colors = "<colors><indexedColors>";
    // Seventy identical entries, four more than the 66 the count below allows.
    for (int i = 0; i < 70; ++i) colors += "<rgbColor rgb=\"FF000102\"/>";
    colors += "</indexedColors><mruColors><color rgb=\"FF112233\"/></mruColors></colors>";
    f.Read("<cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/></cellXfs>"
           "<cellStyles><cellStyle name=\"normal\" xfId=\"0\" builtinId=\"0\"/>"
           "<cellStyle name=\"Mine\" xfId=\"0\" customBuiltin=\"1\"/></cellStyles>"
           "<dxfs><dxf><numFmt numFmtId=\"170\" formatCode=\"0%\"/></dxf></dxfs>"
           "<tableStyles defaultTableStyle=\"TS\" defaultPivotStyle=\"PS\"><tableStyle name=\"T1\" pivot=\"0\">"
           "<tableStyleElement type=\"headerRow\" dxfId=\"0\"/></tableStyle></tableStyles>" + colors);
    // Two cellStyle entries give two styles: "normal" lands on the existing default "Normal"
    // instead of adding a third.
    EXPECT_EQ(f.ss.CellStyles().Count(), 2);  // "normal" found as the default "Normal"
    EXPECT_TRUE(f.ss.CellStyles().Find("Mine")->GetCustomBuiltin());
    ASSERT_EQ(f.ss.DXFs().Count(), 1);
    const TXc12DXF* dxf = f.ss.DXFs().Items(0);
    ASSERT_NE(dxf->NumberFormat(), nullptr);
    EXPECT_EQ(dxf->NumberFormat()->GetFormatString(), "0%");
    // A dxf with only a numFmt leaves its font and fill null.
    EXPECT_EQ(dxf->Font(), nullptr);
    EXPECT_EQ(dxf->Fill(), nullptr);
    EXPECT_EQ(f.ss.TableStyles().DefaultTableStyle, "TS");
    ASSERT_EQ(f.ss.TableStyles().Count(), 1);
    EXPECT_FALSE(f.ss.TableStyles().Items(0)->GetPivot());
    // The element's dxfId 0 resolves to the same object as the first dxf, not to a copy.
    EXPECT_EQ(f.ss.TableStyles().Items(0)->GetElements().Items(0)->DXF, dxf);
    // A list longer than the palette is cut to it.
    EXPECT_EQ(f.ss.IndexedColors().Count(), 66);
    // FF000102 drops its alpha and reverses its bytes, giving 0x020100.
    EXPECT_EQ(Xc12IndexColorPalette[65], 0x020100u);
    EXPECT_EQ(f.ss.MruColors().Count(), 1);
    EXPECT_EQ(f.errors.WarningCount(), 1);
    // The palette is restored only when the test reaches this line, so a fatal assertion above
    // leaves the palette changed.
    Xc12IndexColorPalette = saved;
}
