#include "UXLSCellMMU.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"
#include "UXLSUtils.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {

// Appends little-endian values to a formula item being written.
struct TWriter {
    uint8_t* p;
    void U8(uint8_t v) { *p++ = v; }
    void U16(uint16_t v) {
        PutU16LE(p, v);
        p += 2;
    }
    void I32(int32_t v) {
        PutI32LE(p, v);
        p += 4;
    }
    void Bytes(const void* d, size_t n) {
        if (n) std::memcpy(p, d, n);
        p += n;
    }
};

void WriteUnits(TWriter& w, const std::u16string& units) {
    for (char16_t u : units) w.U16(uint16_t(u));
}

std::string ReadUnits(const uint8_t* p, size_t n) {
    std::u16string units(n, u'\0');
    for (size_t i = 0; i < n; ++i) units[i] = char16_t(GetU16LE(p + 2 * i));
    return Utf16ToUtf8(units);
}

std::string ReadLatin1(const uint8_t* p, size_t n) {
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) AppendUtf8(s, p[i]);
    return s;
}

// Code points of a text whose every character is below 256, as bytes.
std::string ToLatin1(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) out += char(uint8_t(NextCodePoint(text, pos)));
    return out;
}

uint8_t Kind(uint8_t type) { return type & 0x1F; }

// Formula flags: the low bits hold the formula type; 0x10 marks a formula that was stored
// without a result (its file held none); 0x20 says the text result is a uint32 shared-string
// index.
constexpr uint8_t kFormulaTypeMask = 0x0F;
constexpr uint8_t kNoResult = 0x10;
constexpr uint8_t kResultInSST = 0x20;
// Longest text result kept in the cell itself, in UTF-16 units.
constexpr size_t kMaxInlineResult = 16383;

bool ResultInSST(const uint8_t* data) { return data[2] & kResultInSST; }

bool IsFormulaItem(const TXLSCellLocator& cell) {
    return cell && (cell.Type & MMU_VAR_ITEM) && Kind(cell.Type) >= XLS_MMU_FORMULA_FLOAT &&
           Kind(cell.Type) <= XLS_MMU_FORMULA_ERROR;
}

}  // namespace

// ---- formula staging record ----

void TXLSFormulaHelper::Clear() {
    *this = TXLSFormulaHelper();
}

void TXLSFormulaHelper::SetAsFloat(double v) {
    NumResult = v;
    TargetType = xctFloatFormula;
}

void TXLSFormulaHelper::SetAsString(const std::string& v) {
    StrResult = v;
    TargetType = xctStringFormula;
}

void TXLSFormulaHelper::SetAsBoolean(bool v) {
    ByteResult = v ? 1 : 0;
    TargetType = xctBooleanFormula;
}

void TXLSFormulaHelper::SetErrorValue(TXc12CellError v) {
    if (v == errUnknown || (v > errGettingData && v < errSpill) || v > errPython)
        throw EXLSError("Invalid error value");
    ByteResult = v;
    TargetType = xctErrorFormula;
}

void TXLSFormulaHelper::SetPtgs(const uint8_t* ptgs, size_t n) {
    owned_.assign(1, 0xFF);
    owned_.insert(owned_.end(), ptgs, ptgs + n);
    ptgsPtr_ = owned_.data();
    ptgsSize_ = int(owned_.size());
}

void TXLSFormulaHelper::SetPtgsAndExtra(const uint8_t* data, size_t n, size_t m) {
    if (m > 0xFFFF) throw EXLSError("Formula extra data is too large");
    owned_.assign({0xFE, uint8_t(m & 0xFF), uint8_t(m >> 8)});
    owned_.insert(owned_.end(), data, data + n + m);
    ptgsPtr_ = owned_.data();
    ptgsSize_ = int(owned_.size());
}

void TXLSFormulaHelper::SetStoredPtgs(const uint8_t* block, size_t n) {
    owned_.assign(block, block + n);
    ptgsPtr_ = owned_.data();
    ptgsSize_ = int(owned_.size());
}

void TXLSFormulaHelper::SetPtgsPtr(const uint8_t* block, size_t n) {
    owned_.clear();
    ptgsPtr_ = block;
    ptgsSize_ = int(n);
}

bool TXLSFormulaHelper::SetRef(const std::string& text) {
    if (text.empty()) {
        HasRef = false;
        return true;
    }
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!AreaStrToColRow(text, c1, r1, c2, r2)) return false;
    SetRefArea(c1, r1, c2, r2);
    return true;
}

void TXLSFormulaHelper::SetRefArea(int col1, int row1, int col2, int row2) {
    RefCol1 = col1, RefRow1 = row1, RefCol2 = col2, RefRow2 = row2;
    HasRef = true;
}

bool TXLSFormulaHelper::SetR1(const std::string& text) {
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r)) return false;
    SetR1ColRow(c, r);
    return true;
}

bool TXLSFormulaHelper::SetR2(const std::string& text) {
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r)) return false;
    SetR2ColRow(c, r);
    return true;
}

void TXLSFormulaHelper::SetR1ColRow(int col, int row) {
    R1Col = col, R1Row = row;
    IsTable = true;
}

void TXLSFormulaHelper::SetR2ColRow(int col, int row) { R2Col = col, R2Row = row; }

int TXLSFormulaHelper::GetStoreSize() {
    int size = 1 + (XF ? 2 : 0);
    switch (TargetType) {
    case xctFloatFormula: size += 8; break;
    case xctStringFormula: size += strResultSST_ >= 0 ? 4 : 2 + 2 * int(Utf8ToUtf16(StrResult).size()); break;
    default: size += 1; break;
    }
    switch (FormulaType) {
    case xcftDataTable: size += 17; break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild: size += 10; break;
    default:
        if (ptgsSize_ >= 0) {
            size += 3 + ptgsSize_;
        } else {
            Is8Bit = IsByteString(Formula);
            size += 3 + (Is8Bit ? int(Utf8Length(Formula)) : 2 * int(Utf8ToUtf16(Formula).size()));
        }
        break;
    }
    if (HasRef) size += 12;
    if (IsTable) size += 13;
    return size;
}

// ---- float encoding ----

uint8_t TXLSCellMMU::EncodeFloat(double x, uint8_t* bytes) {
    const auto full = [&] {
        std::memcpy(bytes, &x, 8);
        return XLS_MMU_DOUBLE;
    };
    if (!std::isfinite(x)) return full();
    const double ip = std::trunc(x);
    // Zero (either sign), tiny numbers and everything between -1 and 0 stay doubles.
    if (ip == 0 && x - ip < 0.00000001) return full();
    if (x == ip) {
        if (x >= -128 && x <= 127) {
            bytes[0] = uint8_t(int8_t(x));
            return XLS_MMU_INT8;
        }
        if (x >= -32768 && x <= 32767) {
            const int16_t v = int16_t(x);
            std::memcpy(bytes, &v, 2);
            return XLS_MMU_INT16;
        }
        if (x >= -2147483646.0 && x <= 2147483647.0) {
            const int32_t v = int32_t(x);
            std::memcpy(bytes, &v, 4);
            return XLS_MMU_INT32;
        }
        return full();
    }
    if (!(x >= -2147483646.0 && x <= 2147483647.0)) return full();
    // Up to four decimals: the product with 10000 in extended precision must be an integer.
    const long double c = (long double)x * 10000.0L;
    const long double r = std::rint(c);  // ties to even (default rounding mode)
    const double diff = double(r - c);
    if (!(diff > -0.00000001 && diff < 0.00000001)) return full();
    const int64_t d = int64_t(r);
    uint8_t kind;
    int32_t v;
    if (d % 10000 == 0) {
        return full();  // within 1e-12 of an integer but not one: only the double keeps it
    } else if (d % 100 == 0 && d / 100 >= -2147483646 && d / 100 <= 2147483647) {
        kind = XLS_MMU_INT32_100;
        v = int32_t(d / 100);
    } else if (d >= -2147483647 && d <= 2147483647) {
        kind = XLS_MMU_INT32_10000;
        v = int32_t(d);
    } else {
        return full();
    }
    uint8_t candidate[4];
    std::memcpy(candidate, &v, 4);
    const double back = DecodeFloat(kind, candidate);
    if (std::memcmp(&back, &x, 8) != 0) return full();
    std::memcpy(bytes, candidate, 4);
    return kind;
}

double TXLSCellMMU::DecodeFloat(uint8_t kind, const uint8_t* p) {
    switch (kind) {
    case XLS_MMU_INT8: return int8_t(p[0]);
    case XLS_MMU_INT16: return int16_t(GetU16LE(p));
    case XLS_MMU_INT32: return GetI32LE(p);
    case XLS_MMU_INT32_100: return double((long double)GetI32LE(p) / 100.0L);
    case XLS_MMU_INT32_10000: return double((long double)GetI32LE(p) / 10000.0L);
    case XLS_MMU_SINGLE: return std::bit_cast<float>(GetU32LE(p));
    case XLS_MMU_DOUBLE: return GetF64LE(p);
    default: return 0;
    }
}

// ---- the store ----

TXLSCellMMU::TXLSCellMMU(int sheetIndex, TXc12DataSST* sst, TXc12DataStyleSheet* styleSheet)
    : sst_(sst), styleSheet_(styleSheet), sheetIndex_(sheetIndex) {
    Clear();
}

TXLSCellMMU::~TXLSCellMMU() = default;

void TXLSCellMMU::Clear() {
    manager_.SetBlock(nullptr);
    blocks_.clear();
    block_ = -1;
    frontier_ = -1;
    ClearCellArea(dimension_);
    iterRow_ = -1;
    iter_.SetVector(nullptr);
    // The first block is made with the first cell or row: a sheet without cells (a workbook
    // may list thousands) holds no cell storage.
}

size_t TXLSCellMMU::MemoryUsed() const {
    size_t n = blocks_.capacity() * sizeof(void*);
    for (const auto& b : blocks_)
        if (b) n += sizeof(TXLSMMUBlock) + size_t(b->Capacity);
    return n;
}

void TXLSCellMMU::ReleaseRowsBelow(int row) {
    const size_t end = std::min(blocks_.size(), size_t(std::max(row, 0) >> 8));
    for (size_t b = 0; b < end; ++b) {
        if (!blocks_[b]) continue;
        if (int(b) == block_) {
            manager_.SetBlock(nullptr);
            block_ = -1;
        }
        blocks_[b].reset();
    }
    iterRow_ = -1;
}

void TXLSCellMMU::SelectBlock(int index) {
    if (size_t(index) >= blocks_.size()) blocks_.resize(size_t(index) + 1);
    auto& b = blocks_[size_t(index)];
    if (!b) {
        b = std::make_unique<TXLSMMUBlock>();
        // A block written after the last one is likely to hold as much: start at its size.
        if (index > frontier_ && frontier_ >= 0 && blocks_[size_t(frontier_)])
            b->Reserve(blocks_[size_t(frontier_)]->Size + blocks_[size_t(frontier_)]->Size / 8);
    }
    if (index != block_) {
        manager_.SetBlock(b.get());
        block_ = index;
    }
    if (index > frontier_) {
        // Readers fill rows top to bottom: a block the writing has moved past gives its spare
        // capacity back.
        if (frontier_ >= 0 && blocks_[size_t(frontier_)]) {
            blocks_[size_t(frontier_)]->Trim();  // may move the buffer: ends an iteration
            iterRow_ = -1;
        }
        frontier_ = index;
    }
}

TXLSMMUBlockManager& TXLSCellMMU::SelectRowBlock(int row) {
    CheckColRow(0, row);
    SelectBlock(row >> 8);
    iterRow_ = -1;  // the caller is about to write
    return manager_;
}

void TXLSCellMMU::CheckColRow(int col, int row) const {
    if (!ValidColRow(col, row))
        throw EXLSError(Format("Cell column %d, row %d is outside the sheet (columns 0..%d, rows 0..%d)", col, row,
                               XLS_MAXCOL, XLS_MAXROW));
}

void TXLSCellMMU::CheckXF(int xf) const {
    const int count = styleSheet_->XFs().Count();
    if (xf < 0 || xf > 0xFFFF || xf >= count)
        throw EXLSError(Format("Cell format index %d is out of range (the workbook has %d)", xf, count));
}

uint8_t* TXLSCellMMU::Prepare(int col, int row, uint8_t kind, int xf) {
    CheckColRow(col, row);
    CheckXF(xf);
    SelectBlock(row >> 8);
    const bool hadRow = bool(manager_.FindRow(row & 255));
    const uint8_t type = (xf || kind == XLS_MMU_BLANK) ? uint8_t(kind | XLS_MMU_XF) : kind;
    uint8_t* p = manager_.AddCell(row & 255, col, type);
    iterRow_ = -1;
    if (!hadRow) styleSheet_->XFEditor().AddRefDefaultXF();
    styleSheet_->XFEditor().AddRefXFIndex(xf);
    if (type & XLS_MMU_XF) {
        PutU16LE(p, uint16_t(xf));
        p += 2;
    }
    return p;
}

void TXLSCellMMU::StoreBlank(int col, int row, int xf) { Prepare(col, row, XLS_MMU_BLANK, xf); }

void TXLSCellMMU::StoreBoolean(int col, int row, bool value, int xf) {
    *Prepare(col, row, XLS_MMU_BOOLEAN, xf) = value ? 1 : 0;
}

void TXLSCellMMU::StoreError(int col, int row, TXc12CellError value, int xf) {
    *Prepare(col, row, XLS_MMU_ERROR, xf) = uint8_t(value);
}

void TXLSCellMMU::StoreFloat(int col, int row, double value, int xf) {
    uint8_t bytes[8];
    const uint8_t kind = EncodeFloat(value, bytes);
    if (kind < XLS_MMU_INT8 || kind > XLS_MMU_DOUBLE) throw EXLSError("Invalid XLate");
    std::memcpy(Prepare(col, row, kind, xf), bytes, XLSMMUTypeSize[kind]);
}

void TXLSCellMMU::StoreString(int col, int row, std::string_view text, int xf) {
    CheckColRow(col, row);
    CheckXF(xf);
    StoreSSTIndex(col, row, sst_->AddString(text), xf);
}

void TXLSCellMMU::StoreSSTIndex(int col, int row, int index, int xf) {
    if (index < 0 || index >= sst_->Count())
        throw EXLSError(Format("Shared string index %d is out of range (the table has %d)", index, sst_->Count()));
    if (index <= 0xFFFF) {
        PutU16LE(Prepare(col, row, XLS_MMU_SST16, xf), uint16_t(index));
    } else {
        PutI32LE(Prepare(col, row, XLS_MMU_SST32, xf), int32_t(index));
    }
    sst_->AddRef(index);
}

void TXLSCellMMU::StoreFormula() {
    TXLSFormulaHelper& f = formula_;
    CheckColRow(f.Col, f.Row);
    CheckXF(f.XF);
    if (f.TargetType < xctFloatFormula || f.TargetType > xctErrorFormula)
        throw EXLSError("Invalid formula cell type");
    const uint8_t kind = uint8_t(XLS_MMU_FORMULA_FLOAT + (f.TargetType - xctFloatFormula));
    f.strResultSST_ = -1;
    if (f.TargetType == xctStringFormula && Utf8ToUtf16(f.StrResult).size() > kMaxInlineResult)
        f.strResultSST_ = sst_->AddString(f.StrResult);
    const int size = f.GetStoreSize();
    if (size > 0xFFFF) throw EXLSError(Format("Formula cell %s is too large to store", ColRowToRefStr(f.Col, f.Row).c_str()));
    const uint8_t type = f.XF ? uint8_t(kind | XLS_MMU_XF) : kind;

    SelectBlock(f.Row >> 8);
    const bool hadRow = bool(manager_.FindRow(f.Row & 255));
    TWriter w{manager_.AddVarCell(f.Row & 255, f.Col, type, size) + 2};
    iterRow_ = -1;
    if (!hadRow) styleSheet_->XFEditor().AddRefDefaultXF();
    styleSheet_->XFEditor().AddRefXFIndex(f.XF);

    w.U8(uint8_t((f.FormulaType & kFormulaTypeMask) | (f.NoResult ? kNoResult : 0) |
                 (f.strResultSST_ >= 0 ? kResultInSST : 0) | (f.HasRef ? 0x40 : 0) |
                 (f.IsTable ? 0x80 : 0)));
    if (f.XF) w.U16(uint16_t(f.XF));
    switch (f.TargetType) {
    case xctFloatFormula: w.Bytes(&f.NumResult, 8); break;
    case xctStringFormula: {
        if (f.strResultSST_ >= 0) {
            w.I32(f.strResultSST_);
            break;
        }
        const std::u16string units = Utf8ToUtf16(f.StrResult);
        w.U16(uint16_t(units.size()));
        WriteUnits(w, units);
        break;
    }
    default: w.U8(f.ByteResult); break;
    }
    switch (f.FormulaType) {
    case xcftDataTable:
        w.U16(14), w.U8(0xFF), w.U8(0xBA), w.U8(f.TableOptions);
        w.U16(uint16_t(f.R1Col)), w.I32(f.R1Row), w.U16(uint16_t(f.R2Col)), w.I32(f.R2Row);
        break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild: {
        const uint8_t token = f.FormulaType == xcftArrayChild ? 0xB8 : f.FormulaType == xcftArrayChild97 ? 0xB9 : 0xBB;
        w.U16(7), w.U8(0xFF), w.U8(token), w.U16(uint16_t(f.ParentCol)), w.I32(f.ParentRow);
        break;
    }
    default:
        if (f.ptgsSize_ >= 0) {
            w.U16(uint16_t(f.ptgsSize_)), w.U8(0xFF), w.Bytes(f.ptgsPtr_, size_t(f.ptgsSize_));
        } else if (f.Is8Bit) {
            const std::string bytes = ToLatin1(f.Formula);
            w.U16(uint16_t(bytes.size())), w.U8(1), w.Bytes(bytes.data(), bytes.size());
        } else {
            const std::u16string units = Utf8ToUtf16(f.Formula);
            w.U16(uint16_t(units.size())), w.U8(0);
            WriteUnits(w, units);
        }
        break;
    }
    if (f.HasRef) w.U16(uint16_t(f.RefCol1)), w.I32(f.RefRow1), w.U16(uint16_t(f.RefCol2)), w.I32(f.RefRow2);
    if (f.IsTable) {
        w.U8(f.TableOptions);
        w.U16(uint16_t(f.R1Col)), w.I32(f.R1Row), w.U16(uint16_t(f.R2Col)), w.I32(f.R2Row);
    }
}

TXLSRowRecord TXLSCellMMU::AddRow(int row, int xf) {
    CheckColRow(0, row);
    CheckXF(xf);
    SelectBlock(row >> 8);
    iterRow_ = -1;
    TXc12XFEditor& editor = styleSheet_->XFEditor();
    if (TXLSRowRecord old = manager_.FindRow(row & 255)) {
        if (old.XF() < styleSheet_->XFs().Count()) editor.ReleaseXF(styleSheet_->XFs().Items(old.XF()));
    }
    TXLSRowRecord rec = manager_.FindOrAddRow(row & 255);
    std::memcpy(rec.Data(), XLSMMURowTemplate, MMU_ROW_HEADER);
    rec.SetXF(uint16_t(xf));
    editor.AddRefXFIndex(xf);
    return rec;
}

TXLSRowRecord TXLSCellMMU::FindRow(int row) {
    if (row < 0 || row > XLS_MAXROW || size_t(row >> 8) >= blocks_.size() || !blocks_[size_t(row >> 8)])
        return TXLSRowRecord();
    if ((row >> 8) != block_) {
        manager_.SetBlock(blocks_[size_t(row >> 8)].get());
        block_ = row >> 8;
    }
    return manager_.FindRow(row & 255);
}

bool TXLSCellMMU::LocateCell(int col, int row, TXLSCellLocator& cell) {
    cell = TXLSCellLocator();
    if (col < 0 || col > XLS_MAXCOL || row < 0 || row > XLS_MAXROW) return false;
    const size_t b = size_t(row >> 8);
    if (b >= blocks_.size() || !blocks_[b] || !blocks_[b]->Buffer) return false;
    if (int(b) != block_) {
        manager_.SetBlock(blocks_[b].get());
        block_ = int(b);
    }
    const uint8_t* data = nullptr;
    uint8_t type = 0;
    if (!manager_.FindCell(row & 255, col, data, type)) return false;
    cell.Type = type;
    cell.Data = data;
    return true;
}

TXLSCellType TXLSCellMMU::XLateCellType(uint8_t type) {
    switch (Kind(type)) {
    case XLS_MMU_BLANK: return xctBlank;
    case XLS_MMU_INT8:
    case XLS_MMU_INT16:
    case XLS_MMU_INT32:
    case XLS_MMU_INT32_100:
    case XLS_MMU_INT32_10000:
    case XLS_MMU_SINGLE:
    case XLS_MMU_DOUBLE: return xctFloat;
    case XLS_MMU_SST16:
    case XLS_MMU_SST32: return xctString;
    case XLS_MMU_BOOLEAN: return xctBoolean;
    case XLS_MMU_ERROR: return xctError;
    case XLS_MMU_FORMULA_FLOAT: return xctFloatFormula;
    case XLS_MMU_FORMULA_STRING: return xctStringFormula;
    case XLS_MMU_FORMULA_BOOLEAN: return xctBooleanFormula;
    case XLS_MMU_FORMULA_ERROR: return xctErrorFormula;
    default: throw EXLSError("Invalid XLate code");
    }
}

TXLSCellType TXLSCellMMU::GetCellType(const TXLSCellLocator& cell) const {
    return cell ? XLateCellType(cell.Type) : xctNone;
}

int TXLSCellMMU::GetStyle(const TXLSCellLocator& cell) const {
    if (!cell || !(cell.Type & XLS_MMU_XF)) return 0;
    return GetU16LE((cell.Type & MMU_VAR_ITEM) ? cell.Data + 3 : cell.Data);
}

const uint8_t* TXLSCellMMU::ValuePtr(const TXLSCellLocator& cell) const {
    const uint8_t* p = (cell.Type & MMU_VAR_ITEM) ? cell.Data + 3 : cell.Data;
    return (cell.Type & XLS_MMU_XF) ? p + 2 : p;
}

double TXLSCellMMU::GetFloat(const TXLSCellLocator& cell) const {
    if (!cell) return 0;
    const uint8_t k = Kind(cell.Type);
    if (k >= XLS_MMU_INT8 && k <= XLS_MMU_DOUBLE) return DecodeFloat(k, ValuePtr(cell));
    if (k == XLS_MMU_FORMULA_FLOAT) return DecodeFloat(XLS_MMU_DOUBLE, ValuePtr(cell));
    return 0;
}

bool TXLSCellMMU::GetBoolean(const TXLSCellLocator& cell) const {
    return cell && Kind(cell.Type) == XLS_MMU_BOOLEAN && *ValuePtr(cell) == 1;
}

TXc12CellError TXLSCellMMU::GetError(const TXLSCellLocator& cell) const {
    return cell && Kind(cell.Type) == XLS_MMU_ERROR ? TXc12CellError(*ValuePtr(cell)) : errUnknown;
}

int TXLSCellMMU::GetSSTIndex(const TXLSCellLocator& cell) const {
    if (!cell) return -1;
    if (Kind(cell.Type) == XLS_MMU_SST16) return GetU16LE(ValuePtr(cell));
    if (Kind(cell.Type) == XLS_MMU_SST32) return GetI32LE(ValuePtr(cell));
    return -1;
}

std::string_view TXLSCellMMU::GetStringView(const TXLSCellLocator& cell) const {
    const int index = GetSSTIndex(cell);
    return index < 0 ? std::string_view() : sst_->ItemText(index);
}

std::string TXLSCellMMU::GetString(const TXLSCellLocator& cell) const { return std::string(GetStringView(cell)); }

double TXLSCellMMU::GetFormulaFloat(const TXLSCellLocator& cell) const {
    return cell && Kind(cell.Type) == XLS_MMU_FORMULA_FLOAT ? DecodeFloat(XLS_MMU_DOUBLE, ValuePtr(cell)) : 0;
}

std::string TXLSCellMMU::GetFormulaString(const TXLSCellLocator& cell) const {
    if (!cell || Kind(cell.Type) != XLS_MMU_FORMULA_STRING) return std::string();
    const uint8_t* p = ValuePtr(cell);
    if (ResultInSST(cell.Data)) return sst_->GetItemText(GetI32LE(p));
    return ReadUnits(p + 2, GetU16LE(p));
}

bool TXLSCellMMU::GetFormulaBoolean(const TXLSCellLocator& cell) const {
    return cell && Kind(cell.Type) == XLS_MMU_FORMULA_BOOLEAN && *ValuePtr(cell) == 1;
}

TXc12CellError TXLSCellMMU::GetFormulaError(const TXLSCellLocator& cell) const {
    return cell && Kind(cell.Type) == XLS_MMU_FORMULA_ERROR ? TXc12CellError(*ValuePtr(cell)) : errUnknown;
}

namespace {

// The formula field ([uint16 L][form]...) of a formula item.
const uint8_t* FormulaField(const TXLSCellLocator& cell, const uint8_t* value) {
    switch (cell.Type & 0x1F) {
    case XLS_MMU_FORMULA_FLOAT: return value + 8;
    case XLS_MMU_FORMULA_STRING: return ResultInSST(cell.Data) ? value + 4 : value + 2 + 2 * GetU16LE(value);
    case XLS_MMU_FORMULA_BOOLEAN:
    case XLS_MMU_FORMULA_ERROR: return value + 1;
    default: throw EXLSError("Invalid XLate code");
    }
}

}  // namespace

std::string TXLSCellMMU::GetFormulaText(const TXLSCellLocator& cell) const {
    if (!cell) return std::string();
    const uint8_t* p = FormulaField(cell, ValuePtr(cell));
    const int len = GetU16LE(p);
    switch (p[2]) {
    case 0: return ReadUnits(p + 3, size_t(len));
    case 1: return ReadLatin1(p + 3, size_t(len));
    case 0xFF: throw EXLSError("Formula is compiled");
    default: throw EXLSError("Invalid formula");
    }
}

bool TXLSCellMMU::FormulaHasResult(const TXLSCellLocator& cell) const {
    return IsFormulaItem(cell) && !(cell.Data[2] & kNoResult);
}

bool TXLSCellMMU::IsFormulaCompiled(const TXLSCellLocator& cell) const {
    return cell && FormulaField(cell, ValuePtr(cell))[2] == 0xFF;
}

const uint8_t* TXLSCellMMU::GetFormulaPtgs(const TXLSCellLocator& cell, int& size) const {
    const uint8_t* p = FormulaField(cell, ValuePtr(cell));
    if (p[2] != 0xFF) throw EXLSError("Formula is not compiled");
    size = GetU16LE(p);
    return p + 3;
}

void TXLSCellMMU::LoadFormula(const TXLSCellLocator& cell) {
    TXLSFormulaHelper& f = formula_;
    f.Clear();
    if (!cell || !(cell.Type & MMU_VAR_ITEM)) throw EXLSError("Invalid XLate code");
    f.TargetType = XLateCellType(cell.Type);
    const uint8_t* p = cell.Data + 2;
    const uint8_t flags = *p++;
    f.FormulaType = TXLSCellFormulaType(flags & kFormulaTypeMask);
    f.NoResult = flags & kNoResult;
    if (cell.Type & XLS_MMU_XF) {
        f.XF = GetU16LE(p);
        p += 2;
    }
    switch (f.TargetType) {
    case xctFloatFormula:
        f.NumResult = GetF64LE(p);
        p += 8;
        break;
    case xctStringFormula: {
        if (flags & kResultInSST) {
            f.StrResult = sst_->GetItemText(GetI32LE(p));
            p += 4;
            break;
        }
        const int n = GetU16LE(p);
        f.StrResult = ReadUnits(p + 2, size_t(n));
        p += 2 + 2 * n;
        break;
    }
    default: f.ByteResult = *p++; break;
    }
    const int len = GetU16LE(p);
    const uint8_t form = p[2];
    p += 3;
    switch (f.FormulaType) {
    case xcftDataTable:
        f.TableOptions = p[1];
        f.R1Col = GetU16LE(p + 2), f.R1Row = GetI32LE(p + 4), f.R2Col = GetU16LE(p + 8), f.R2Row = GetI32LE(p + 10);
        p += 14;
        break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild:
        f.ParentCol = GetU16LE(p + 1), f.ParentRow = GetI32LE(p + 3);
        p += 7;
        break;
    default:
        if (form == 0) {
            f.Formula = ReadUnits(p, size_t(len));
            p += 2 * len;
        } else if (form == 1) {
            f.Formula = ReadLatin1(p, size_t(len));
            p += len;
        } else if (form == 0xFF) {
            f.SetStoredPtgs(p, size_t(len));
            p += len;
        } else {
            throw EXLSError("Invalid stored formula");
        }
        break;
    }
    if (flags & 0x40) {
        f.SetRefArea(GetU16LE(p), GetI32LE(p + 2), GetU16LE(p + 6), GetI32LE(p + 8));
        p += 12;
    }
    if (flags & 0x80) {
        f.TableOptions = p[0];
        f.SetR1ColRow(GetU16LE(p + 1), GetI32LE(p + 3));
        f.SetR2ColRow(GetU16LE(p + 7), GetI32LE(p + 9));
    }
}

void TXLSCellMMU::SetStyle(int col, int row, int xf, const TXLSCellLocator& cell) {
    if (!cell) return;
    const int old = GetStyle(cell);
    if (old == xf) return;
    CheckXF(xf);
    TXc12XF* oldXF = styleSheet_->XFs().Items(old);
    if (old != 0 && xf != 0) {
        auto* p = const_cast<uint8_t*>((cell.Type & MMU_VAR_ITEM) ? cell.Data + 3 : cell.Data);
        PutU16LE(p, uint16_t(xf));
        styleSheet_->XFEditor().AddRefXFIndex(xf);
    } else {
        switch (GetCellType(cell)) {
        case xctBlank: StoreBlank(col, row, xf); break;
        case xctBoolean: StoreBoolean(col, row, GetBoolean(cell), xf); break;
        case xctError: StoreError(col, row, GetError(cell), xf); break;
        case xctString: StoreSSTIndex(col, row, GetSSTIndex(cell), xf); break;
        case xctFloat: StoreFloat(col, row, GetFloat(cell), xf); break;
        default:
            LoadFormula(cell);
            formula_.Col = col, formula_.Row = row, formula_.XF = xf;
            StoreFormula();
            break;
        }
    }
    styleSheet_->XFEditor().ReleaseXF(oldXF);
}

// ---- iteration ----

int TXLSCellMMU::GetLastRow() const {
    if (blocks_.empty()) return -1;
    const TXLSMMUBlock* last = blocks_.back().get();
    const int base = int(blocks_.size() - 1) * 256;
    if (last)
        for (int r = 255; r >= 0; --r)
            if (last->Offsets[r] >= 0) return base + r;
    return int(blocks_.size()) * 256 - 257;
}

void TXLSCellMMU::SetIterateRow(int row) {
    iterRow_ = row;
    iterLastRow_ = GetLastRow();
}

void TXLSCellMMU::BeginIterate(int row) {
    SetIterateRow(row - 1);
    if (IterateNextRow()) ResetCellIterator();
}

bool TXLSCellMMU::IterateNextRow() {
    while (iterRow_ < iterLastRow_) {
        ++iterRow_;
        const int b = iterRow_ >> 8;
        const TXLSMMUBlock* block = blocks_[size_t(b)].get();
        if (block && block->Buffer)
            for (int r = iterRow_ & 255; r < 256; ++r)
                if (block->Offsets[r] >= 0) {
                    iterRow_ = b * 256 + r;
                    uint8_t* vec = block->Buffer + block->Offsets[r];
                    iterRowRecord_ = TXLSRowRecord(vec + MMU_VEC_HEAD);
                    iter_.SetVector(vec);
                    iterCol_ = -1;
                    return true;
                }
        iterRow_ = b * 256 + 255;
    }
    iterRow_ = -1;
    iter_.SetVector(nullptr);
    return false;
}

bool TXLSCellMMU::IterateNextCell() {
    if (iterRow_ < 0) return false;
    ++iterCol_;
    const uint8_t* data = nullptr;
    uint8_t type = 0;
    if (!iter_.SeekNext(iterCol_, data, type)) return false;
    iterCell_.Type = type;
    iterCell_.Data = data;
    return true;
}
