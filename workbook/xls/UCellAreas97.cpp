// UCellAreas97.cpp — the BIFF sheet objects' cell ranges.
#include "UCellAreas97.h"

#include <algorithm>
#include <vector>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UXLSErrorManager.h"

namespace {

std::unique_ptr<TCellArea> NumberedArea(int& next) {
    auto a = std::make_unique<TCellArea97>();
    a->Id = next++;
    return a;
}

}  // namespace

TCellArea* AddRef8(TBaseCellAreas& list, const uint8_t* ref) {
    return list.AddArea(GetU16LE(ref + 4), GetU16LE(ref), GetU16LE(ref + 6), GetU16LE(ref + 2));
}

void AssignAreas(TBaseCellAreas& dest, const TBaseCellAreas& source) {
    dest.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TCellArea* a = source.GetItems(i);
        dest.AddArea(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2());
    }
}

bool IntersectCellAreas(const TXLSCellArea& a, const TXLSCellArea& b, TXLSCellArea& result) {
    return TBaseCellAreas::IntersectAreas(a.Col1, a.Row1, a.Col2, a.Row2, b.Col1, b.Row1, b.Col2, b.Row2, result.Col1,
                                          result.Row1, result.Col2, result.Row2);
}

std::unique_ptr<TCellArea> TCellAreas97::CreateArea() { return NumberedArea(nextId_); }

bool TCellAreas97::ClipArea(int& col1, int& row1, int& col2, int& row2) const {
    return ClipBIFF8Area(col1, row1, col2, row2);
}

std::unique_ptr<TCellArea> TSolidCellAreas97::CreateArea() { return NumberedArea(nextId_); }

bool TSolidCellAreas97::ClipArea(int& col1, int& row1, int& col2, int& row2) const {
    return ClipBIFF8Area(col1, row1, col2, row2);
}

void TSolidCellAreas97::CopyArea(int, int, int, int, int, int) {}

TCellArea* TSolidCellAreas97::IncludeArea(int, int, int, int) { return nullptr; }

void TSolidCellAreas97::MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
    for (const auto& a : items_)
        if (a->CellInside(col1, row1) || a->CellInside(col2, row1) || a->CellInside(col1, row2) ||
            a->CellInside(col2, row2))
            throw EXLSError("Can not change part of a merged cell");
    const auto inCols = [&](int c) { return col1 <= c && c <= col2; };
    const auto inRows = [&](int r) { return row1 <= r && r <= row2; };
    for (size_t i = 0; i < items_.size();) {
        TCellArea& a = *items_[i];
        const int c1 = a.GetCol1() + (inCols(a.GetCol1()) ? dCol : 0);
        const int c2 = a.GetCol2() + (inCols(a.GetCol2()) ? dCol : 0);
        const int r1 = a.GetRow1() + (inRows(a.GetRow1()) ? dRow : 0);
        const int r2 = a.GetRow2() + (inRows(a.GetRow2()) ? dRow : 0);
        if (c2 < c1 || r2 < r1) {
            items_.erase(items_.begin() + long(i));
            continue;
        }
        a.SetCorners(c1, r1, c2, r2);
        ++i;
    }
}

void TMergedCells::CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
    std::vector<TCellAreaImpl> copies;
    for (const auto& a : items_) {
        int c1, r1, c2, r2;
        if (!IntersectAreas(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2(), col1, row1, col2, row2, c1, r1, c2,
                            r2))
            continue;
        c1 = a->GetCol1() + dCol, r1 = a->GetRow1() + dRow, c2 = a->GetCol2() + dCol, r2 = a->GetRow2() + dRow;
        if (ClipArea(c1, r1, c2, r2)) copies.emplace_back(c1, r1, c2, r2);
    }
    for (const auto& c : copies) AddArea(c.Col1, c.Row1, c.Col2, c.Row2);
}
