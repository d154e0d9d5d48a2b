// SheetPartsDump.h — what a loaded .xls workbook holds beside its cells, one line per item, as
// the fixtures' expected files and the xlrd oracle (xls_parts_oracle.py) have it:
//   KIND TAB KEY (TAB field=value)...
// Kinds: merged, hyperlink, view, pagesetup, margins, header, printoptions, breaks, sheetpr,
// protection, validation, cf, autofilter, filter. Areas are written A1 or A1:B2, lists of areas
// blank-separated in their order; numbers as the shortest text that reads back the same;
// texts escaped as \t \n \r \\.
#pragma once
#include <charconv>
#include <string>
#include <vector>

#include "UBIFF5.h"
#include "UFormulaHandler.h"
#include "UInternalNames.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"
#include "XLSReaderTestUtil.h"

namespace sheetparts {

using xlsread::Escape;

inline std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

inline std::string Area(int c1, int r1, int c2, int r2) {
    if (c1 == c2 && r1 == r2) return ColRowToRefStr(c1, r1);
    return ColRowToRefStr(c1, r1) + ":" + ColRowToRefStr(c2, r2);
}
inline std::string Area(const TXLSCellArea& a) { return Area(a.Col1, a.Row1, a.Col2, a.Row2); }
inline std::string Areas(const TBaseCellAreas& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        const TCellArea* a = list.GetItems(i);
        out += (i ? " " : "") + Area(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2());
    }
    return out;
}

class Line {
public:
    Line(std::string& out, const char* kind, const std::string& key) : out_(out) {
        out_ += kind + ("\t" + Escape(key));
    }
    ~Line() { out_ += '\n'; }
    Line& F(const char* name, const std::string& value) {
        out_ += std::string("\t") + name + "=" + Escape(value);
        return *this;
    }
    Line& F(const char* name, double value) { return F(name, Num(value)); }

private:
    std::string& out_;
};

// The text of a formula, or "!" and the error when it does not decode.
template <class F>
std::string Text(F&& decode) {
    try {
        return decode();
    } catch (const Exception& e) {
        return std::string("!") + e.what();
    }
}

inline void DumpModelSheet(TXc12DataWorksheet& ws, std::string& out) {
    const std::string& sheet = ws.Name();
    TXc12MergedCells& merged = ws.MergedCells();
    for (int i = 0; i < merged.Count(); ++i) {
        const TCellArea* a = merged.GetItems(i);
        Line(out, "merged", sheet + "/" + Area(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2()));
    }
    for (int i = 0; i < ws.Hyperlinks().Count(); ++i) {
        const TXc12Hyperlink& h = ws.Hyperlinks().GetItems(i);
        Line(out, "hyperlink", sheet + "/" + Area(h.Ref))
            .F("type", h.HyperlinkType)
            .F("target", h.TargetType)
            .F("address", h.Address)
            .F("location", h.Location)
            .F("display", h.Display)
            .F("tooltip", h.Tooltip)
            .F("frame", h.TargetFrame);
    }
    const TXc12SheetView& v = ws.SheetViews().GetItems(0);
    std::string selections;
    for (int i = 0; i < v.Selection.Count(); ++i) {
        const TXc12Selection& s = v.Selection.GetItems(i);
        selections += (i ? "|" : "") + std::to_string(s.Pane) + ":" + Area(s.ActiveCell) + ":" +
                      std::to_string(s.ActiveCellId) + ":" + Areas(s.Sqref);
    }
    const TXc12Pane& p = v.Pane;
    std::string custom;
    for (int i = 0; i < ws.CustomSheetViews().Count(); ++i) custom += std::to_string(ws.CustomSheetViews()[i].View);
    Line(out, "view", sheet)
        .F("topLeft", Area(v.TopLeftCell))
        .F("zoom", v.ZoomScale)
        .F("previewZoom", v.ZoomScaleSheetLayoutView)
        .F("color", v.ColorId)
        .F("flags", std::string(v.ShowFormulas ? "1" : "0") + (v.ShowGridLines ? "1" : "0") +
                        (v.ShowRowColHeaders ? "1" : "0") + (v.ShowZeros ? "1" : "0") +
                        (v.DefaultGridColor ? "1" : "0") + (v.RightToLeft ? "1" : "0") +
                        (v.ShowOutlineSymbols ? "1" : "0") + (v.TabSelected ? "1" : "0"))
        .F("pane", Num(p.XSplit) + "," + Num(p.YSplit) + "," + Area(p.TopLeftCell) + "," +
                       std::to_string(p.ActivePane) + "," + std::to_string(p.State))
        .F("selections", selections)
        .F("customViews", custom);
    const TXc12PageSetup& ps = ws.PageSetup();
    Line(out, "pagesetup", sheet)
        .F("paper", ps.PaperSize)
        .F("scale", ps.Scale)
        .F("firstPage", ps.FirstPageNumber)
        .F("fit", std::to_string(ps.FitToWidth) + "x" + std::to_string(ps.FitToHeight))
        .F("dpi", std::to_string(ps.HorizontalDpi) + "x" + std::to_string(ps.VerticalDpi))
        .F("copies", ps.Copies)
        .F("orientation", ps.Orientation)
        .F("pageOrder", ps.PageOrder)
        .F("bw", ps.BlackAndWhite)
        .F("draft", ps.Draft)
        .F("comments", ps.CellComments)
        .F("errors", ps.Errors);
    const TXc12PageMargins& m = ws.PageMargins();
    Line(out, "margins", sheet)
        .F("left", m.Left)
        .F("right", m.Right)
        .F("top", m.Top)
        .F("bottom", m.Bottom)
        .F("header", m.Header)
        .F("footer", m.Footer);
    Line(out, "header", sheet).F("header", ws.HeaderFooter().OddHeader).F("footer", ws.HeaderFooter().OddFooter);
    const TXc12PrintOptions& po = ws.PrintOptions();
    Line(out, "printoptions", sheet)
        .F("gridLines", po.GridLines)
        .F("headings", po.Headings)
        .F("gridSet", po.GridLinesSet)
        .F("hcenter", po.HorizontalCentered)
        .F("vcenter", po.VerticalCentered);
    for (auto [kind, breaks] : {std::pair{"row", &ws.RowBreaks()}, std::pair{"col", &ws.ColBreaks()}}) {
        std::string ids;
        for (int i = 0; i < breaks->Count(); ++i) {
            const TXc12Break& b = breaks->GetItems(i);
            ids += (i ? "|" : "") + std::to_string(b.Id) + ":" + std::to_string(b.Min) + "-" + std::to_string(b.Max);
        }
        Line(out, "breaks", sheet + "/" + kind).F("ids", ids);
    }
    const TXc12SheetPr& pr = ws.SheetPr();
    Line(out, "sheetpr", sheet)
        .F("tab", pr.TabColor.ColorType == exctIndexed ? std::to_string(pr.TabColor.Index) : std::string())
        .F("autoBreaks", pr.PageSetupPr.AutoPageBreaks)
        .F("fitToPage", pr.PageSetupPr.FitToPage)
        .F("outline", std::string(pr.OutlinePr.ApplyStyles ? "1" : "0") + (pr.OutlinePr.SummaryBelow ? "1" : "0") +
                          (pr.OutlinePr.SummaryRight ? "1" : "0"));
    const TXc12SheetProtection& sp = ws.SheetProtection();
    const bool locked[] = {sp.Objects,     sp.Scenarios,        sp.FormatCells, sp.FormatColumns, sp.FormatRows,
                           sp.InsertColumns, sp.InsertRows,     sp.InsertHyperlinks, sp.DeleteColumns,
                           sp.DeleteRows,  sp.SelectLockedCells, sp.Sort,       sp.AutoFilter,   sp.PivotTables,
                           sp.SelectUnlockedCells};
    std::string bits;
    for (bool b : locked) bits += b ? "1" : "0";
    Line(out, "protection", sheet).F("locked", bits);
}

inline void DumpBiffSheet(TSheet& s, const std::string& sheet, TFormulaHandler& formulas, std::string& out) {
    for (int i = 0; i < s.Validations.Count(); ++i) {
        const TDataValidation& v = s.Validations.Items(i);
        Line(out, "validation", sheet + "/" + Areas(v.Areas))
            .F("type", v.ValidationType())
            .F("operator", v.ValidationOperator())
            .F("style", v.ValidationStyle())
            .F("options", v.Options())
            .F("inputTitle", v.InputTitle)
            .F("inputMsg", v.InputMsg)
            .F("errorTitle", v.ErrorTitle)
            .F("errorMsg", v.ErrorMsg)
            .F("formula1", Text([&] { return v.Expression1(); }))
            .F("formula2", Text([&] { return v.Expression2(); }));
    }
    for (int i = 0; i < s.ConditionalFormats.Count(); ++i) {
        const TConditionalFormat& f = s.ConditionalFormats.Items(i);
        const TCondFmtData* conditions[] = {&f.Condition1, &f.Condition2, &f.Condition3};
        for (int k = 0; k < 3; ++k) {
            const TCondFmtData& c = *conditions[k];
            if (k > 0 && c.Tokens1().empty() && c.Tokens2().empty() && !c.FmtFont.Assigned()) continue;
            Line(out, "cf", sheet + "/" + Areas(f.Areas) + "/" + std::to_string(k + 1))
                .F("compare", c.CompareCell())
                .F("operator", c.CompOperator())
                .F("formula1", Text([&] { return c.Formula1(); }))
                .F("formula2", Text([&] { return c.Formula2(); }))
                .F("font", c.FmtFont.Assigned() ? Num(c.FmtFont.Height20()) + "," + Num(c.FmtFont.FontStyle()) + "," +
                                                      Num(c.FmtFont.Color())
                                                : std::string())
                .F("pattern", c.FmtPattern.PatternSet ? Num(c.FmtPattern.FillPattern()) + "," +
                                                            Num(c.FmtPattern.BackColor()) + "," +
                                                            Num(c.FmtPattern.ForeColor())
                                                      : std::string());
        }
    }
    if (s.AutoFilters.EntryCount() || s.AutoFilters.Count()) {
        const TInternalName* db = s.AutoFilters.FilterDatabase();
        Line(out, "autofilter", sheet)
            .F("range", db ? Text([&] {
                return formulas.DecodeFormula(db->Definition.data(), db->Definition.size(), -1);
            })
                           : std::string())
            .F("entries", s.AutoFilters.EntryCount());
        for (int i = 0; i < s.AutoFilters.Count(); ++i) {
            const TAutoFilter* a = s.AutoFilters.GetItems(i);
            if (!a) continue;
            auto criterion = [](const TAutoFilterCondData& d) {
                std::string value;
                switch (d.ValueKind) {
                    case afvNumber: value = Num(d.Number); break;
                    case afvString: value = d.StrValue; break;
                    case afvBoolean: case afvError: value = std::to_string(d.BoolErrValue); break;
                    default: break;
                }
                return std::to_string(d.Operator) + ":" + std::to_string(d.ValueKind) + ":" + value;
            };
            Line(out, "filter", sheet + "/" + std::to_string(i))
                .F("column", a->Column)
                .F("flags", a->Flags)
                .F("c1", criterion(a->Condition1.Data))
                .F("c2", criterion(a->Condition2.Data));
        }
    }
}

// Every worksheet's lines, the model's then the BIFF sheet's.
inline std::string Dump(TBIFF5& biff, TXc12Manager& manager) {
    std::string out;
    for (int i = 0; i < manager.Worksheets().Count() && i < biff.Sheets().Count(); ++i) {
        TXc12DataWorksheet& ws = *manager.Worksheets().GetItems(i);
        DumpModelSheet(ws, out);
        DumpBiffSheet(*biff.GetSheet(i), ws.Name(), biff.Formulas(), out);
    }
    return out;
}

}  // namespace sheetparts
