// The style sheet: style lists, number formats, fonts, fills, borders, cell formats, the XF
// editor, differential formats, cell and table styles and the colour lists.
#include <gtest/gtest.h>

#include "UXLSErrorManager.h"
#include "UXc12DataStyleSheet.h"

TEST(StyleLists, IndexesFollowPositions) {
    TXc12Fonts fonts;
    for (int i = 0; i < 10; ++i) fonts.Add()->SetSize(i + 1);
    fonts.Delete(3);
    ASSERT_EQ(fonts.Count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fonts.Items(i)->Index(), i);
    EXPECT_EQ(fonts.Items(3)->GetSize(), 5);
    EXPECT_EQ(fonts.GetLockedCount(), 0);
    fonts.Items(1)->SetLocked(true);
    EXPECT_EQ(fonts.GetLockedCount(), 0);  // the first item is unlocked
    fonts.Items(0)->SetLocked(true);
    EXPECT_EQ(fonts.GetLockedCount(), 2);
    TXc12Font* f = fonts.Items(2);
    f->IncRefCount();
    f->DecRefCount();
    f->DecRefCount();
    EXPECT_EQ(f->RefCount(), -1);  // nothing checks a release without a use
    try {
        fonts.Items(9);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Font index 9 is out of range (the list has 9)");
    }
}

TEST(StyleSheet, FreshStateHoldsTheDefaults) {
    TXc12DataStyleSheet ss;
    EXPECT_EQ(ss.NumFmts().Count(), 50);
    EXPECT_EQ(ss.NumFmts().GetLockedCount(), 50);
    ASSERT_EQ(ss.Fonts().Count(), 1);
    const TXc12Font* font = ss.Fonts().GetDefaultFont();
    EXPECT_EQ(font->GetName(), "Calibri");
    EXPECT_EQ(font->GetSize(), 11);
    EXPECT_EQ(font->GetColor().ColorType, exctTheme);
    EXPECT_EQ(font->GetColor().Index, 1);
    EXPECT_EQ(font->GetFamily(), 2);
    EXPECT_EQ(font->GetScheme(), 2);
    EXPECT_TRUE(font->Locked());
    ASSERT_EQ(ss.Fills().Count(), 2);
    EXPECT_EQ(ss.Fills().Items(0)->GetPatternType(), efpNone);
    EXPECT_EQ(ss.Fills().Items(1)->GetPatternType(), efpGray125);
    EXPECT_EQ(ss.Borders().Count(), 1);
    ASSERT_EQ(ss.CellStyles().Count(), 1);
    EXPECT_EQ(ss.CellStyles().Items(0)->GetName(), "Normal");
    EXPECT_EQ(ss.CellStyles().Items(0)->GetXF(), nullptr);
    EXPECT_EQ(ss.TableStyles().Count(), 0);
    EXPECT_EQ(ss.DXFs().Count(), 0);
    EXPECT_EQ(ss.MruColors().Count(), 0);
    EXPECT_EQ(ss.IndexedColors().Count(), 0);
    for (TXc12XFs* list : {&ss.XFs(), &ss.StyleXFs()}) {
        ASSERT_EQ(list->Count(), 1);
        TXc12XF* xf = list->GetDefaultXF();
        EXPECT_TRUE(xf->Locked());
        EXPECT_EQ(xf->GetProtection(), 1);
        EXPECT_EQ(xf->GetApply(), 0);
        EXPECT_EQ(xf->Alignment().GetVertAlignment(), 2);
        EXPECT_EQ(xf->GetNumberFormat()->Index(), 0);
        EXPECT_EQ(xf->GetNumberFormat()->GetFormatString(), "");
        EXPECT_EQ(xf->GetFont(), ss.Fonts().Items(0));
        EXPECT_EQ(xf->GetFill(), ss.Fills().Items(0));
        EXPECT_EQ(xf->GetBorder(), ss.Borders().Items(0));
        EXPECT_EQ(xf->GetStyleXF(), nullptr);
        EXPECT_EQ(xf->RefCount(), 0);
    }
    ss.Fonts().Add();
    ss.XFs().Add();
    ss.Clear();
    EXPECT_EQ(ss.Fonts().Count(), 1);
    EXPECT_EQ(ss.XFs().Count(), 1);
    int x = 0, y = 0;
    ss.GetDPI(x, y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    ss.OnGetDPI = [](int& a, int& b) { a = 120, b = 144; };
    ss.GetDPI(x, y);
    EXPECT_EQ(y, 144);
}

TEST(NumberFormats, BuiltInTextsAndIds) {
    TXc12NumberFormats list;
    list.Reset();
    const struct { int id; const char* text; } cases[] = {
        {0, ""}, {1, "0"}, {14, "m/d/yy"}, {15, "d-mmm-y"}, {17, "mmm-yy"}, {21, "h:mm:SS"},
        {22, "m/d/yy h:mm"}, {23, ""}, {37, "#,##0_);(#,##0)"}, {38, "#,##0_);[Red](#,##0)"},
        {39, "#,##0.00_);(#,##0.00)"}, {40, "#,##0.00_);[Red](#,##0.00)"}, {48, "##0.0E+0"}, {49, "@"},
        {13, "# ?\?/??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(list.Items(c.id)->GetFormatString(), c.text);
        EXPECT_EQ(list.Items(c.id)->Index(), c.id);
    }
    EXPECT_EQ(BIFF4NumberFormats[17], std::string("#\" \"?\?/??"));
    EXPECT_EQ(BIFF4NumberFormats[33], std::string("_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"??\\ _$_-;_-@_-"));
}

TEST(NumberFormats, SetFormatAtGrowsForFileIds) {
    TXc12NumberFormats list;
    list.Reset();
    list.SetFormatAt("0.000", 164);
    EXPECT_EQ(list.Count(), 166);
    EXPECT_EQ(list.Items(164)->GetFormatString(), "0.000");
    EXPECT_EQ(list.Items(100)->GetFormatString(), "");
    EXPECT_EQ(list.Items(165)->GetFormatString(), "");
    list.SetFormatAt("0.0", 165);
    EXPECT_EQ(list.Count(), 167);
    list.SetFormatAt("#", 100);
    EXPECT_EQ(list.Count(), 167);
    EXPECT_EQ(list.Items(100)->GetFormatString(), "#");
    TXc12NumberFormat* f = list.SetFormatAt("dd.mm.yyyy", 14);
    EXPECT_EQ(f->GetFormatString(), "dd.mm.yyyy");
    EXPECT_TRUE(f->Changed());
    EXPECT_TRUE(f->Locked());
    EXPECT_FALSE(list.Items(164)->Changed());
    TXc12NumberFormat other(nullptr);
    other.SetFormatString("0");
    list.Items(3)->Assign(other);
    EXPECT_EQ(list.Items(3)->GetFormatString(), "#,##0");  // built-in: unchanged
    list.Items(164)->Assign(other);
    EXPECT_EQ(list.Items(164)->GetFormatString(), "0");
}

TEST(NumberFormats, UntrustedIdsAreIgnoredWithAWarning) {
    TXLSErrorManager errors;
    errors.SetSaveToList(true);
    TXc12DataStyleSheet ss;
    ss.SetErrors(&errors);
    for (int id : {-1, 65536, 2000000000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ss.NumFmts().SetFormatAt("0", id), nullptr);
        EXPECT_EQ(ss.NumFmts().Count(), 50);
    }
    EXPECT_EQ(errors.WarningCount(), 3);
    EXPECT_EQ(errors.Messages()[0].first, "W3010: Number format id -1 is out of range and was ignored");
    EXPECT_NE(ss.NumFmts().SetFormatAt("0", 65535), nullptr);
    EXPECT_EQ(ss.NumFmts().Count(), 65537);
    // A cell format naming an id the list lacks shows General.
    EXPECT_EQ(ss.NumFmts().ItemOrDefault(70000)->Index(), 0);
    EXPECT_EQ(ss.NumFmts().ItemOrDefault(-3)->Index(), 0);
    EXPECT_EQ(ss.NumFmts().ItemOrDefault(14)->Index(), 14);
}

TEST(NumberFormats, HashAndEquality) {
    TXc12NumberFormat a(nullptr), b(nullptr);
    a.CalcHash();
    EXPECT_EQ(uint32_t(a.Hash()), 0xFFFFFFFFu);
    a.SetFormatString("0.00");
    b.SetFormatString("0.00");
    EXPECT_TRUE(a.Equal(b));
    b.SetFormatString("0.0");
    EXPECT_FALSE(a.Equal(b));
    EXPECT_EQ(a.GetDebugText(0), "0.00\r");
}

TEST(Fonts, EqualityAndCommentFonts) {
    TXc12Font a(nullptr), b(nullptr);
    a.SetName("calibri");
    b.SetName("CALIBRI");
    a.SetSize(11);
    b.SetSize(11);
    EXPECT_TRUE(a.Equal(b));
    b.SetSize(11.0000001);
    EXPECT_FALSE(a.Equal(b));
    b.SetName("calibri");
    a.CalcHash();
    b.CalcHash();
    EXPECT_EQ(a.Hash(), b.Hash());
    a.SetStyle(FontStyleBit(xfsBold));
    EXPECT_FALSE(a.HashValid());

    TXc12Fonts fonts;
    fonts.Reset();
    TXc12Font* bold = fonts.FindOrAddCommentFont(true);
    EXPECT_EQ(fonts.FindOrAddCommentFont(true), bold);
    EXPECT_EQ(fonts.Count(), 2);
    TXc12Font* regular = fonts.FindOrAddCommentFont(false);
    EXPECT_NE(regular, bold);
    EXPECT_EQ(fonts.Count(), 3);
    EXPECT_TRUE(regular->Locked());
    EXPECT_EQ(bold->GetName(), "Tahoma");
    EXPECT_EQ(bold->GetStyle(), FontStyleBit(xfsBold));
}

TEST(FillsAndBorders, ComparisonAndCopy) {
    TXc12Fill pattern(nullptr), gradient(nullptr);
    gradient.SetIsGradientFill(true);
    EXPECT_FALSE(pattern.Equal(gradient));
    EXPECT_FALSE(gradient.Equal(pattern));

    TXc12Fill g2(nullptr);
    g2.SetIsGradientFill(true);
    TXc12Color red;
    RGBToXc12Color(0xFFFF0000, red);
    gradient.GetGradientFill()->GetStops().AddStop(red, 0.5);
    g2.GetGradientFill()->GetStops().AddStop(red, 0.5000001);
    EXPECT_TRUE(gradient.Equal(g2));
    gradient.CalcHash();
    g2.CalcHash();
    EXPECT_EQ(gradient.Hash(), 0);
    EXPECT_EQ(g2.Hash(), 0);

    g2.GetGradientFill()->SetGradientType(1);
    TXc12Fill copy(nullptr);
    copy.SetIsGradientFill(true);
    copy.GetGradientFill()->SetGradientType(1);
    copy.Assign(gradient);  // gradient type is not copied
    EXPECT_EQ(copy.GetGradientFill()->GetGradientType(), 1);
    EXPECT_FALSE(copy.Equal(gradient));
    EXPECT_TRUE(copy.GetGradientFill()->LeftAssigned());

    pattern.SetPatternType(efpSolid);
    copy.Assign(pattern);
    EXPECT_TRUE(copy.IsGradientFill());  // a pattern source leaves the gradient in place
    EXPECT_EQ(copy.GetPatternType(), efpSolid);

    TXc12Border a(nullptr), b(nullptr);
    EXPECT_TRUE(a.Equal(b));
    b.Left.Style = cbsThin;
    EXPECT_FALSE(a.Equal(b));
    b.Clear();
    EXPECT_TRUE(a.Equal(b));
    b.SetOptions(2);
    EXPECT_FALSE(a.Equal(b));
}

TEST(CellFormats, ComparisonRules) {
    TXc12DataStyleSheet ss;
    TXc12XF* a = ss.XFs().Add();
    TXc12XF* b = ss.XFs().Add();
    ss.AssignDefaultParts(*a);
    ss.AssignDefaultParts(*b);
    a->SetApply(3);
    EXPECT_TRUE(a->Equal(*b));  // Apply is not compared
    a->SetStyleXF(a);
    EXPECT_EQ(a->GetStyleXF(), nullptr);
    a->SetStyleXF(ss.StyleXFs().Items(0));
    EXPECT_TRUE(a->Equal(*b));  // only one has a style XF
    TXc12NumberFormat* fmt = ss.NumFmts().SetFormatAt("0.0", 164);
    b->SetNumberFormat(fmt);
    EXPECT_FALSE(a->Equal(*b));
    EXPECT_EQ(b->NumFmtId(), 164);
    b->SetProtection(3);
    EXPECT_FALSE(b->HashValid());
    b->CalcHash();
    EXPECT_TRUE(b->HashValid());
    TXc12XF c(nullptr);
    c.Assign(*b);
    EXPECT_TRUE(c.Equal(*b));
}

TEST(XFEditor, UseCounts) {
    TXc12DataStyleSheet ss;
    TXc12XFEditor& ed = ss.XFEditor();
    ed.AddRefXFIndex(0);
    ed.AddRefDefaultXF();
    EXPECT_EQ(ss.XFs().Items(0)->RefCount(), 2);
    EXPECT_EQ(ss.Fonts().Items(0)->RefCount(), 2);
    EXPECT_EQ(ss.NumFmts().Items(0)->RefCount(), 2);
    ed.ReleaseXF(ss.XFs().Items(0));
    EXPECT_EQ(ss.Fills().Items(0)->RefCount(), 1);
    EXPECT_THROW(ed.AddRefXFIndex(1), EXLSError);
    EXPECT_THROW(ed.AddRefXFIndex(-1), EXLSError);

    // A run font that is not yet in the list is added, never an error.
    TXc12Font probe(nullptr);
    probe.SetName("Arial");
    probe.SetSize(10);
    TXc12Font* arial = ed.AddRefFont(probe);
    EXPECT_EQ(ss.Fonts().Count(), 2);
    EXPECT_EQ(arial->RefCount(), 1);
    EXPECT_EQ(ed.AddRefFont(probe), arial);
    EXPECT_EQ(arial->RefCount(), 2);

    TXc12DynFontRunArray runs = {{0, ss.Fonts().Items(0)}, {3, arial}};
    ed.AddRefFontRuns(runs);  // Calibri 1, Arial 3
    ed.ReleaseFontRuns(runs);
    ed.ReleaseFontRuns(runs);
    ed.ReleaseFontRuns(runs);
    EXPECT_EQ(ss.Fonts().Count(), 1);  // Arial deleted once unused; Calibri locked
    EXPECT_EQ(ss.Fonts().Items(0)->RefCount(), -1);
    EXPECT_THROW(ed.AddRefFontRuns({{0, nullptr}}), EXLSError);

    ss.Fonts().Add();
    ed.LockAll();
    EXPECT_TRUE(ss.Fonts().Items(1)->Locked());
}

TEST(StyleSheet, UpdateIndexColorsLeavesBorders) {
    TXc12DataStyleSheet ss;
    TXc12Color indexed;
    indexed.ColorType = exctIndexed;
    indexed.Index = 10;
    indexed.RGB = 0x123456;
    TXc12Fill* fill = ss.Fills().Add();
    fill->SetFgColor(indexed);
    TXc12Border* border = ss.Borders().Add();
    border->Top.Color = indexed;
    TXc12Font* font = ss.Fonts().Add();
    font->SetColor(indexed);
    ss.MruColors().AddColor(indexed);
    ss.UpdateIndexColors();
    EXPECT_EQ(fill->GetFgColor().RGB, 0x0000FFu);
    EXPECT_EQ(font->GetColor().RGB, 0x0000FFu);
    EXPECT_EQ(ss.MruColors().Items(0)->GetColor().RGB, 0x0000FFu);
    EXPECT_EQ(border->Top.Color.RGB, 0x123456u);
}

TEST(DifferentialFormats, PartsAndStyles) {
    TXc12DataStyleSheet ss;
    TXc12DXF* dxf = ss.DXFs().Add();
    TXc12Font* font = dxf->AddFont();
    font->SetName("Arial");
    try {
        dxf->AddFont();
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "DXF->Font is allready set");
    }
    EXPECT_EQ(dxf->Font(), font);
    EXPECT_THROW(dxf->Equal(*dxf), EXLSError);
    dxf->AddAlignment();
    EXPECT_THROW(dxf->AddAlignment(), EXLSError);
    dxf->CalcHash();

    EXPECT_EQ(ss.CellStyles().Find("normal"), ss.CellStyles().Items(0));
    ss.CellStyles().FindOrAdd("\xC3\x89t\xC3\xA9");  // "Été"
    EXPECT_EQ(ss.CellStyles().Find("\xC3\xA9t\xC3\xA9"), nullptr);  // non-ASCII case is not folded
    EXPECT_EQ(ss.CellStyles().Count(), 2);
    EXPECT_EQ(ss.CellStyles().FindOrAdd("NORMAL"), ss.CellStyles().Items(0));

    TXc12TableStyle* ts = ss.TableStyles().Add();
    EXPECT_TRUE(ts->GetPivot());
    TXc12TableStyleElement* el = ts->GetElements().Add();
    EXPECT_EQ(el->Type, 255);
    EXPECT_EQ(el->Size, 1);
    EXPECT_THROW(ts->CalcHash(), EXLSError);
    ss.TableStyles().DefaultTableStyle = "TableStyleMedium9";
    ss.Clear();
    EXPECT_EQ(ss.TableStyles().DefaultTableStyle, "");

    TXc12IndexColorObj* pal = ss.IndexedColors().Add();
    pal->SetRGB(0xABCDEF);
    pal->CalcHash();
    EXPECT_EQ(pal->Hash(), 0xABCDEF);
}
