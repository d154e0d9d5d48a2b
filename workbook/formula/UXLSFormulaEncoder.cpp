// UXLSFormulaEncoder.cpp — shunting-yard compilation of a token list.
#include "UXLSFormulaEncoder.h"

#include <cmath>
#include <cstring>

#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaNames.h"
#include "UXLSFuncTables.h"
#include "UXLSPtgs.h"
#include "UXLSTokenizer.h"
#include "UXc12Utils.h"

namespace {

// Unwinds an encoding after a reported error that the error manager did not raise.
struct TEncodeAbort {};

bool IsOpener(uint8_t id) {
    return id == xptgParen || id == xptgArray || id == xptgFunc || id == xptgFuncVar || id == xptgFuncName ||
           id == xptgTableRef;
}

uint8_t OperatorOfKind(uint8_t kind) {
    switch (kind) {
        case xttPower: return xptgPower;
        case xttMul: return xptgMul;
        case xttDiv: return xptgDiv;
        case xttAdd: return xptgAdd;
        case xttSub: return xptgSub;
        case xttUMinus: return xptgUMinus;
        case xttUPlus: return xptgUPlus;
        case xttConcat: return xptgConcat;
        case xttEQ: return xptgEQ;
        case xttNE: return xptgNE;
        case xttLT: return xptgLT;
        case xttLE: return xptgLE;
        case xttGT: return xptgGT;
        case xttGE: return xptgGE;
        case xttPercent: return xptgPercent;
        default: return 0;
    }
}

// The name without the prefix that files put before functions of later versions.
std::string_view StripFuncPrefix(std::string_view name) {
    for (const char* p : {"_xlfn.", "_xlws."})
        if (StartsText(p, name)) name.remove_prefix(std::strlen(p));
    return name;
}

void PutArea(uint8_t* p, uint32_t r1, uint32_t r2, uint16_t c1, uint16_t c2) {
    PutU32LE(p, r1);
    PutU32LE(p + 4, r2);
    PutU16LE(p + 8, c1);
    PutU16LE(p + 10, c2);
}

}  // namespace

TXLSFormulaEncoder::TXLSFormulaEncoder(TXLSErrorManager& errors, const IFormulaNameResolver* names)
    : errors_(errors), names_(names) {
    buf_.reserve(8191);
}

int TXLSFormulaEncoder::Precedence(uint8_t id) const {
    switch (id) {
        case xptgIsect: case xptgUnion: case xptgRange: return 38;
        case xptgUPlus: case xptgUMinus: return 37;
        case xptgPercent: return 36;
        case xptgPower: return 35;
        case xptgMul: case xptgDiv: return 34;
        case xptgAdd: case xptgSub: return 33;
        case xptgConcat: return 32;
        case xptgLT: case xptgLE: case xptgGE: case xptgGT: return 31;
        case xptgEQ: case xptgNE: return 30;
        case xptgListSep: return 6;
        case xptgTableRef: return 5;
        case xptgFuncVar: return 4;
        case xptgFunc: case xptgFuncName: return 3;
        case xptgParen: return 2;
        case xptgArray: return 1;
        default: throw EXLSError(Format("Unknown operator %.2X", id));
    }
}

void TXLSFormulaEncoder::Fail(int code, const std::string& text) {
    failed_ = true;
    errors_.Error(text, code);
    throw TEncodeAbort();
}

void TXLSFormulaEncoder::Fail(const std::string& message) {
    failed_ = true;
    throw EXLSError(message);
}

size_t TXLSFormulaEncoder::NewToken(uint8_t id, size_t size) {
    const size_t off = buf_.size();
    buf_.resize(off + size, 0);
    buf_[off] = id;
    return off;
}

int TXLSFormulaEncoder::NextKind(int from) const {
    for (int i = from; i < tokens_->Count(); ++i) {
        const uint8_t k = tokens_->GetItems(i).Kind;
        if (k != xttWhitespace && k != xttSpace) return k;
    }
    return -1;
}

bool TXLSFormulaEncoder::InnerIs(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const {
    for (auto it = ops_.rbegin(); it != ops_.rend(); ++it) {
        if (!IsOpener(it->Id)) continue;
        return it->Id == a || (b && it->Id == b) || (c && it->Id == c) || (d && it->Id == d);
    }
    return false;
}

void TXLSFormulaEncoder::Emit(size_t off) {
    // Keeps the operand stack the decoder will see, so that a formula that does not form one
    // expression never passes as compiled.
    const uint8_t id = buf_[off];
    const auto need = [this](size_t n) {
        if (vals_.size() < n) Fail(4015);
    };
    switch (id) {
        case xptgSpace:
            break;
        case xptgIsect: case xptgRange:
            need(2);
            vals_.pop_back();
            vals_.back() = 1;
            break;
        case xptgUnion:
            need(2);
            if (!vals_[vals_.size() - 1] || !vals_[vals_.size() - 2]) Fail(4018);
            vals_.pop_back();
            break;
        case xptgUPlus: case xptgUMinus: case xptgPercent:
            need(1);
            vals_.back() = 0;
            break;
        case xptgParen:
            need(1);
            break;
        case xptgArray: {
            const size_t n = size_t(GetU16LE(At(off) + 1)) * GetU32LE(At(off) + 3);
            need(n);
            vals_.resize(vals_.size() - n);
            vals_.push_back(0);
            break;
        }
        case xptgFunc: case xptgFuncVar: case xptgFuncName: case xptgTableRef: {
            size_t n;
            if (id == xptgFunc) n = size_t(XLSExcelFuncNames().Record(GetU16LE(At(off) + 1))->MinArgs);
            else if (id == xptgTableRef) n = At(off)[5];
            else n = At(off)[1];
            need(n);
            vals_.resize(vals_.size() - n);
            vals_.push_back(1);  // INDEX, OFFSET and others may give references
            break;
        }
        default:
            if (id >= xptgAdd && id <= xptgNE) {
                need(2);
                vals_.pop_back();
                vals_.back() = 0;
            } else {
                const bool ref = id == xptgRef || id == xptgArea || id == xptgRefErr || id == xptgAreaErr ||
                                 (id >= xptgRef1d && id <= xptgXArea2d) || (id >= xptgErr3d && id <= xptgAreaErr2d) ||
                                 id == xptgName || id == xptgTableCol || id == xptgTableSpecial;
                vals_.push_back(ref ? 1 : 0);
            }
    }
    out_.push_back(off);
}

void TXLSFormulaEncoder::EmitSpaces() {
    if (pendingSpaces_ <= 0) return;
    const size_t off = NewToken(xptgSpace, 2);
    buf_[off + 1] = uint8_t(pendingSpaces_);
    pendingSpaces_ = 0;
    Emit(off);
}

void TXLSFormulaEncoder::EmitOperand(size_t off) {
    EmitSpaces();
    Emit(off);
}

void TXLSFormulaEncoder::EmitOp(const TOp& op) {
    if (op.Spaces > 0) {
        const size_t s = NewToken(xptgSpace, 2);
        buf_[s + 1] = uint8_t(op.Spaces);
        Emit(s);
    }
    if (op.Id == xptgListSep) {
        // A list separator outside a call or array is the union operator.
        buf_[op.Off] = xptgUnion;
    }
    Emit(op.Off);
}

void TXLSFormulaEncoder::PushOperator(uint8_t id, uint8_t data) {
    const size_t off = NewToken(id, id == xptgIsect ? 2 : 1);
    if (id == xptgIsect) buf_[off + 1] = data;
    const int prec = Precedence(id);
    if (id != xptgUPlus && id != xptgUMinus) {
        while (!ops_.empty() && !IsOpener(ops_.back().Id) && Precedence(ops_.back().Id) >= prec) {
            const TOp top = ops_.back();
            ops_.pop_back();
            EmitOp(top);
        }
    }
    TOp op;
    op.Off = off;
    op.Id = id;
    op.Spaces = pendingSpaces_;
    pendingSpaces_ = 0;
    ops_.push_back(op);
}

void TXLSFormulaEncoder::PushOpener(size_t off) {
    TOp op;
    op.Off = off;
    op.Id = buf_[off];
    op.Spaces = pendingSpaces_;
    pendingSpaces_ = 0;
    ops_.push_back(op);
}

void TXLSFormulaEncoder::PopTo(bool includeOpener) {
    // Emits operators down to the innermost opener; with `includeOpener` the opener too.
    while (!ops_.empty() && !IsOpener(ops_.back().Id)) {
        const TOp top = ops_.back();
        ops_.pop_back();
        EmitOp(top);
    }
    if (includeOpener && !ops_.empty()) {
        const TOp top = ops_.back();
        ops_.pop_back();
        EmitOp(top);
    }
}

void TXLSFormulaEncoder::HandleListSep(bool semicolon) {
    pendingSpaces_ = 0;  // spaces before a separator have no place in the tokens
    if (InnerIs(xptgFunc, xptgFuncVar, xptgFuncName)) {
        if (prevKind_ == xttListSep || prevKind_ == xttSemicolon || prevKind_ == xttFunc) {
            const size_t off = NewToken(xptgMissArg, 1);
            Emit(off);
        }
        PopTo(false);
        TOp& f = ops_.back();
        if (++f.Args > 254) Fail(4021, "");
        return;
    }
    if (InnerIs(xptgArray)) {
        PopTo(false);
        TOp& a = ops_.back();
        ++a.Args;
        if (semicolon) {
            if (a.RowCols < 0) a.RowCols = a.Args;
            else if (a.RowCols != a.Args) Fail(4022);
            a.Args = 0;
            ++a.Rows;
        }
        return;
    }
    PushOperator(xptgListSep);
}

void TXLSFormulaEncoder::HandleClose() {
    pendingSpaces_ = 0;
    if (!InnerIs(xptgParen, xptgFunc, xptgFuncVar, xptgFuncName)) Fail(4006);
    const bool func = InnerIs(xptgFunc, xptgFuncVar, xptgFuncName);
    if (func && (prevKind_ == xttListSep || prevKind_ == xttSemicolon)) Emit(NewToken(xptgMissArg, 1));
    PopTo(false);
    TOp& op = ops_.back();
    if (func) {
        const int args = prevKind_ == xttFunc ? 0 : op.Args + 1;
        uint8_t* t = At(op.Off);
        if (op.Id == xptgFunc) {
            const TXc12FuncData* r = XLSExcelFuncNames().Record(GetU16LE(t + 1));
            if (args < r->MinArgs) Fail(4020, r->Name);
            if (args > r->MinArgs) Fail(4021, r->Name);
        } else {
            if (args > 255) Fail(4021, "");
            t[1] = uint8_t(args);
        }
    }
    PopTo(true);
}

void TXLSFormulaEncoder::HandleArrayClose() {
    if (!InnerIs(xptgArray)) Fail(4005);
    PopTo(false);
    TOp& a = ops_.back();
    uint8_t* t = At(a.Off);
    if (GetU32LE(t + 3) != 0) {  // not "{}"
        const int values = a.Args + 1;
        if (a.RowCols >= 0 && a.RowCols != values) Fail(4022);
        PutU16LE(t + 1, uint16_t(values));
        PutU32LE(t + 3, uint32_t(a.Rows));
        if (values > 0xFFFF) Fail(4005);
    }
    PopTo(true);
}

void TXLSFormulaEncoder::HandleNumber(double value) {
    if (negateNext_) {
        value = -value;
        negateNext_ = false;
    }
    size_t off;
    if (value == std::floor(value) && value >= -2147483646.0 && value <= 2147483647.0) {
        off = NewToken(xptgInt, 5);
        PutU32LE(At(off) + 1, uint32_t(int32_t(value)));
    } else {
        off = NewToken(xptgNum, 9);
        std::memcpy(At(off) + 1, &value, 8);
    }
    EmitOperand(off);
}

void TXLSFormulaEncoder::HandleString(const std::string& text) {
    const std::u16string w = Utf8ToUtf16(text);
    if (w.size() > 0xFFFF) Fail(4004);
    const size_t off = NewToken(xptgStr, 3 + 2 * w.size());
    PutU16LE(At(off) + 1, uint16_t(w.size()));
    for (size_t i = 0; i < w.size(); ++i) PutU16LE(At(off) + 3 + 2 * i, uint16_t(w[i]));
    EmitOperand(off);
}

void TXLSFormulaEncoder::HandleName(const std::string& name) {
    const int index = names_ ? names_->FindName(name, sheetIndex_) : -1;
    size_t off;
    if (index >= 0 && index < 0xFFFF) {
        off = NewToken(xptgName, 3);
        PutU16LE(At(off) + 1, uint16_t(index));
    } else {
        off = NewToken(xptgErr, 2);
        buf_[off + 1] = errName;
    }
    EmitOperand(off);
}

void TXLSFormulaEncoder::HandleFunction(const std::string& name) {
    const int id = XLSExcelFuncNames().Find(StripFuncPrefix(name));
    size_t off;
    if (id < 0) {
        const std::u16string w = Utf8ToUtf16(name);
        if (w.size() > 0xFFFF) Fail(4006);
        off = NewToken(xptgFuncName, 4 + 2 * w.size());
        PutU16LE(At(off) + 2, uint16_t(w.size()));
        for (size_t i = 0; i < w.size(); ++i) PutU16LE(At(off) + 4 + 2 * i, uint16_t(w[i]));
    } else if (XLSExcelFuncNames().FixedArgs(id)) {
        off = NewToken(xptgFunc, 3);
        PutU16LE(At(off) + 1, uint16_t(id));
    } else {
        off = NewToken(xptgFuncVar, 4);
        PutU16LE(At(off) + 2, uint16_t(id));
    }
    PushOpener(off);
}

void TXLSFormulaEncoder::HandleReference() {
    const auto kind = [this](int i) -> int { return i < tokens_->Count() ? tokens_->GetItems(i).Kind : -1; };
    const auto tok = [this](int i) -> const TXLSToken& { return tokens_->GetItems(i); };
    int i = index_;
    // Prefix: 0 none, 1 sheet, 2 sheet range, 3 book + sheet, 4 book + sheet range, 5 book only.
    int prefix = 0, book = -1, sheet1 = -1, sheet2 = -1;
    std::string bookText;
    if (kind(i) == xttWorkbook) {
        bookText = tok(i).Text;
        ++i;
        if (kind(i) == xttSheetEnd) {
            prefix = 5;
            ++i;
        } else {
            book = names_ ? names_->FindXLink(bookText) : -1;
            if (book < 0 || book > 0xFFFF) Fail(4012);
            if (kind(i) != xttSheet) Fail(4011);
            sheet1 = names_->FindXLinkSheet(book, tok(i).Text);
            if (sheet1 < 0) Fail(4016, tok(i).Text);
            ++i;
            prefix = 3;
            if (kind(i) == xttRefColon && kind(i + 1) == xttSheet) {
                sheet2 = names_->FindXLinkSheet(book, tok(i + 1).Text);
                if (sheet2 < 0) Fail(4016, tok(i + 1).Text);
                i += 2;
                prefix = 4;
            }
            if (kind(i) != xttSheetEnd) Fail(4013, "!");
            ++i;
        }
    } else if (kind(i) == xttSheet) {
        sheet1 = names_ ? names_->FindSheet(tok(i).Text) : -1;
        if (sheet1 < 0) Fail(4016, tok(i).Text);
        ++i;
        prefix = 1;
        if (kind(i) == xttRefColon && kind(i + 1) == xttSheet) {
            sheet2 = names_->FindSheet(tok(i + 1).Text);
            if (sheet2 < 0) Fail(4016, tok(i + 1).Text);
            i += 2;
            prefix = 2;
        }
        if (kind(i) != xttSheetEnd) Fail(4013, "!");
        ++i;
    }
    if ((sheet1 > 0xFF || sheet2 > 0xFF))
        Fail(Format("Sheet index %d does not fit a formula token", std::max(sheet1, sheet2)));

    const int k = kind(i);
    size_t off = 0;
    if (prefix != 0 && k >= xttErrNull && k <= xttErrGettingData) {
        // The prefix says nothing about an error constant: it is the plain constant, which
        // decodes to text that compiles back to the same token.
        off = NewToken(xptgErr, 2);
        buf_[off + 1] = uint8_t(k - xttErrNull + 1);
        index_ = i;
        EmitOperand(off);
        return;
    }
    if (prefix != 0 && k == xttName) {
        int index = -1;
        if (prefix == 5) {
            if (bookText != "0") Fail(Format("Unknown workbook \"%s\" name", bookText.c_str()));
            index = names_ ? names_->FindName(tok(i).Text, -1) : -1;
        } else if (prefix == 1) {
            index = names_->FindLocalName(tok(i).Text, sheet1);
        } else {
            Fail("Unknown name reference");
        }
        off = NewToken(xptgName, 3);
        PutU16LE(At(off) + 1, index < 0 || index >= 0xFFFF ? 0xFFFF : uint16_t(index));
        index_ = i;
        EmitOperand(off);
        return;
    }
    if (prefix == 5) Fail("Unknown name reference");

    const auto isCol = [](int kk) { return kk == xttCol || kk == xttColAbs; };
    const auto isRow = [](int kk) { return kk == xttRow || kk == xttRowAbs; };
    const auto colOf = [&](int j) { return uint16_t(tok(j).Int | (kind(j) == xttColAbs ? XLS_COL_ABS : 0)); };
    const auto rowOf = [&](int j) { return uint32_t(tok(j).Int) | (kind(j) == xttRowAbs ? XLS_ROW_ABS : 0); };
    bool area = true;
    uint32_t r1 = 0, r2 = 0;
    uint16_t c1 = 0, c2 = 0;
    if (isCol(k) && kind(i + 1) == xttRefColon && isCol(kind(i + 2))) {
        c1 = colOf(i);
        c2 = colOf(i + 2);
        r2 = XLS_MAXROW;
        i += 2;
    } else if (isRow(k) && kind(i + 1) == xttRefColon && isRow(kind(i + 2))) {
        r1 = rowOf(i);
        r2 = rowOf(i + 2);
        c2 = XLS_MAXCOL;
        i += 2;
    } else if (isCol(k) && isRow(kind(i + 1)) && kind(i + 2) == xttRefColon && isCol(kind(i + 3)) &&
               isRow(kind(i + 4))) {
        c1 = colOf(i);
        r1 = rowOf(i + 1);
        c2 = colOf(i + 3);
        r2 = rowOf(i + 4);
        i += 4;
    } else if (isCol(k) && isRow(kind(i + 1))) {
        area = false;
        c1 = colOf(i);
        r1 = rowOf(i + 1);
        i += 1;
    } else {
        Fail(Format("Unknown sheet reference type: \"%.2X\"", k < 0 ? 0 : k));
    }
    static const uint8_t kCell[] = {xptgRef, xptgRef1d, xptgRef2d, xptgXRef1d, xptgXRef2d};
    static const uint8_t kArea[] = {xptgArea, xptgArea1d, xptgArea2d, xptgXArea1d, xptgXArea2d};
    const uint8_t id = area ? kArea[prefix] : kCell[prefix];
    off = NewToken(id, XLSPtgSize(id));
    uint8_t* p = At(off) + 1;
    if (area) {
        PutArea(p, r1, r2, c1, c2);
        p += 12;
    } else {
        PutU32LE(p, r1);
        PutU16LE(p + 4, c1);
        p += 6;
    }
    if (prefix >= 3) {
        PutU16LE(p, uint16_t(book));
        p += 2;
    }
    if (prefix >= 1) *p++ = uint8_t(sheet1);
    if (prefix == 2 || prefix == 4) *p++ = uint8_t(sheet2);
    index_ = i;
    EmitOperand(off);
}

void TXLSFormulaEncoder::HandleTable() {
    const auto kind = [this](int i) -> int { return i < tokens_->Count() ? tokens_->GetItems(i).Kind : -1; };
    int i = index_;
    int sheet = -1, table = -1;
    std::string tableName;
    if (kind(i) == xttTable) {
        tableName = tokens_->GetItems(i).Text;
        table = names_ ? names_->FindTable(tableName, sheet) : -1;
        if (table < 0) Fail(4024, tableName);
        ++i;
    } else {
        sheet = sheetIndex_;
        table = names_ && col_ >= 0 && row_ >= 0 ? names_->FindTableByCell(sheet, col_, row_) : -1;
        if (table < 0) Fail(4024, "at " + (col_ >= 0 && row_ >= 0 ? ColRowToRefStr(col_, row_) : std::string("?")));
    }
    const TXLSFormulaTable* t = names_->Table(sheet, table);
    if (!t) Fail(4024, tableName);
    if (table > 0xFFFF || sheet > 0xFFFF) Fail(4024, tableName);

    // The items and what follows each.
    struct TItem {
        int Kind;
        std::string Text;
        int Sep;
    };
    std::vector<TItem> items;
    while (kind(i) == xttTableCol || kind(i) == xttTableSpecial) {
        TItem it{kind(i), tokens_->GetItems(i).Text, kind(i + 1)};
        const bool more = it.Sep == xttListSep || it.Sep == xttRefColon;
        if (more && it.Kind == xttTableSpecial && it.Sep != xttListSep) Fail(4028);
        if (!more && it.Sep != xttTableEnd && it.Sep != -1) Fail(4028);
        items.push_back(it);
        i += more ? 2 : 1;
        if (!more) break;
    }
    if (!tableName.empty() && kind(i) != xttTableEnd) Fail(4027, tableName);

    // Specials: "#All", "#Data", "#Headers", "#Totals", "#This Row" (codes 1..5).
    static const char* const kSpecials[] = {"ALL", "DATA", "HEADERS", "TOTALS", "THIS ROW"};
    int specialCount = 0, specials[3] = {0, 0, 0};
    bool columnSeen = false;
    for (const TItem& it : items) {
        if (it.Kind == xttTableCol) {
            columnSeen = true;
            continue;
        }
        if (columnSeen) Fail(4030);
        int code = 0;
        for (int s = 0; s < 5; ++s)
            if (UpperCase(it.Text) == kSpecials[s]) code = s + 1;
        if (code == 0 || specialCount == 2) Fail(4026, "#" + it.Text);
        specials[specialCount++] = code;
    }
    if (specialCount == 2) {
        const int a = std::min(specials[0], specials[1]), b = std::max(specials[0], specials[1]);
        if (!(a == 2 && (b == 3 || b == 4))) Fail(4026, "#" + items[1].Text);
    }

    const uint32_t dataR1 = uint32_t(t->Row1 + t->HeaderRows), dataR2 = uint32_t(t->Row2 - t->TotalsRows);
    const size_t tableOff = NewToken(xptgTableRef, 19);
    PutU16LE(At(tableOff) + 1, uint16_t(table));
    PutU16LE(At(tableOff) + 3, uint16_t(sheet));
    At(tableOff)[5] = uint8_t(items.empty() ? 0 : 1);
    At(tableOff)[6] = xptgArea;
    PutArea(At(tableOff) + 7, dataR1, dataR2, uint16_t(t->Col1), uint16_t(t->Col2));
    PushOpener(tableOff);

    int prevSep = 0;
    for (const TItem& it : items) {
        size_t off;
        if (it.Kind == xttTableCol) {
            const int c = t->FindColumn(it.Text);
            if (c < 0) Fail(4025, it.Text);
            off = NewToken(xptgTableCol, 18);
            PutU16LE(At(off) + 1, uint16_t(table));
            PutU16LE(At(off) + 3, uint16_t(c));
            At(off)[5] = xptgArea;
            PutArea(At(off) + 6, dataR1, dataR2, uint16_t(t->Col1 + c), uint16_t(t->Col1 + c));
        } else {
            int code = 0;
            for (int s = 0; s < 5; ++s)
                if (UpperCase(it.Text) == kSpecials[s]) code = s + 1;
            uint8_t flags = 0;
            uint32_t r1 = 0, r2 = 0;
            switch (code) {
                case 1: r1 = uint32_t(t->Row1), r2 = uint32_t(t->Row2); break;
                case 2: r1 = dataR1, r2 = dataR2; break;
                case 3:
                    r1 = uint32_t(t->Row1), r2 = uint32_t(t->Row1 + std::max(t->HeaderRows, 1) - 1);
                    if (t->HeaderRows == 0) flags = 4;
                    break;
                case 4:
                    r1 = uint32_t(t->Row2 - std::max(t->TotalsRows, 1) + 1), r2 = uint32_t(t->Row2);
                    if (t->TotalsRows == 0) flags = 4;
                    break;
                default: break;  // "#This Row": rows 0 to 0
            }
            off = NewToken(xptgTableSpecial, 16);
            At(off)[1] = uint8_t(code);
            At(off)[2] = flags;
            At(off)[3] = xptgArea;
            PutArea(At(off) + 4, r1, r2, uint16_t(t->Col1), uint16_t(t->Col2));
        }
        Emit(off);
        if (prevSep == xttRefColon) Emit(NewToken(xptgRange, 1));
        if (it.Sep == xttListSep) {
            if (At(tableOff)[5] == 255) Fail(4028);
            ++At(tableOff)[5];
        }
        prevSep = it.Sep;
    }
    PopTo(true);
    index_ = kind(i) == xttTableEnd ? i : i - 1;
}

int TXLSFormulaEncoder::Encode(const TXLSTokenList& tokens, std::vector<uint8_t>& ptgs, int col, int row,
                               int sheetIndex) {
    ptgs.clear();
    tokens_ = &tokens;
    col_ = col;
    row_ = row;
    sheetIndex_ = sheetIndex;
    buf_.clear();
    ops_.clear();
    out_.clear();
    vals_.clear();
    prevKind_ = 0;
    pendingSpaces_ = 0;
    negateNext_ = false;
    failed_ = false;
    try {
        for (index_ = 0; index_ < tokens.Count(); ++index_) {
            const TXLSToken& t = tokens.GetItems(index_);
            const uint8_t k = t.Kind;
            switch (k) {
                case xttWhitespace:
                    pendingSpaces_ = std::min(255, pendingSpaces_ + t.Int);
                    continue;  // previous kind stays
                case xttSpace:
                    continue;
                case xttListSep: HandleListSep(false); break;
                case xttSemicolon: HandleListSep(true); break;
                case xttLPar: PushOpener(NewToken(xptgParen, 1)); break;
                case xttRPar: HandleClose(); break;
                case xttRefColon: case xttRangeOp: PushOperator(xptgRange); break;
                case xttIsect: PushOperator(xptgIsect, uint8_t(std::min(255, t.Int))); break;
                case xttTrue: case xttFalse: {
                    const size_t off = NewToken(xptgBool, 2);
                    buf_[off + 1] = k == xttTrue ? 1 : 0;
                    EmitOperand(off);
                    break;
                }
                case xttString: HandleString(t.Text); break;
                case xttNumber: HandleNumber(t.Float); break;
                case xttArrayOpen: {
                    const size_t off = NewToken(xptgArray, 7);
                    const bool empty = NextKind(index_ + 1) == xttArrayClose;
                    PutU16LE(At(off) + 1, empty ? 0 : 1);
                    PutU32LE(At(off) + 3, empty ? 0 : 1);
                    PushOpener(off);
                    break;
                }
                case xttArrayClose: HandleArrayClose(); break;
                case xttCol: case xttColAbs: case xttRow: case xttRowAbs: case xttSheet: case xttWorkbook:
                    HandleReference();
                    break;
                case xttName: HandleName(t.Text); break;
                case xttFunc: HandleFunction(t.Text); break;
                case xttTable: case xttTableCol: case xttTableSpecial: HandleTable(); break;
                case xttSheetEnd: case 9: case xttTableEnd: case 11: break;
                default:
                    if (k >= xttErrNull && k <= xttErrGettingData) {
                        const size_t off = NewToken(xptgErr, 2);
                        buf_[off + 1] = uint8_t(k - xttErrNull + 1);
                        EmitOperand(off);
                    } else if (k == xttUMinus && InnerIs(xptgArray)) {
                        negateNext_ = true;  // a negative number of an array constant
                    } else if (k == xttUPlus && InnerIs(xptgArray)) {
                    } else if (const uint8_t op = OperatorOfKind(k)) {
                        PushOperator(op);
                    } else {
                        // Kinds 0 and 5: what the tokens so far make is not the formula.
                        return 0;
                    }
            }
            prevKind_ = tokens.GetItems(index_).Kind;
        }
        while (!ops_.empty()) {
            const TOp top = ops_.back();
            ops_.pop_back();
            if (IsOpener(top.Id)) Fail(top.Id == xptgArray ? 4005 : 4007);
            EmitOp(top);
        }
        if (vals_.size() != 1) Fail(4006);
    } catch (const TEncodeAbort&) {
        return 0;
    }
    size_t total = 0;
    for (size_t off : out_) total += buf_[off] == xptgStr ? 3 + 2 * size_t(GetU16LE(At(off) + 1))
                                   : buf_[off] == xptgFuncName ? 4 + 2 * size_t(GetU16LE(At(off) + 2))
                                                               : XLSPtgSize(buf_[off]);
    ptgs.reserve(total);
    for (size_t off : out_) {
        const uint8_t id = buf_[off];
        size_t size = XLSPtgSize(id);
        if (id == xptgStr) size = 3 + 2 * size_t(GetU16LE(At(off) + 1));
        if (id == xptgFuncName) size = 4 + 2 * size_t(GetU16LE(At(off) + 2));
        if (size == 0) throw EXLSError(Format("Unknown ptgs \"%.2X\"", id));
        ptgs.insert(ptgs.end(), buf_.begin() + long(off), buf_.begin() + long(off + size));
    }
    return int(ptgs.size());
}
