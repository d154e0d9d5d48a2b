#include "UXLSReadCellsDirect.h"

#include <charconv>

#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSReadStrings.h"
#include "UXPGDocXLSX.h"
#include "UXc12DataSST.h"
#include "UXc12Manager.h"

namespace {

// Cell types of ST_CellType and formula types of ST_CellFormulaType, by ordinal.
enum : uint8_t { ctBool, ctNumber, ctDate, ctError, ctShared, ctStr, ctInline };
enum : uint8_t { cftNormal, cftArray, cftDataTable, cftShared };

// Past this many warnings about the cells of one sheet, one line says the rest are left out.
constexpr int kMaxWarningsPerSheet = 50;

bool InArea(const TXLSCellArea& a, int col, int row) {
    return col >= a.Col1 && col <= a.Col2 && row >= a.Row1 && row <= a.Row2;
}

}  // namespace

TXLSReadCellsDirect::TXLSReadCellsDirect(TXc12Manager& manager) : manager_(manager), event_(manager.EventCell()) {}

void TXLSReadCellsDirect::Warn(const std::string& text) {
    TXLSErrorManager* errors = manager_.Errors();
    if (!errors) return;
    ++warnings_;
    if (warnings_ < kMaxWarningsPerSheet)
        errors->Warning(text, XLSWARN_CELL_VALUE);
    else if (warnings_ == kMaxWarningsPerSheet)
        errors->Warning("Further warnings about cells of this sheet are left out", XLSWARN_CELL_VALUE);
}

void TXLSReadCellsDirect::BeginSheet(int sheetIndex, const std::string& name) {
    sheetIndex_ = sheetIndex;
    event_.SheetName = name;
    shared_.Clear();
    areas_.clear();
    rowElement_ = nullptr;
    inRow_ = false;
    curRow_ = lastRow_ = lastCol_ = -1;
    warnings_ = 0;
}

void TXLSReadCellsDirect::Attach(TXPGDocXLSX& doc) {
    TCT_Worksheet* ws = doc.GetWorksheet();
    rowElement_ = ws->sheetData->row.get();
    ws->sheetData->row->OnCell = [this](TCT_Cell& c) { ReadCell(c); };
    ws->sheetData->OnRow = [this](TCT_Row& r) {
        lastRow_ = inRow_ ? curRow_ : (r.r > 0 ? r.r - 1 : lastRow_ + 1);
        inRow_ = false;
    };
    doc.OnCol = nullptr;
}

bool TXLSReadCellsDirect::Position(const TCT_Cell& cell, int& col, int& row) {
    if (!inRow_) {
        const int r = rowElement_ ? rowElement_->r : 0;
        curRow_ = r > 0 ? r - 1 : lastRow_ + 1;
        lastCol_ = -1;
        inRow_ = true;
    }
    if (cell.r.empty() || !RefStrToColRow(cell.r, col, row)) {
        if (!cell.r.empty())
            Warn(Format("Cell reference \"%s\" is not valid; the cell takes the next position", cell.r.c_str()));
        col = lastCol_ + 1;
        row = curRow_;
    }
    if (!ValidColRow(col, row)) {
        Warn(Format("A cell lies outside the sheet (column %d, row %d) and is left out", col + 1, row + 1));
        return false;
    }
    lastCol_ = col;
    curRow_ = row;
    return true;
}

void TXLSReadCellsDirect::SetFormula(const TCT_Cell& cell, int col, int row) {
    const TCT_CellFormula& f = *cell.f;
    switch (f.t) {
    case cftArray:
    case cftDataTable: {
        // The range's other cells are results of the same formula.
        TXLSCellArea area;
        if (RefStrToCellArea(f.ref, area) && area.Col1 >= 0) areas_.push_back({area, f.Text});
        event_.SetFormula(f.Text);
        break;
    }
    case cftShared:
        if (!f.Text.empty()) {
            // The master carries its text, as each member carries its own.
            event_.SetFormula(f.Text);
            TXLSCellArea range;
            if (!AreaStrToColRow(f.ref, range.Col1, range.Row1, range.Col2, range.Row2))
                SetCellAreaCell(range, col, row);
            ptgs_.clear();
            if (hooks_.Encode && hooks_.Encode(f.Text, sheetIndex_, ptgs_))
                shared_.Add(f.si, row, col, ptgs_.data(), ptgs_.size(), range);
        } else if (const TXLSSharedFormula* g = shared_.GetItems(f.si)) {
            if (!g->Ptgs.empty() && InArea(MakeCellArea(g->FirstCol, g->FirstRow, g->LastCol, g->LastRow), col, row) &&
                hooks_.Relocate && Decode) {
                ptgs_ = g->Ptgs;
                hooks_.Relocate(ptgs_, col - g->MasterCol, row - g->MasterRow);
                event_.SetFormula(Decode(ptgs_, sheetIndex_));
            }
        } else {
            Warn(Format("Formula cell %s names shared formula %d, which has no master before it",
                        ColRowToRefStr(col, row).c_str(), f.si));
        }
        break;
    default:
        event_.SetFormula(f.Text);
        break;
    }
}

bool TXLSReadCellsDirect::SetValue(const TCT_Cell& cell, int col, int row) {
    const std::string& v = cell.v;
    if (cell.t == ctInline) {
        if (!cell.is->Available() && v.empty()) return false;
        event_.SetAsString(cell.is->Available() ? TXLSReadStrings::PlainText(*cell.is) : XLSXDecoded(v));
        return true;
    }
    if (v.empty()) return false;
    switch (cell.t) {
    case ctBool: event_.SetAsBoolean(TXLSReadCells::ParseBool(v)); break;
    case ctDate: {
        double serial = 0;
        if (!TXLSReadCells::ParseIsoDate(v, serial)) {
            Warn(Format("Cell %s holds the date \"%s\", which does not read", ColRowToRefStr(col, row).c_str(), v.c_str()));
            event_.SetAsError(errValue);
            break;
        }
        // 1904 system: day 0 is 1904-01-01, 1,462 days after the 1900 system's.
        event_.SetAsFloat(date1904_ ? serial - 1462 : serial);
        break;
    }
    case ctError: event_.SetAsError(ErrorTextToCellError(v)); break;
    case ctShared: {
        TXc12DataSST& sst = manager_.SST();
        int index = -1;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), index);
        if (r.ec == std::errc() && r.ptr == v.data() + v.size() && index >= 0 && index < sst.Count()) {
            event_.SetAsString(sst.GetItemText(index));
        } else {
            Warn(Format("Cell %s names shared string %s, which does not exist", ColRowToRefStr(col, row).c_str(), v.c_str()));
            event_.SetAsError(errRef);
        }
        break;
    }
    case ctStr: event_.SetAsString(XLSXDecoded(v)); break;
    default: event_.SetAsFloat(TXLSReadCells::ParseFloat(v)); break;
    }
    return true;
}

void TXLSReadCellsDirect::ReadCell(TCT_Cell& cell) {
    int col = 0, row = 0;
    if (!Position(cell, col, row)) return;
    event_.Reset();
    event_.SheetIndex = sheetIndex_;
    event_.SetCol(col);
    event_.SetRow(row);
    if (cell.f->Available()) {
        SetFormula(cell, col, row);
        // A formula without a cached value still names its cell: the value stays empty.
        SetValue(cell, col, row);
        manager_.DoReadCell();
        return;
    }
    for (const TFormulaArea& a : areas_)
        if (InArea(a.Area, col, row)) {
            event_.SetFormula(a.Formula);
            break;
        }
    if (!SetValue(cell, col, row)) return;
    manager_.DoReadCell();
}
