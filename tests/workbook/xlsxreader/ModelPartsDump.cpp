#include "ModelPartsDump.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "UCorvasse5.h"
#include "UXPGSml.h"
#include "UXc12DataComments.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12DefinedNames.h"
#include "UXc12FileData.h"
#include "UXpgSimpleDOM.h"

namespace {

std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Bool(bool b) { return b ? "1" : "0"; }

std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

std::string Enum(const char* st, uint8_t ordinal) { return std::string(XPGSmlEnumName(st, ordinal)); }

std::string Area(int c1, int r1, int c2, int r2) {
    if (c1 < 0 || r1 < 0) return "";
    if (c1 == c2 && r1 == r2) return ColRowToRefStr(c1, r1);
    return ColRowToRefStr(c1, r1) + ":" + ColRowToRefStr(c2, r2);
}

std::string Area(const TXLSCellArea& a) { return Area(a.Col1, a.Row1, a.Col2, a.Row2); }

std::string Areas(const TBaseCellAreas& areas) {
    std::vector<std::string> texts;
    for (int i = 0; i < areas.Count(); ++i) {
        const TCellArea* a = areas.GetItems(i);
        texts.push_back(Area(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2()));
    }
    std::sort(texts.begin(), texts.end());
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

std::string Color(const TXc12Color& c) { return c.ColorType == exctRgb ? Hex(c.ARGB, 8) : ""; }

class TLine {
public:
    TLine(std::string& out, const char* kind, const std::string& key) : out_(out) {
        out_ += kind;
        out_ += '\t' + Escape(key);
    }
    ~TLine() { out_ += '\n'; }
    TLine& F(const char* name, const std::string& value) {
        out_ += '\t';
        out_ += name;
        out_ += '=' + Escape(value);
        return *this;
    }

private:
    std::string& out_;
};

// The text of the first child of `node` whose name ends in ":" + local (any prefix).
std::string ChildText(TXpgDOMNode& node, const std::string& local) {
    for (int i = 0; i < node.GetCount(); ++i) {
        const std::string& n = node.GetItems(i).Name();
        const size_t colon = n.find(':');
        if ((colon == std::string::npos ? n : n.substr(colon + 1)) == local) return node.GetItems(i).Text();
    }
    return "";
}

void DumpWorkbookParts(TXc12Manager& m, std::string& out) {
    TXLSNames& names = m.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        const TXc12DefinedName& n = names.GetItems(i);
        // openpyxl keeps these three with the sheets, not among the names
        if (n.BuiltIn == bnPrintArea || n.BuiltIn == bnPrintTitles || n.BuiltIn == bnFilterDatabase) continue;
        const std::string name = n.BuiltIn < BuiltInNames.size() ? BuiltInNames[n.BuiltIn] : n.Name;
        TLine(out, "name", name + "/" + (n.LocalSheetId >= 0 ? std::to_string(n.LocalSheetId) : ""))
            .F("value", n.ContentText())
            .F("hidden", Bool(n.Hidden));
    }
    for (int i = 0; i < m.XLinks().Count(); ++i) {
        const TXc12XExternalBook& b = m.XLinks().GetItems(i).Book;
        std::string sheets, defined, cells;
        for (const std::string& s : b.SheetNames) sheets += (sheets.empty() ? "" : "|") + s;
        for (int k = 0; k < b.DefinedNames.Count(); ++k) {
            const TXc12XDefinedName& d = b.DefinedNames.GetItems(k);
            defined += (defined.empty() ? "" : "|") + d.Name + ":" + d.RefersTo + ":" + std::to_string(d.SheetId);
        }
        for (int s = 0; s < b.SheetDataSet.Count(); ++s) {
            const TXc12XSheetData& sd = b.SheetDataSet.GetItems(s);
            for (int r = 0; r < sd.Count(); ++r)
                for (int c = 0; c < sd.GetItems(r).Count(); ++c) {
                    const TXc12XCell& x = sd.GetItems(r).GetItems(c);
                    std::string v;
                    switch (x.ValueType()) {
                    case xvtNil: v = "nil"; break;
                    case xvtBoolean: v = "b:" + Bool(x.AsBoolean()); break;
                    case xvtError:
                        v = "e:" + std::string(x.AsError() == errUnknown ? "#UNKNOWN" : CellErrorTexts[x.AsError()]);
                        break;
                    case xvtString: v = "str:" + x.AsString(); break;
                    default: v = "n:" + Number(x.AsFloat()); break;
                    }
                    cells += (cells.empty() ? "" : ";") + std::to_string(sd.SheetId) + "!" +
                             ColRowToRefStr(x.Col, x.Row) + "=" + v;
                }
        }
        TLine(out, "xlink", std::to_string(i + 1))
            .F("target", b.Target)
            .F("sheets", sheets)
            .F("names", defined)
            .F("cells", cells);
    }
    TXpgDOMNode& root = m.FileData().CoreProps().Root();
    if (root.GetCount() > 0) {
        TXpgDOMNode& core = root.GetItems(0);
        TLine line(out, "docprops", "core");
        for (const char* f : {"creator", "title", "subject", "description", "keywords", "category", "lastModifiedBy",
                              "created", "modified"})
            line.F(f, ChildText(core, f));
    }
}

void DumpFilterColumns(std::string& out, const std::string& key, TXc12AutoFilter& af) {
    for (int i = 0; i < af.Columns().Count(); ++i) {
        TXc12FilterColumn& c = af.Columns().GetItems(i);
        std::string values, custom;
        for (const std::string& v : c.Filters.Values) values += (values.empty() ? "" : "|") + v;
        if (c.CustomFilters.Assigned) {
            custom = Enum("ST_FilterOperator", c.CustomFilters.Filter1.Operator) + ":" + c.CustomFilters.Filter1.Val;
            if (c.CustomFilters.Filter2.Val.size() || c.CustomFilters.Filter2.Operator)
                custom += "|" + Enum("ST_FilterOperator", c.CustomFilters.Filter2.Operator) + ":" +
                          c.CustomFilters.Filter2.Val;
        }
        TLine(out, "filter", key + "/" + std::to_string(c.ColId))
            .F("values", values)
            .F("blank", Bool(c.Filters.Blank))
            .F("custom", custom)
            .F("top10", c.Top10.Assigned ? Bool(c.Top10.Top) + ":" + Bool(c.Top10.Percent) + ":" + Number(c.Top10.Val) : "")
            .F("dynamic", c.DynamicFilter.Type == 255 ? "" : Enum("ST_DynamicFilterType", c.DynamicFilter.Type));
    }
}

void DumpSheetParts(TXc12DataWorksheet& ws, std::string& out) {
    const std::string& sheet = ws.Name();
    for (int i = 0; i < ws.Tables().Count(); ++i) {
        TXc12Table& t = ws.Tables().GetItems(i);
        std::string columns;
        for (int c = 0; c < t.Columns().Count(); ++c) columns += (c ? "|" : "") + t.Columns().GetItems(c).Name;
        TLine(out, "table", sheet + "/" + t.Name)
            .F("displayName", t.DisplayName)
            .F("ref", Area(t.Ref))
            .F("headerRowCount", std::to_string(t.HeaderRowCount))
            .F("totalsRowCount", std::to_string(t.TotalsRowCount))
            .F("columns", columns)
            .F("style", t.StyleInfo().Name)
            .F("rowStripes", Bool(t.StyleInfo().ShowRowStripes))
            .F("columnStripes", Bool(t.StyleInfo().ShowColumnStripes))
            .F("autofilter", Area(t.AutoFilter().Ref));
        DumpFilterColumns(out, sheet + "/" + t.Name, t.AutoFilter());
    }
    TXc12AutoFilter& af = ws.AutoFilter();
    if (af.Ref.Col1 >= 0) {
        TXc12SortState& s = af.SortState();
        std::string conditions;
        for (int i = 0; i < s.ConditionCount(); ++i)
            conditions += (i ? "|" : "") + Area(s.Conditions(i).Ref) + ":" + Bool(s.Conditions(i).Descending);
        TLine(out, "autofilter", sheet).F("ref", Area(af.Ref)).F("sort", Area(s.Ref)).F("conditions", conditions);
        DumpFilterColumns(out, sheet, af);
    }
    TXc12DataValidations& dvs = ws.DataValidations();
    for (int i = 0; i < dvs.Count(); ++i) {
        TXc12DataValidation& v = dvs.GetItems(i);
        TLine(out, "validation", sheet + "/" + Areas(v.Sqref))
            .F("type", Enum("ST_DataValidationType", v.Type))
            .F("operator", Enum("ST_DataValidationOperator", v.Operator))
            .F("errorStyle", Enum("ST_DataValidationErrorStyle", v.ErrorStyle))
            .F("allowBlank", Bool(v.AllowBlank))
            .F("showDropDown", Bool(v.ShowDropDown))
            .F("showInputMessage", Bool(v.ShowInputMessage))
            .F("showErrorMessage", Bool(v.ShowErrorMessage))
            .F("errorTitle", v.ErrorTitle)
            .F("error", v.Error)
            .F("promptTitle", v.PromptTitle)
            .F("prompt", v.Prompt)
            .F("formula1", v.Formula1)
            .F("formula2", v.Formula2);
    }
    TXc12ConditionalFormattings& cfs = ws.ConditionalFormatting();
    for (int i = 0; i < cfs.Count(); ++i) {
        TXc12ConditionalFormatting& cf = cfs.GetItems(i);
        for (int k = 0; k < cf.CfRules.Count(); ++k) {
            TXc12CfRule& r = cf.CfRules.GetItems(k);
            std::string formulas, scale, bar, icons;
            for (int f = 0; f < 3 && !r.Formulas(f).empty(); ++f) formulas += (f ? "|" : "") + r.Formulas(f);
            auto cfvos = [](const TXc12Cfvos& list) {
                std::string s;
                for (int c = 0; c < list.Count(); ++c)
                    s += (c ? "|" : "") + Enum("ST_CfvoType", list.GetItems(c).Type) + ":" + list.GetItems(c).Val;
                return s;
            };
            if (r.Type == 2) {
                scale = cfvos(r.ColorScale.Cfvos);
                for (int c = 0; c < r.ColorScale.Colors.Count(); ++c) scale += "|" + Color(r.ColorScale.Colors.GetItems(c));
            }
            if (r.Type == 3) bar = cfvos(r.DataBar.Cfvos) + "|" + Color(r.DataBar.Color);
            if (r.Type == 4) icons = Enum("ST_IconSetType", r.IconSet.IconSet) + "|" + cfvos(r.IconSet.Cfvos);
            TLine(out, "cf", sheet + "/" + Areas(cf.Sqref) + "/" + std::to_string(r.Priority))
                .F("type", r.Type == 255 ? "" : Enum("ST_CfType", r.Type))
                .F("operator", r.Operator == 255 ? "" : Enum("ST_ConditionalFormattingOperator", r.Operator))
                .F("formulas", formulas)
                .F("dxf", Bool(r.DXF != nullptr))
                .F("stopIfTrue", Bool(r.StopIfTrue))
                .F("colorScale", scale)
                .F("dataBar", bar)
                .F("iconSet", icons);
        }
    }
    TXc12Comments& comments = ws.Comments();
    for (int i = 0; i < comments.Count(); ++i) {
        TXc12Comment& c = comments.GetItems(i);
        TLine(out, "comment", sheet + "/" + ColRowToRefStr(c.Col(), c.Row()))
            .F("author", c.GetAuthor() ? c.GetAuthor()->Name : "")
            .F("text", c.Text);
    }
    TXc12Hyperlinks& links = ws.Hyperlinks();
    for (int i = 0; i < links.Count(); ++i) {
        TXc12Hyperlink& h = links.GetItems(i);
        TLine(out, "hyperlink", sheet + "/" + Area(h.Ref))
            .F("address", h.Address)
            .F("type", std::to_string(h.HyperlinkType))
            .F("location", h.Location)
            .F("tooltip", h.Tooltip)
            .F("display", h.Display);
    }
    for (int i = 0; i < ws.SheetViews().Count(); ++i) {
        TXc12SheetView& v = ws.SheetViews().GetItems(i);
        std::string selections;
        for (int k = 0; k < v.Selection.Count(); ++k) {
            TXc12Selection& s = v.Selection.GetItems(k);
            selections += (k ? "|" : "") + Enum("ST_Pane", s.Pane) + ":" + Area(s.ActiveCell) + ":" + Areas(s.Sqref);
        }
        const TXc12Pane& p = v.Pane;
        TLine(out, "view", sheet + "/" + std::to_string(i))
            .F("tabSelected", Bool(v.TabSelected))
            .F("zoomScale", std::to_string(v.ZoomScale))
            .F("view", Enum("ST_SheetViewType", v.View))
            .F("topLeftCell", Area(v.TopLeftCell))
            .F("showGridLines", Bool(v.ShowGridLines))
            .F("rightToLeft", Bool(v.RightToLeft))
            .F("pane", Number(p.XSplit) + "," + Number(p.YSplit) + "," + Area(p.TopLeftCell) + "," +
                           Enum("ST_Pane", p.ActivePane) + "," + Enum("ST_PaneState", p.State))
            .F("selections", selections);
    }
    const TXc12SheetPr& pr = ws.SheetPr();
    TLine(out, "sheetpr", sheet)
        .F("tabColor", Color(pr.TabColor))
        .F("codeName", pr.CodeName)
        .F("filterMode", Bool(pr.FilterMode))
        .F("fitToPage", Bool(pr.PageSetupPr.FitToPage));
    const TXc12PageSetup& ps = ws.PageSetup();
    TLine(out, "pagesetup", sheet)
        .F("orientation", Enum("ST_Orientation", ps.Orientation))
        .F("paperSize", std::to_string(ps.PaperSize))
        .F("scale", std::to_string(ps.Scale))
        .F("fitToWidth", std::to_string(ps.FitToWidth))
        .F("fitToHeight", std::to_string(ps.FitToHeight))
        .F("firstPageNumber", std::to_string(ps.FirstPageNumber))
        .F("pageOrder", Enum("ST_PageOrder", ps.PageOrder))
        .F("blackAndWhite", Bool(ps.BlackAndWhite))
        .F("draft", Bool(ps.Draft))
        .F("copies", std::to_string(ps.Copies));
    const TXc12PageMargins& pm = ws.PageMargins();
    TLine(out, "margins", sheet)
        .F("left", Number(pm.Left))
        .F("right", Number(pm.Right))
        .F("top", Number(pm.Top))
        .F("bottom", Number(pm.Bottom))
        .F("header", Number(pm.Header))
        .F("footer", Number(pm.Footer));
    TLine(out, "header", sheet).F("oddHeader", ws.HeaderFooter().OddHeader).F("oddFooter", ws.HeaderFooter().OddFooter);
    const TXc12PrintOptions& po = ws.PrintOptions();
    TLine(out, "printoptions", sheet)
        .F("gridLines", Bool(po.GridLines))
        .F("headings", Bool(po.Headings))
        .F("horizontalCentered", Bool(po.HorizontalCentered))
        .F("verticalCentered", Bool(po.VerticalCentered));
    const TXc12SheetProtection& sp = ws.SheetProtection();
    TLine(out, "protection", sheet)
        .F("sheet", Bool(sp.Sheet))
        .F("password", sp.Password ? Hex(sp.Password, 4) : "")
        .F("objects", Bool(sp.Objects))
        .F("formatCells", Bool(sp.FormatCells))
        .F("sort", Bool(sp.Sort));
    for (auto [kind, breaks] : {std::pair{"row", &ws.RowBreaks()}, std::pair{"col", &ws.ColBreaks()}}) {
        std::string ids;
        for (int i = 0; i < breaks->Count(); ++i) ids += (i ? "|" : "") + std::to_string(breaks->GetItems(i).Id);
        TLine(out, "breaks", sheet + "/" + kind).F("ids", ids);
    }
}

}  // namespace

void DumpModelParts(TCorvasse5& book, std::string& out) {
    TXc12Manager& m = *book.Manager();
    DumpWorkbookParts(m, out);
    for (int i = 0; i < m.Worksheets().Count(); ++i) {
        TXc12DataWorksheet& ws = *m.Worksheets().GetItems(i);
        if (!ws.IsChartSheet()) DumpSheetParts(ws, out);
    }
}
