#include "UXLSXBookDump.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "UXLSReadXLSX.h"

namespace {

void Append(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (size_t(n) < sizeof buf) {
        out.append(buf, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    out.append(big.data(), size_t(n));
}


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

void DumpXLSXBook(TXLSXBook& book, std::string& out) {
    static const char* const kinds[] = {"worksheet", "chartsheet", "other"};
    static const char* const states[] = {"visible", "hidden", "veryHidden"};
    Append(out, "# sheets %zu, shared strings %d, cell formats %d\n", book.Sheets.size(), book.SST.Count(),
                book.StyleSheet.XFs().Count());
    Append(out, "# date1904 %d\n", int(book.Date1904));
    for (const auto& sh : book.Sheets)
        Append(out, "# sheet \"%s\" %s %s\n", Escaped(sh->Name).c_str(), kinds[sh->Kind], states[sh->State % 3]);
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
                Append(out, "%s%s\t%s\t%s\t%s\n", prefix.c_str(), ColRowToRefStr(cells.IterCol(), cells.IterRow()).c_str(),
                            TypeName(t), Escaped(ValueText(cells, c, t)).c_str(), Escaped(fmt).c_str());
            }
        } while (cells.IterateNextRow());
    }
}
