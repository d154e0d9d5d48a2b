#include "UXLSXBookDump.h"

#include <charconv>
#include <variant>

#include "UCorvasse5.h"
#include "UXc12DataSST.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DefinedNames.h"

namespace {

void AppendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
}

const char* TypeName(TXLSCellType t) {
    switch (t) {
    case xctBlank: return "blank";
    case xctBoolean: return "boolean";
    case xctError: return "error";
    case xctString: return "string";
    case xctFloat: return "number";
    case xctFloatFormula: return "formula-number";
    case xctStringFormula: return "formula-string";
    case xctBooleanFormula: return "formula-boolean";
    case xctErrorFormula: return "formula-error";
    default: return "none";
    }
}

// The shortest text that reads back the same double.
std::string NumberText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string ErrorText(TXc12CellError e) { return e == errUnknown ? "#UNKNOWN" : CellErrorTexts[e]; }

std::string StoredText(TXLSCellMMU& cells, const TXLSCellLocator& c, TXLSCellType t) {
    switch (t) {
    case xctBoolean: return cells.GetBoolean(c) ? "TRUE" : "FALSE";
    case xctError: return ErrorText(cells.GetError(c));
    case xctString: return std::string(cells.GetStringView(c));
    case xctFloat: return NumberText(cells.GetFloat(c));
    case xctFloatFormula: return NumberText(cells.GetFormulaFloat(c));
    case xctStringFormula: return cells.GetFormulaString(c);
    case xctBooleanFormula: return cells.GetFormulaBoolean(c) ? "TRUE" : "FALSE";
    case xctErrorFormula: return ErrorText(cells.GetFormulaError(c));
    default: return "";
    }
}

std::string VariantText(const TXLSVariant& v) {
    switch (v.index()) {
    case 0: return "error:" + std::to_string(int(std::get<uint8_t>(v)));
    case 1: return std::get<bool>(v) ? "bool:true" : "bool:false";
    case 2: return "number:" + NumberText(std::get<double>(v));
    default: return "text:" + std::get<std::string>(v);
    }
}

// Defined names with their scope and definition.
void DumpNames(TXc12Manager& m, std::string& out) {
    TXLSNames& names = m.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        TXLSName& n = names.GetItems(i);
        const std::string label = n.Name.empty() && n.BuiltIn < BuiltInNames.size() ? BuiltInNames[n.BuiltIn] : n.Name;
        const bool local = n.LocalSheetId >= 0 && n.LocalSheetId < m.Worksheets().Count();
        std::string definition;
        try {
            definition = n.GetContent();
        } catch (const Exception& e) {
            definition = std::string("error: ") + e.what();
        }
        out += "# name ";
        AppendEscaped(out, label);
        out += "\t";
        if (local) AppendEscaped(out, m.Worksheets().GetItems(n.LocalSheetId)->Name());
        out += "\t";
        AppendEscaped(out, definition);
        out += "\n";
    }
}

}  // namespace

void DumpWorkbook(TCorvasse5& book, std::string& out) {
    TXc12Manager& m = *book.Manager();
    static const char* const states[] = {"visible", "hidden", "veryHidden"};
    out += "# sheets " + std::to_string(book.GetCount()) + ", shared strings " + std::to_string(m.SST().Count()) + "\n";
    out += std::string("# date1904 ") + (m.Date1904() ? "1" : "0") + "\n";
    for (int i = 0; i < book.GetCount(); ++i) {
        TXc12DataWorksheet& d = *book[i]->Data();
        out += "# sheet \"";
        AppendEscaped(out, d.Name());
        out += std::string("\" ") + (d.IsChartSheet() ? "chartsheet " : "") + states[d.State() % 3] + "\n";
    }
    DumpNames(m, out);
    for (int i = 0; i < book.GetCount(); ++i) {
        TXLSWorksheet& ws = *book[i];
        TXLSCellMMU& cells = ws.Data()->Cells();
        std::string prefix;
        AppendEscaped(prefix, ws.Data()->Name());
        prefix += "!";
        // Positions first: the getters may move the store's iteration.
        std::vector<std::pair<int, int>> at;
        cells.BeginIterate(0);
        if (cells.IterRow() >= 0) {
            do {
                while (cells.IterateNextCell()) at.emplace_back(cells.IterCol(), cells.IterRow());
            } while (cells.IterateNextRow());
        }
        for (const auto& [col, row] : at) {
            TXLSCellLocator c;
            if (!cells.LocateCell(col, row, c)) continue;
            const TXLSCellType t = cells.GetCellType(c);
            out += prefix + ColRowToRefStr(col, row) + "\t" + TypeName(t) + "\t";
            AppendEscaped(out, StoredText(cells, c, t));
            out += "\t";
            AppendEscaped(out, ws.GetAsString(col, row));
            out += "\t";
            AppendEscaped(out, VariantText(ws.GetAsVariant(col, row)));
            out += "\t";
            AppendEscaped(out, ws.GetAsFmtString(col, row));
            out += "\n";
            if (t >= xctFloatFormula && t <= xctErrorFormula) {
                std::string text;
                try {
                    text = ws.GetAsFormula(col, row);
                } catch (const Exception& e) {
                    text = std::string("error: ") + e.what();
                }
                out += "# formula " + prefix + ColRowToRefStr(col, row) + "\t";
                AppendEscaped(out, text);
                out += "\n";
            }
        }
    }
}
