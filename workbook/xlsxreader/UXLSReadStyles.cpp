#include "UXLSReadStyles.h"

#include <algorithm>
#include <cmath>

#include "UFormat.h"
#include "UStreams.h"
#include "UXLSErrorManager.h"
#include "UXPGDocXLSX.h"

namespace {

// The first number-format id a file defines for itself; the ids below are built in.
constexpr int kFirstCustomNumFmtId = 164;

// The palette keeps resolved values (0x00BBGGRR); files write 0xAARRGGBB.
uint32_t ArgbToResolved(uint32_t argb) {
    return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}

// Fonts of the styles part and run properties of rich text share every member but the name.
template <class TSrc>
void ReadFontCommon(const TSrc& src, TXc12Font& font, bool runProps) {
    font.SetCharset(src.charset->val);
    font.SetColor(src.color->Available() ? TXLSReadStyles::ReadColor(*src.color) : TXc12Color());
    // In run properties a flag counts only with a true value; in the styles part the flags
    // of outline, shadow, condense and extend count by their mere presence.
    auto flag = [&](const TCT_BooleanProperty& p, bool byPresence) {
        return p.Available() && (byPresence || p.val);
    };
    TXc12FontStyles style = 0;
    if (flag(*src.b, false)) style |= FontStyleBit(xfsBold);
    if (flag(*src.i, false)) style |= FontStyleBit(xfsItalic);
    if (flag(*src.strike, false)) style |= FontStyleBit(xfsStrikeOut);
    if (flag(*src.outline, !runProps)) style |= FontStyleBit(xfsOutline);
    if (flag(*src.shadow, !runProps)) style |= FontStyleBit(xfsShadow);
    if (flag(*src.condense, !runProps)) style |= FontStyleBit(xfsCondense);
    if (flag(*src.extend, !runProps)) style |= FontStyleBit(xfsExtend);
    font.SetStyle(style);
    if (src.family->Available()) font.SetFamily(src.family->val);
    if (src.scheme->Available()) font.SetScheme(TXLSReadStyles::DefaultIfUnset(src.scheme->val, 0));
    // ST_UnderlineValues: 0 single .. 3 doubleAccounting, 4 none; the model counts from none.
    if (src.u->Available()) {
        const uint8_t u = src.u->val;
        font.SetUnderline(u >= 4 ? xulNone : TXc12Underline(u + 1));
    } else {
        font.SetUnderline(xulNone);
    }
    if (src.vertAlign->Available()) {
        const uint8_t v = src.vertAlign->val;
        font.SetSubSuperscript(v == 1 ? xssSuperscript : v == 2 ? xssSubscript : xssNone);
    }
    font.SetSize(src.sz->val);
}

}  // namespace

TXLSReadStyles::TXLSReadStyles(TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors)
    : styleSheet_(styleSheet), errors_(errors) {}

void TXLSReadStyles::Warn(const std::string& text) {
    if (errors_) errors_->Warning(text, XLSWARN_STYLE_ID);
}

void TXLSReadStyles::ReadStyles(TStream& stream) {
    TXPGDocXLSX doc;
    doc.LoadFromStream(stream);
    if (doc.GetStylesheet()->Available()) ReadStyleSheet(*doc.GetStylesheet());
}

void TXLSReadStyles::ReadStylesBytes(std::string_view bytes) {
    TXPGDocXLSX doc;
    doc.LoadFromBytes(bytes);
    if (doc.GetStylesheet()->Available()) ReadStyleSheet(*doc.GetStylesheet());
}

TXc12Color TXLSReadStyles::ReadColor(const TCT_Color& src) {
    TXc12Color c;
    if (src.auto_) {
        c.ColorType = exctAuto;
    } else if (src.theme >= 0) {
        c.ColorType = exctTheme;
        c.Index = uint8_t(src.theme > 255 ? 255 : src.theme);
    } else if (src.indexed < 0) {
        c.ColorType = exctRgb;
        c.ARGB = uint32_t(src.rgb);
    } else {
        c.ColorType = exctIndexed;
        c.Index = uint8_t(src.indexed > 255 ? 255 : src.indexed);
    }
    c.Tint = std::isfinite(src.tint) ? src.tint : 0;
    c.RGB = Xc12ColorToRGB(c);
    return c;
}

void TXLSReadStyles::ReadFont(const TCT_Font& src, TXc12Font& font) {
    ReadFontCommon(src, font, false);
    font.SetName(src.name->val);
}

void TXLSReadStyles::ReadRunFont(const TCT_RPrElt& src, TXc12Font& font) {
    ReadFontCommon(src, font, true);
    font.SetName(src.rFont->val);
}

void TXLSReadStyles::ReadFill(const TCT_Fill& src, TXc12Fill& fill) {
    if (src.patternFill->Available()) {
        const TCT_PatternFill& p = *src.patternFill;
        const uint8_t pattern = DefaultIfUnset(p.patternType, 0);
        fill.SetPatternType(pattern <= efpGray0625 ? TXc12FillPattern(pattern) : efpNone);
        if (p.fgColor->Available()) fill.SetFgColor(ReadColor(*p.fgColor));
        if (p.bgColor->Available()) fill.SetBgColor(ReadColor(*p.bgColor));
    } else if (src.gradientFill->Available()) {
        const TCT_GradientFill& g = *src.gradientFill;
        fill.SetIsGradientFill(true);
        TXc12GradientFill& gf = *fill.GetGradientFill();
        for (const auto& stop : g.stop)
            gf.GetStops().AddStop(stop->color->Available() ? ReadColor(*stop->color) : TXc12Color(), stop->position);
        gf.SetGradientType(g.type);
        gf.SetDegree(g.degree);
        gf.SetLeft(g.left);
        gf.SetRight(g.right);
        gf.SetTop(g.top);
        gf.SetBottom(g.bottom);
    }
}

void TXLSReadStyles::ReadBorder(const TCT_Border& src, TXc12Border& border) {
    border.SetOptions(uint8_t((src.diagonalUp ? 2 : 0) + (src.diagonalDown ? 1 : 0) + (src.outline ? 4 : 0)));
    auto side = [](const TCT_BorderPr& s, TXc12BorderPr& d) {
        if (!s.Available()) return;
        if (s.color->Available()) d.Color = ReadColor(*s.color);
        d.Style = s.style <= cbsSlantedDashDot ? TXc12CellBorderStyle(s.style) : cbsNone;
    };
    side(*src.left, border.Left);
    side(*src.right, border.Right);
    side(*src.top, border.Top);
    side(*src.bottom, border.Bottom);
    side(*src.diagonal, border.Diagonal);
    side(*src.vertical, border.Vertical);
    side(*src.horizontal, border.Horizontal);
    border.SetHashValid(false);
}

void TXLSReadStyles::ReadAlignment(const TCT_CellAlignment& src, TXc12CellAlignment& a) {
    a.SetHorizAlignment(DefaultIfUnset(src.horizontal, 0));
    a.SetVertAlignment(DefaultIfUnset(src.vertical, 2));
    a.SetRotation(src.textRotation);
    a.SetOptions(uint8_t((src.wrapText ? 1 : 0) + (src.shrinkToFit ? 2 : 0) + (src.justifyLastLine ? 4 : 0)));
    a.SetIndent(src.indent);
    a.SetRelativeIndent(src.relativeIndent);
    a.SetReadingOrder(uint8_t(src.readingOrder));
}

uint8_t TXLSReadStyles::ReadProtection(const TCT_CellProtection& src) {
    return uint8_t((src.locked ? 1 : 0) + (src.hidden ? 2 : 0));
}

uint8_t TXLSReadStyles::ApplyFlags(const TCT_Xf& xf) {
    return uint8_t((xf.applyNumberFormat ? 1 : 0) + (xf.applyFont ? 2 : 0) + (xf.applyFill ? 4 : 0) +
                   (xf.applyBorder ? 8 : 0) + (xf.applyAlignment ? 16 : 0) + (xf.applyProtection ? 32 : 0));
}

template <class TList, class TItem>
TItem* TXLSReadStyles::ItemOrFirst(TList& list, int id, const char* what) {
    if (id >= 0 && id < list.Count()) return list.Items(id);
    Warn(Format("Styles: %s %d does not exist (the part has %d); the first is used", what, id, list.Count()));
    return list.Count() > 0 ? list.Items(0) : nullptr;
}

// Fills the list's default items in place from the file's first items, then appends the rest;
// a part with fewer items than the defaults leaves the remaining defaults as they are.
template <class TList, class TSrcList, class F>
static void ReadIntoList(TList& list, TSrcList& src, F fill) {
    const int locked = list.GetLockedCount();
    for (int i = 0; i < src.Count(); ++i) {
        auto* item = i < locked && i < list.Count() ? list.Items(i) : list.Add();
        if (i < locked) item->Clear();
        fill(src.GetItems(i), *item);
    }
}

void TXLSReadStyles::ReadXFs(TCT_XfXpgList& src, TXc12XFs& list, bool cellXfs) {
    const int locked = list.GetLockedCount();
    TXc12NumberFormats& numFmts = styleSheet_.NumFmts();
    for (int i = 0; i < src.Count(); ++i) {
        const TCT_Xf& x = src.GetItems(i);
        TXc12XF* xf = i < locked && i < list.Count() ? list.Items(i) : list.Add();
        xf->SetApply(ApplyFlags(x));
        xf->SetFill(ItemOrFirst<TXc12Fills, TXc12Fill>(styleSheet_.Fills(), x.fillId, "fill"));
        xf->SetBorder(ItemOrFirst<TXc12Borders, TXc12Border>(styleSheet_.Borders(), x.borderId, "border"));
        xf->SetFont(ItemOrFirst<TXc12Fonts, TXc12Font>(styleSheet_.Fonts(), x.fontId, "font"));
        // Ids up to 163 are built in; those the list does not hold yet (the East-Asian dates
        // 50–58) are shown by the locale, so an empty format takes their place.
        if (x.numFmtId >= numFmts.Count() && x.numFmtId < kFirstCustomNumFmtId) numFmts.SetFormatAt("", x.numFmtId);
        xf->SetNumberFormat(
            ItemOrFirst<TXc12NumberFormats, TXc12NumberFormat>(numFmts, x.numFmtId, "number format"));
        // Only cell formats name a style format; the style formats themselves have none.
        if (cellXfs) {
            TXc12XFs& styleXfs = styleSheet_.StyleXFs();
            xf->SetStyleXF(ItemOrFirst<TXc12XFs, TXc12XF>(styleXfs, x.xfId, "cell style format"));
        }
        if (x.alignment->Available()) ReadAlignment(*x.alignment, *xf->GetAlignment());
        if (x.protection->Available()) xf->SetProtection(ReadProtection(*x.protection));
        xf->SetQuotePrefix(x.quotePrefix);
        xf->SetPivotButton(x.pivotButton);
        xf->SetHashValid(false);
    }
}

void TXLSReadStyles::ReadStyleSheet(TCT_Stylesheet& root) {
    TXc12DataStyleSheet& ss = styleSheet_;
    if (root.numFmts->Available())
        for (const auto& nf : root.numFmts->numFmt) ss.NumFmts().SetFormatAt(nf->formatCode, nf->numFmtId);
    if (root.fonts->Available())
        ReadIntoList(ss.Fonts(), root.fonts->font, [](const TCT_Font& s, TXc12Font& d) { ReadFont(s, d); });
    if (root.fills->Available())
        ReadIntoList(ss.Fills(), root.fills->fill, [](const TCT_Fill& s, TXc12Fill& d) { ReadFill(s, d); });
    if (root.borders->Available())
        ReadIntoList(ss.Borders(), root.borders->border,
                     [](const TCT_Border& s, TXc12Border& d) { ReadBorder(s, d); });
    if (root.cellStyleXfs->Available()) ReadXFs(root.cellStyleXfs->xf, ss.StyleXFs(), false);
    if (root.cellXfs->Available()) ReadXFs(root.cellXfs->xf, ss.XFs(), true);

    if (root.cellStyles->Available()) {
        for (const auto& cs : root.cellStyles->cellStyle) {
            TXc12CellStyle* style = ss.CellStyles().FindOrAdd(cs->name);
            style->SetBuiltinId(cs->builtinId);
            style->SetCustomBuiltin(cs->customBuiltin);
            style->SetHidden(cs->hidden);
            style->SetLevel(cs->iLevel);
            TXc12XF* xf = ItemOrFirst<TXc12XFs, TXc12XF>(ss.StyleXFs(), cs->xfId, "cell style format");
            style->SetXF(xf);
            if (xf) {
                xf->IncRefCount();
                if (xf->GetNumberFormat()) xf->GetNumberFormat()->IncRefCount();
                if (xf->GetFont()) xf->GetFont()->IncRefCount();
                if (xf->GetFill()) xf->GetFill()->IncRefCount();
                if (xf->GetBorder()) xf->GetBorder()->IncRefCount();
            }
        }
    }

    if (root.dxfs->Available()) {
        for (const auto& d : root.dxfs->dxf) {
            TXc12DXF* dxf = ss.DXFs().Add();
            if (d->font->Available()) ReadFont(*d->font, *dxf->AddFont());
            if (d->numFmt->Available()) dxf->AddNumberFormat()->SetFormatString(d->numFmt->formatCode);
            if (d->fill->Available()) ReadFill(*d->fill, *dxf->AddFill());
            if (d->alignment->Available()) ReadAlignment(*d->alignment, *dxf->AddAlignment());
            if (d->border->Available()) ReadBorder(*d->border, *dxf->AddBorder());
            if (d->protection->Available()) dxf->Protection = ReadProtection(*d->protection);
        }
    }

    if (root.tableStyles->Available()) {
        TXc12TableStyles& ts = ss.TableStyles();
        ts.DefaultTableStyle = root.tableStyles->defaultTableStyle;
        ts.DefaultPivotStyle = root.tableStyles->defaultPivotStyle;
        for (const auto& t : root.tableStyles->tableStyle) {
            TXc12TableStyle* style = ts.Add();
            style->SetName(t->name);
            style->SetPivot(t->pivot);
            style->SetTable(t->table);
            for (const auto& e : t->tableStyleElement) {
                TXc12TableStyleElement* el = style->GetElements().Add();
                el->SetType(e->type);
                el->SetSize(e->size);
                if (e->dxfId >= 0 && e->dxfId < ss.DXFs().Count())
                    el->SetDXF(ss.DXFs().Items(e->dxfId));
                else
                    Warn(Format("Styles: table style \"%s\" names differential format %d, which does not exist",
                                t->name.c_str(), e->dxfId));
            }
        }
    }

    if (root.colors->Available()) {
        if (root.colors->indexedColors->Available()) {
            const auto& list = root.colors->indexedColors->rgbColor;
            if (size_t(list.Count()) > Xc12IndexColorPalette.size())
                Warn(Format("Styles: %d indexed colours, the palette keeps the first %zu", list.Count(),
                            Xc12IndexColorPalette.size()));
            const int n = std::min(list.Count(), int(Xc12IndexColorPalette.size()));
            for (int i = 0; i < n; ++i) {
                const uint32_t argb = uint32_t(list.GetItems(i).rgb);
                ss.IndexedColors().Add()->SetRGB(argb);
                Xc12IndexColorPalette[size_t(i)] = ArgbToResolved(argb);
            }
        }
        if (root.colors->mruColors->Available())
            for (const auto& c : root.colors->mruColors->color) ss.MruColors().AddColor(ReadColor(*c));
    }
}
