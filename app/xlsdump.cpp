// xlsdump — prints a workbook's sheets and every stored cell, one line per cell:
//   <sheet>!<ref> <tab> <type> <tab> <value text> <tab> <number format of the cell's style>
// Usage: xlsdump FILE [--warnings]. Exit 0 when the file loads, 1 when it does not.
// Texts are UTF-8; tabs, line breaks and backslashes in them are written \t, \n, \r and \\.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "UException.h"
#include "UStrUtils.h"
#include "UXLSReadXLSX.h"

namespace {

std::string Escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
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

std::string ValueText(TXLSCellMMU& cells, const TXLSCellLocator& c, TXLSCellType t) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsdump FILE [--warnings]\n");
        return 1;
    }
    const bool warnings = argc > 2 && std::strcmp(argv[2], "--warnings") == 0;
    TXLSXBook book;
    if (warnings) {
        book.Errors.SetFilter(0);
        book.Errors.SetHideXMLWarnings(false);
        book.Errors.OnError = [](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        };
    }
    try {
        LoadWorkbookFile(book, argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
    static const char* const kinds[] = {"worksheet", "chartsheet", "other"};
    static const char* const states[] = {"visible", "hidden", "veryHidden"};
    std::printf("# sheets %zu, shared strings %d, cell formats %d, date1904 %d\n", book.Sheets.size(),
                book.SST.Count(), book.StyleSheet.XFs().Count(), int(book.Date1904));
    for (const auto& sh : book.Sheets)
        std::printf("# sheet \"%s\" %s %s\n", Escaped(sh->Name).c_str(), kinds[sh->Kind], states[sh->State % 3]);
    for (const auto& sh : book.Sheets) {
        TXLSCellMMU& cells = *sh->Cells;
        const std::string prefix = Escaped(sh->Name) + "!";
        cells.BeginIterate(0);
        if (cells.IterRow() < 0) continue;
        do {
            while (cells.IterateNextCell()) {
                const TXLSCellLocator& c = cells.IterCell();
                const TXLSCellType t = cells.GetCellType(c);
                const int xf = cells.GetStyle(c);
                const TXc12XF* x = xf >= 0 && xf < book.StyleSheet.XFs().Count() ? book.StyleSheet.XFs().Items(xf) : nullptr;
                const std::string fmt = x && x->GetNumberFormat() ? x->GetNumberFormat()->GetFormatString() : "";
                std::printf("%s%s\t%s\t%s\t%s\n", prefix.c_str(), ColRowToRefStr(cells.IterCol(), cells.IterRow()).c_str(),
                            TypeName(t), Escaped(ValueText(cells, c, t)).c_str(), Escaped(fmt).c_str());
            }
        } while (cells.IterateNextRow());
    }
    return 0;
}
