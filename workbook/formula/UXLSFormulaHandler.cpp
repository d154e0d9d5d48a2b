// UXLSFormulaHandler.cpp — compile, decode, relocate and walk.
#include "UXLSFormulaHandler.h"

#include "UBIFFFormulaDecoder.h"
#include "UFormat.h"
#include "UFormulaHandler.h"
#include "UXLSCellMMU.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaEncoder.h"
#include "UXLSFormulaNames.h"
#include "UXLSPtgs.h"
#include "UXc12Utils.h"

namespace {

int Compile(TXLSTokenizer& tokenizer, TXLSErrorManager& errors, const IFormulaNameResolver* names,
            std::string_view text, std::vector<uint8_t>& ptgs, int sheetIndex) {
    ptgs.clear();
    // A workbook load never fails on a formula: what cannot be compiled gives 0.
    try {
        tokenizer.SetFormula(text);
        const std::unique_ptr<TXLSTokenList> tokens = tokenizer.Tokenize();
        if (!tokens || tokenizer.HadErrors()) return 0;
        TXLSFormulaEncoder encoder(errors, names);
        const int n = encoder.Encode(*tokens, ptgs, -1, -1, sheetIndex);
        if (n == 0) ptgs.clear();
        return n;
    } catch (const Exception&) {
        ptgs.clear();
        return 0;
    }
}

// Moves one part of a reference; false when the result leaves the sheet.
bool Move(int32_t& value, int offset, int maximum) {
    const int64_t v = int64_t(value) + offset;
    if (v < 0 || v > maximum) return false;
    value = int32_t(v);
    return true;
}

// A cell: 32-bit row then 16-bit column at `p`.
bool RelocateCell(uint8_t* p, int dc, int dr) {
    const uint32_t row = GetU32LE(p);
    const uint16_t col = GetU16LE(p + 4);
    int32_t r = int32_t(row & 0x7FFFFFFF), c = col & 0x7FFF;
    bool ok = true;
    if (!(row & XLS_ROW_ABS)) ok = Move(r, dr, XLS_MAXROW) && ok;
    if (!(col & XLS_COL_ABS)) ok = Move(c, dc, XLS_MAXCOL) && ok;
    if (!ok) return false;
    PutU32LE(p, uint32_t(r) | (row & XLS_ROW_ABS));
    PutU16LE(p + 4, uint16_t(c | (col & XLS_COL_ABS)));
    return true;
}

// An area: 32-bit rows, then 16-bit columns at `p`. Whole columns (rows 0 to the last) and
// whole rows (columns 0 to the last) keep their span.
bool RelocateArea(uint8_t* p, int dc, int dr) {
    const uint32_t row1 = GetU32LE(p), row2 = GetU32LE(p + 4);
    const uint16_t col1 = GetU16LE(p + 8), col2 = GetU16LE(p + 10);
    int32_t r1 = int32_t(row1 & 0x7FFFFFFF), r2 = int32_t(row2 & 0x7FFFFFFF), c1 = col1 & 0x7FFF, c2 = col2 & 0x7FFF;
    const bool wholeCols = r1 == 0 && r2 == XLS_MAXROW;
    const bool wholeRows = c1 == 0 && c2 == XLS_MAXCOL;
    bool ok = true;
    if (!wholeCols) {
        if (!(row1 & XLS_ROW_ABS)) ok = Move(r1, dr, XLS_MAXROW) && ok;
        if (!(row2 & XLS_ROW_ABS)) ok = Move(r2, dr, XLS_MAXROW) && ok;
    }
    if (!wholeRows) {
        if (!(col1 & XLS_COL_ABS)) ok = Move(c1, dc, XLS_MAXCOL) && ok;
        if (!(col2 & XLS_COL_ABS)) ok = Move(c2, dc, XLS_MAXCOL) && ok;
    }
    if (!ok) return false;
    PutU32LE(p, uint32_t(r1) | (row1 & XLS_ROW_ABS));
    PutU32LE(p + 4, uint32_t(r2) | (row2 & XLS_ROW_ABS));
    PutU16LE(p + 8, uint16_t(c1 | (col1 & XLS_COL_ABS)));
    PutU16LE(p + 10, uint16_t(c2 | (col2 & XLS_COL_ABS)));
    return true;
}

// MS-XLS cell: 16-bit row, then a column field (bits 0..13 column, bit 14 relative column,
// bit 15 relative row); BIFF8 sheets have 65536 rows and 256 columns.
bool RelocateBiffCell(uint16_t& row, uint16_t& colField, int dc, int dr) {
    int32_t r = row, c = colField & 0x3FFF;
    bool ok = true;
    if (colField & 0x8000) ok = Move(r, dr, 0xFFFF) && ok;
    if (colField & 0x4000) ok = Move(c, dc, 0xFF) && ok;
    if (!ok) return false;
    row = uint16_t(r);
    colField = uint16_t((colField & 0xC000) | c);
    return true;
}

}  // namespace

TXLSFormulaHandler::TXLSFormulaHandler(TXLSErrorManager& errors, const IFormulaNameResolver* names,
                                       const TFormatSettings& settings)
    : errors_(errors), names_(names), tokenizer_(errors), decoder_(names, settings), settings_(settings) {}

int TXLSFormulaHandler::EncodeFormula(std::string_view text, std::vector<uint8_t>& ptgs, int sheetIndex) {
    return Compile(tokenizer_, errors_, names_, text, ptgs, sheetIndex);
}

int EncodeFormulaText(TXLSErrorManager& errors, const IFormulaNameResolver* names, std::string_view text,
                      std::vector<uint8_t>& ptgs, int sheetIndex) {
    TXLSTokenizer tokenizer(errors);
    return Compile(tokenizer, errors, names, text, ptgs, sheetIndex);
}

std::string TXLSFormulaHandler::DecodeFormula(TXLSCellMMU* cells, int sheetIndex, int nameFlag, const uint8_t* ptgs,
                                              size_t length) {
    if (length == 0) return decoder_.Decode(cells, sheetIndex, nameFlag != 0, ptgs, 0);
    if (ptgs[0] == xptgSharedFmla) {
        if (!cells) throw EXLSError("Decode formula with ACells = Nil");
        if (length < 7) throw EXLSError("Formula tokens end inside a token B9 at byte 0");
        TXLSCellLocator cell;
        if (!cells->LocateCell(GetU16LE(ptgs + 1), int(GetU32LE(ptgs + 3)), cell))
            throw EXLSError("Formula master cell is missing");
        int n = 0;
        ptgs = cells->GetFormulaPtgs(cell, n);
        length = size_t(n);
        if (length > 0 && ptgs[0] == xptgSharedFmla) throw EXLSError("Formula master cell is a child cell");
    }
    if (length > 0 && (ptgs[0] == 0xFE || ptgs[0] == 0xFF)) {
        if (biff_) return biff_->DecodeFormula(ptgs, length, BiffSheet(sheetIndex), 0, 0);
        TBIFFDecodeOptions o;
        o.SheetIndex = sheetIndex;
        o.BaseCol = o.BaseRow = 0;
        o.Settings = &settings_;
        return DecodeBIFFFormula(ptgs, length, o);
    }
    return decoder_.Decode(cells, sheetIndex, nameFlag != 0, ptgs, length);
}

void TXLSFormulaHandler::RelocateFormula(uint8_t* ptgs, size_t length, int colOffset, int rowOffset) {
    TXLSIteratePtgs it(ptgs, length);
    while (it.Next()) {
        uint8_t* p = const_cast<uint8_t*>(it.Current());
        const uint8_t id = p[0];
        switch (id) {
            case xptgRef: case xptgRef1d: case xptgRef2d: case xptgXRef1d: case xptgXRef2d:
                if (!RelocateCell(p + 1, colOffset, rowOffset)) {
                    // The error forms keep the size; those of another workbook are one 0xA0
                    // token (no spaces) longer.
                    switch (id) {
                        case xptgRef: p[0] = xptgRefErr; break;
                        case xptgRef1d: p[0] = xptgErr3d, p[7] = errRef; break;
                        case xptgRef2d: p[0] = xptgRefErr2d, p[7] = errRef; break;
                        case xptgXRef1d: p[0] = xptgErr3d, p[7] = errRef, p[8] = xptgSpace, p[9] = 0; break;
                        default: p[0] = xptgRefErr2d, p[7] = errRef, p[9] = xptgSpace, p[10] = 0; break;
                    }
                }
                break;
            case xptgArea: case xptgArea1d: case xptgArea2d: case xptgXArea1d: case xptgXArea2d:
                if (!RelocateArea(p + 1, colOffset, rowOffset)) {
                    switch (id) {
                        case xptgArea: p[0] = xptgAreaErr; break;
                        case xptgArea1d: p[0] = xptgAreaErr1d, p[13] = errRef; break;
                        case xptgArea2d: p[0] = xptgAreaErr2d, p[13] = errRef; break;
                        case xptgXArea1d: p[0] = xptgAreaErr1d, p[13] = errRef, p[14] = xptgSpace, p[15] = 0; break;
                        default: p[0] = xptgAreaErr2d, p[13] = errRef, p[15] = xptgSpace, p[16] = 0; break;
                    }
                }
                break;
            default: {
                const uint8_t cls = PtgToRefClass(id);
                if (id < 0x80 && cls == xptgRef97) {
                    uint16_t row = GetU16LE(p + 1), field = GetU16LE(p + 3);
                    if (RelocateBiffCell(row, field, colOffset, rowOffset)) {
                        PutU16LE(p + 1, row);
                        PutU16LE(p + 3, field);
                    } else {
                        p[0] = uint8_t(id + (xptgRefErr97 - xptgRef97));  // same class
                    }
                } else if (id < 0x80 && cls == xptgArea97) {
                    uint16_t r1 = GetU16LE(p + 1), r2 = GetU16LE(p + 3), f1 = GetU16LE(p + 5), f2 = GetU16LE(p + 7);
                    const bool ok1 = RelocateBiffCell(r1, f1, colOffset, rowOffset);
                    const bool ok2 = RelocateBiffCell(r2, f2, colOffset, rowOffset);
                    if (ok1 && ok2) {
                        PutU16LE(p + 1, r1);
                        PutU16LE(p + 3, r2);
                        PutU16LE(p + 5, f1);
                        PutU16LE(p + 7, f2);
                    } else {
                        p[0] = uint8_t(id + (xptgAreaErr97 - xptgArea97));
                    }
                }
                break;
            }
        }
    }
}

int TXLSFormulaHandler::BiffSheet(int sheetIndex) const {
    if (!biff_ || !names_ || sheetIndex < 0) return -1;
    return biff_->SheetPosition(names_->SheetName(sheetIndex));
}

int TXLSFormulaHandler::FormulaRefArea(const uint8_t* ptgs, size_t length, TXLSFormulaRefArea& area) const {
    const int kind = GetFormulaRefArea(ptgs, length, area, biff_);
    if ((kind != 1 && kind != 2) || length == 0 || ptgs[0] < 0xFE) return kind;
    // A BIFF sheet position (chart sheets counted) to the model's sheet index.
    area.SheetIndex = names_ ? names_->FindSheet(biff_->SheetName(area.SheetIndex)) : -1;
    return area.SheetIndex < 0 ? 0 : kind;
}

namespace {

// One ptgRef3d or ptgArea3d behind the marker of a BIFF8 stream.
int BiffRefArea(const uint8_t* ptgs, size_t length, TXLSFormulaRefArea& area, const TFormulaHandler& biff) {
    size_t at = 1;
    if (ptgs[0] == 0xFE) {
        if (length < 3) return 0;
        const size_t extra = GetU16LE(ptgs + 1);
        if (extra > length - 3) return 0;
        length -= extra;
        at = 3;
    }
    if (!biff.Biff8 || at >= length) return 0;
    const uint8_t id = PtgToRefClass(ptgs[at]);
    const size_t size = id == 0x3A ? 7 : id == 0x3B ? 11 : 0;
    if (size == 0 || length - at != size) return 0;
    const uint8_t* p = ptgs + at + 1;
    const int self = biff.ExternalNames().GetSelfSheetIndex(GetU16LE(p));
    int first = 0, last = 0;
    const bool known = GetU16LE(p) < biff.ExternalNames().ExtSheets().size();
    if (self < 0) return known ? 3 : 0;  // another workbook
    if (!biff.ExternalNames().GetSheetRange(GetU16LE(p), first, last) || self >= 0xF000) return 0;
    // BIFF column words carry relative marks (bit 14 column, bit 15 row); the result carries
    // the library's absolute marks.
    const auto col = [](uint16_t w) { return int32_t((w & 0x3FFF) | (w & 0x4000 ? 0 : XLS_COL_ABS)); };
    const auto row = [](uint16_t r, uint16_t w) { return int32_t(r | (w & 0x8000 ? 0 : XLS_ROW_ABS)); };
    area.SheetIndex = self;
    if (id == 0x3A) {
        area.Row1 = area.Row2 = row(GetU16LE(p + 2), GetU16LE(p + 4));
        area.Col1 = area.Col2 = col(GetU16LE(p + 4));
        return 1;
    }
    area.Row1 = row(GetU16LE(p + 2), GetU16LE(p + 6));
    area.Row2 = row(GetU16LE(p + 4), GetU16LE(p + 8));
    area.Col1 = col(GetU16LE(p + 6));
    area.Col2 = col(GetU16LE(p + 8));
    return 2;
}

}  // namespace

int GetFormulaRefArea(const uint8_t* ptgs, size_t length, TXLSFormulaRefArea& area, const TFormulaHandler* biff) {
    if (length == 14 && ptgs[0] == xptgArea1d) {
        area.SheetIndex = ptgs[13];
        area.Row1 = int32_t(GetU32LE(ptgs + 1));
        area.Row2 = int32_t(GetU32LE(ptgs + 5));
        area.Col1 = GetU16LE(ptgs + 9);
        area.Col2 = GetU16LE(ptgs + 11);
        return 2;
    }
    if (length == 8 && ptgs[0] == xptgRef1d) {
        area.SheetIndex = ptgs[7];
        area.Row1 = area.Row2 = int32_t(GetU32LE(ptgs + 1));
        area.Col1 = area.Col2 = GetU16LE(ptgs + 5);
        return 1;
    }
    if (length > 0 && (ptgs[0] == 0xFE || ptgs[0] == 0xFF) && biff) return BiffRefArea(ptgs, length, area, *biff);
    return 0;
}

bool TXLSIteratePtgs::Next() {
    if (left_ == 0) return false;
    current_ = pos_;
    const uint8_t id = pos_[0];
    size_t size;
    const uint8_t cls = id >= 0x80 ? id : PtgToRefClass(id);
    const auto need = [this, id](size_t n) {
        if (n > left_) throw EXLSError(Format("Formula tokens end inside a token %.2X", id));
    };
    if (id == 0) throw EXLSError("Illegal ptgs");
    if (id == 0xFF) {
        size = 1;
    } else if (id == 0xFE) {
        need(3);
        const size_t extra = GetU16LE(pos_ + 1);
        if (extra > left_ - 3) throw EXLSError("Formula extra data is longer than the formula");
        left_ -= extra;  // the walk ends before the extra data
        size = 3;
    } else if (cls == xptgStr97) {
        need(3);
        size = 3 + size_t(pos_[1]) * ((pos_[2] & 1) ? 2 : 1);
    } else if (cls == xptgAttr97) {
        need(4);
        size = (pos_[1] & 0x04) ? 6 + 2 * size_t(GetU16LE(pos_ + 2)) : 4;
    } else if (cls == xptgMemArea97 || cls == xptgMemErr97 || cls == xptgMemFunc97) {
        need(3);
        size = 3 + size_t(GetU16LE(pos_ + 1));
    } else if (id == xptgStr) {
        need(3);
        size = 3 + 2 * size_t(GetU16LE(pos_ + 1));
    } else if (id == xptgFuncName) {
        need(4);
        size = 4 + 2 * size_t(GetU16LE(pos_ + 2));
    } else {
        size = XLSPtgSize(id);
        if (size == 0) throw EXLSError(Format("Unknown ptgs %.2X", id));
    }
    need(size);
    pos_ += size;
    left_ -= size;
    return true;
}
