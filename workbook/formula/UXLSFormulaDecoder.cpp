// UXLSFormulaDecoder.cpp — a stack of texts over the tokens.
#include "UXLSFormulaDecoder.h"

#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSCellMMU.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaNames.h"
#include "UXLSFuncTables.h"
#include "UXLSPtgs.h"
#include "UXc12Utils.h"

namespace {

// A chain of master cells is followed this deep at most (a cell may point at itself).
constexpr int kMaxMasterDepth = 8;

const char* const kOperators[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};

std::string ErrorText(uint8_t index) { return index < 9 && index > 0 ? CellErrorTexts[index] : "#REF!"; }

std::string Units(const uint8_t* p, size_t n) {
    std::u16string w(n, u'\0');
    for (size_t i = 0; i < n; ++i) w[i] = char16_t(GetU16LE(p + 2 * i));
    return Utf16ToUtf8(w);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A sheet name that the tokenizer reads back unquoted.
bool PlainSheetName(const std::string& name) {
    if (name.empty() || name == "TRUE" || name == "FALSE") return false;
    if (!IsAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.') return false;
    return true;
}

std::string Quote(const std::string& text) {
    std::string s = "'";
    for (char c : text) {
        if (c == '\'') s += '\'';
        s += c;
    }
    return s + "'";
}

std::string EscapeTableColumn(const std::string& name) {
    std::string s;
    for (char c : name) {
        if (c == '[' || c == ']' || c == '#' || c == '\'') s += '\'';
        s += c;
    }
    return s;
}

size_t TokenSize(const uint8_t* p, size_t left) {
    const uint8_t id = p[0];
    if (id == xptgStr || id == xptgFuncName) {
        const size_t head = id == xptgStr ? 3 : 4;
        if (left < head) return 0;
        return head + 2 * size_t(GetU16LE(p + head - 2));
    }
    return XLSPtgSize(id);
}

// An area; whole columns (A:B) and whole rows (1:2) in their short form.
std::string AreaText(const uint8_t* p) {
    const uint32_t r1 = GetU32LE(p), r2 = GetU32LE(p + 4);
    const uint16_t c1 = GetU16LE(p + 8), c2 = GetU16LE(p + 10);
    const auto col = [](uint16_t c) { return std::string(c & XLS_COL_ABS ? "$" : "") + ColToStr(c & 0x7FFF); };
    const auto row = [](uint32_t r) {
        return std::string(r & XLS_ROW_ABS ? "$" : "") + std::to_string((r & 0x7FFFFFFF) + 1);
    };
    if (r1 == 0 && r2 == uint32_t(XLS_MAXROW)) return col(c1) + ":" + col(c2);
    if (c1 == 0 && c2 == XLS_MAXCOL) return row(r1) + ":" + row(r2);
    return PackedAreaToRefStr(c1, int(r1), c2, int(r2));
}

}  // namespace

std::string PackedCellToRefStr(uint16_t col, uint32_t row) {
    return ColRowToRefStrAbs(col & 0x7FFF, int(row & 0x7FFFFFFF), col & XLS_COL_ABS, row & XLS_ROW_ABS);
}

TXLSFormulaDecoder::TXLSFormulaDecoder(const IFormulaNameResolver* names, const TFormatSettings& settings)
    : names_(names), settings_(settings) {
    listSep_ = std::string(1, settings.ListSeparator);
    arrayColSep_.assign(1, settings.DecimalSeparator == ',' ? '\\' : ',');
}

std::string SheetRangeText(const std::string& first, const std::string& last) {
    if (last.empty()) return PlainSheetName(first) ? first : Quote(first);
    return PlainSheetName(first) && PlainSheetName(last) ? first + ":" + last : Quote(first + ":" + last);
}

std::string TXLSFormulaDecoder::SheetPrefix(int sheet1, int sheet2) const {
    const std::string a = names_ ? names_->SheetName(sheet1) : std::string();
    const std::string b = sheet2 >= 0 && names_ ? names_->SheetName(sheet2) : std::string();
    return SheetRangeText(a, sheet2 < 0 ? std::string() : b);
}

std::string TXLSFormulaDecoder::BookPrefix(bool nameFlag, int book, int sheet1, int sheet2) const {
    std::string bookText = nameFlag || !names_ ? std::string() : names_->XLinkFileName(book);
    if (bookText.empty()) bookText = std::to_string(book + 1);  // a link without a file name
    std::string sheets = names_ ? names_->XLinkSheetName(book, sheet1) : std::string();
    bool plain = PlainSheetName(sheets);
    if (sheet2 >= 0) {
        const std::string b = names_ ? names_->XLinkSheetName(book, sheet2) : std::string();
        plain = plain && PlainSheetName(b);
        sheets += ":" + b;
    }
    for (char c : bookText)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.') plain = false;
    const std::string text = "[" + bookText + "]" + sheets;
    return plain ? text : Quote(text);
}

std::string TXLSFormulaDecoder::Decode(TXLSCellMMU* cells, int sheetIndex, bool nameFlag, const uint8_t* ptgs,
                                       size_t length) {
    return DecodeLevel(cells, sheetIndex, nameFlag, ptgs, length, 0);
}

std::string TXLSFormulaDecoder::DecodeLevel(TXLSCellMMU* cells, int sheetIndex, bool nameFlag,
                                            const uint8_t* ptgs, size_t length, int depth) {
    std::vector<std::string> stack;
    std::string spaces;
    int tableSheet = sheetIndex;
    const auto pop = [&stack]() {
        if (stack.empty()) throw EXLSError("Empty decode stack");
        std::string s = std::move(stack.back());
        stack.pop_back();
        return s;
    };
    const auto popN = [&stack](size_t n) {
        if (stack.size() < n) throw EXLSError("Empty decode stack");
        std::vector<std::string> items(std::make_move_iterator(stack.end() - long(n)),
                                       std::make_move_iterator(stack.end()));
        stack.resize(stack.size() - n);
        return items;
    };
    const auto join = [](const std::vector<std::string>& items, const std::string& sep) {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i) s += (i ? sep : std::string()) + items[i];
        return s;
    };
    // The sheet whose table list a table column or special item belongs to: that of the table
    // token that closes its reference.
    const auto itemSheet = [&](size_t from) {
        size_t q = from;
        while (q < length) {
            const size_t n = TokenSize(ptgs + q, length - q);
            if (n == 0 || n > length - q) break;
            if (ptgs[q] == xptgTableRef) {
                const int s = GetU16LE(ptgs + q + 3);
                return s < 255 ? s : sheetIndex;
            }
            q += n;
        }
        return tableSheet;
    };

    size_t pos = 0;
    while (pos < length) {
        const uint8_t* p = ptgs + pos;
        const uint8_t id = p[0];
        if (id == 0) throw EXLSError(Format("Illegal ptgs %.2X", id));
        const size_t size = TokenSize(p, length - pos);
        if (size == 0) throw EXLSError(Format("Unknown Ptg \"%.2X\"", id));
        if (size > length - pos)
            throw EXLSError(Format("Formula tokens end inside a token %.2X at byte %zu", id, pos));
        std::string sp;
        if (id != xptgSpace) sp.swap(spaces);
        switch (id) {
            case xptgSpace: spaces.assign(p[1], ' '); break;
            case xptgIsect: case xptgUnion: case xptgRange: {
                const std::string r = pop(), l = pop();
                const std::string op = id == xptgIsect ? std::string(p[1], ' ') : id == xptgUnion ? listSep_ : ":";
                stack.push_back(l + sp + op + r);
                break;
            }
            case xptgUPlus: case xptgUMinus: stack.push_back(sp + (id == xptgUPlus ? "+" : "-") + pop()); break;
            case xptgPercent: stack.push_back(pop() + sp + "%"); break;
            case xptgParen: stack.push_back(sp + "(" + pop() + ")"); break;
            case xptgErr: stack.push_back(sp + ErrorText(p[1])); break;
            case xptgBool: stack.push_back(sp + (p[1] ? "TRUE" : "FALSE")); break;
            case xptgNum: stack.push_back(sp + FloatToStr(GetF64LE(p + 1), settings_)); break;
            case xptgInt: stack.push_back(sp + std::to_string(int32_t(GetU32LE(p + 1)))); break;
            case xptgStr: {
                std::string s = sp + "\"";
                for (char c : Units(p + 3, GetU16LE(p + 1))) {
                    if (c == '"') s += '"';
                    s += c;
                }
                stack.push_back(s + "\"");
                break;
            }
            case xptgArray: {
                const size_t cols = GetU16LE(p + 1), rows = GetU32LE(p + 3);
                if (cols == 0 || rows == 0) {
                    stack.push_back(sp + "{}");
                    break;
                }
                if (rows > stack.size() || cols * rows > stack.size()) throw EXLSError("Empty decode stack");
                const std::vector<std::string> values = popN(cols * rows);
                std::string s = sp + "{";
                for (size_t r = 0; r < rows; ++r) {
                    if (r) s += ";";
                    for (size_t c = 0; c < cols; ++c) s += (c ? arrayColSep_ : std::string()) + values[r * cols + c];
                }
                stack.push_back(s + "}");
                break;
            }
            case xptgFunc: case xptgFuncVar: case xptgFuncName: {
                std::string name;
                size_t count;
                if (id == xptgFuncName) {
                    name = Units(p + 4, GetU16LE(p + 2));
                    count = p[1];
                } else {
                    const int fid = GetU16LE(p + (id == xptgFunc ? 1 : 2));
                    const TXc12FuncData* r = XLSExcelFuncNames().Record(fid);
                    if (!r) throw EXLSError(Format("Unknown function id \"%d\"", fid));
                    name = r->Name;
                    count = id == xptgFunc ? size_t(r->MinArgs) : p[1];
                }
                stack.push_back(sp + name + "(" + join(popN(count), listSep_) + ")");
                break;
            }
            case xptgName: {
                const int index = GetU16LE(p + 1);
                if (index == 0xFFFF || !names_) {
                    stack.push_back(sp + "#NAME?");
                    break;
                }
                std::string text = names_->NameText(index);
                const int local = names_->NameSheet(index);
                if (local >= 0 && local != sheetIndex) text = SheetPrefix(local, -1) + "!" + text;
                stack.push_back(sp + text);
                break;
            }
            case xptgRef: stack.push_back(sp + PackedCellToRefStr(GetU16LE(p + 5), GetU32LE(p + 1))); break;
            case xptgArea: stack.push_back(sp + AreaText(p + 1)); break;
            case xptgRefErr: case xptgAreaErr: stack.push_back(sp + "#REF!"); break;
            case xptgRef1d: case xptgRef2d: case xptgXRef1d: case xptgXRef2d:
            case xptgArea1d: case xptgArea2d: case xptgXArea1d: case xptgXArea2d: {
                const bool area = id >= xptgArea1d;
                const uint8_t* q = p + (area ? 13 : 7);
                const std::string ref = area ? AreaText(p + 1) : PackedCellToRefStr(GetU16LE(p + 5), GetU32LE(p + 1));
                const bool book = id == xptgXRef1d || id == xptgXRef2d || id == xptgXArea1d || id == xptgXArea2d;
                const bool range = id == xptgRef2d || id == xptgXRef2d || id == xptgArea2d || id == xptgXArea2d;
                int bookIndex = -1;
                if (book) {
                    bookIndex = GetU16LE(q);
                    q += 2;
                }
                const int s1 = q[0], s2 = range ? q[1] : -1;
                const std::string prefix = book ? BookPrefix(nameFlag, bookIndex, s1, s2) : SheetPrefix(s1, s2);
                stack.push_back(sp + prefix + "!" + ref);
                break;
            }
            case xptgErr3d: case xptgRefErr2d: stack.push_back(sp + ErrorText(p[7])); break;
            case xptgAreaErr1d: case xptgAreaErr2d: stack.push_back(sp + ErrorText(p[13])); break;
            case xptgShared: case xptgSharedFmla: case xptgArrayFmla: {
                if (!cells) throw EXLSError("Decode formula with ACells = Nil");
                if (depth >= kMaxMasterDepth) throw EXLSError("Formula master cells refer to each other");
                TXLSCellLocator cell;
                if (!cells->LocateCell(GetU16LE(p + 1), int(GetU32LE(p + 3)), cell))
                    throw EXLSError("Formula master cell is missing");
                if (cells->IsFormulaCompiled(cell)) {
                    int n = 0;
                    const uint8_t* master = cells->GetFormulaPtgs(cell, n);
                    stack.push_back(sp + DecodeLevel(cells, sheetIndex, nameFlag, master, size_t(n), depth + 1));
                } else {
                    stack.push_back(sp + cells->GetFormulaText(cell));
                }
                break;
            }
            case xptgTable: {
                const uint8_t flags = p[1];
                const auto input = [&](int which) {
                    if (flags & (which == 0 ? 1 : 2)) return std::string("#REF!");
                    const uint8_t* q = p + 2 + 6 * which;
                    return ColRowToRefStr(GetU16LE(q), int(GetU32LE(q + 2)));
                };
                std::string s = sp + "TABLE(";
                if (flags & 4) s += input(0) + listSep_ + input(1);
                else if (flags & 8) s += input(0) + listSep_;
                else s += listSep_ + input(0);
                stack.push_back(s + ")");
                break;
            }
            case xptgTableRef: {
                const int table = GetU16LE(p + 1), sheet = GetU16LE(p + 3);
                if (sheet < 255) tableSheet = sheet;
                const TXLSFormulaTable* t = names_ ? names_->Table(tableSheet, table) : nullptr;
                if (!t) throw EXLSError(Format("Unknown table index %d", table));
                const std::vector<std::string> items = popN(p[5]);
                if (items.empty()) stack.push_back(sp + t->Name + "[]");
                else if (items.size() == 1 && items[0].find("]:[") == std::string::npos) stack.push_back(sp + t->Name + items[0]);
                else stack.push_back(sp + t->Name + "[" + join(items, listSep_) + "]");
                break;
            }
            case xptgTableCol: {
                const TXLSFormulaTable* t = names_ ? names_->Table(itemSheet(pos), GetU16LE(p + 1)) : nullptr;
                const int c = GetU16LE(p + 3);
                if (!t || c >= int(t->Columns.size())) throw EXLSError(Format("Unknown table column %d", c));
                stack.push_back(sp + "[" + EscapeTableColumn(t->Columns[size_t(c)]) + "]");
                break;
            }
            case xptgTableSpecial: {
                static const char* const kItems[] = {"_ERROR_", "#All", "#Data", "#Headers", "#Totals", "#This Row"};
                stack.push_back(sp + "[" + (p[1] <= 5 ? kItems[p[1]] : kItems[0]) + "]");
                break;
            }
            case xptgMissArg: stack.push_back(sp); break;
            case xptgClosePar: break;
            default:
                if (id >= xptgAdd && id <= xptgNE) {
                    const std::string r = pop(), l = pop();
                    stack.push_back(l + sp + kOperators[id - xptgAdd] + r);
                } else {
                    throw EXLSError(Format("Unknown Ptg \"%.2X\"", id));
                }
        }
        pos += size;
    }
    return stack.empty() ? std::string("???") : stack.back();
}
