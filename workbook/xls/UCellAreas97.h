// UCellAreas97.h — the cell ranges the BIFF sheet objects keep: the ranges of a data validation
// or a conditional format, and a sheet's merged cells. Areas carry the running number their
// list gave them; the lists follow moved, copied and deleted cells within a BIFF8 sheet
// (columns 0 to 255, rows 0 to 65535). Columns and rows are 0-based.
#pragma once
#include <cstdint>
#include <memory>

#include "UXc12CellAreas.h"

// One area; Id is the running number its list gave it (from 0, in the order of creation).
class TCellArea97 : public TCellAreaImpl {
public:
    void CopyCorners(const TCellArea& other) {
        SetCorners(other.GetCol1(), other.GetRow1(), other.GetCol2(), other.GetRow2());
    }
    int Id = 0;
};

// Appends the area of a BIFF8 range as records store it (first row, last row, first column,
// last column: 16-bit each); `ref` points at its 8 bytes.
TCellArea* AddRef8(TBaseCellAreas& list, const uint8_t* ref);
// Empties `dest` and appends copies of the corners of the areas of `source`.
void AssignAreas(TBaseCellAreas& dest, const TBaseCellAreas& source);
// The intersection of two areas in `result` (largest first row and column, smallest last row and
// column); true when it is not empty.
bool IntersectCellAreas(const TXLSCellArea& a, const TXLSCellArea& b, TXLSCellArea& result);

// Areas that may be cut, clipped and moved freely (validation and conditional-format ranges).
class TCellAreas97 : public TCellAreas {
public:
    std::unique_ptr<TCellArea> CreateArea() override;
    bool ClipArea(int& col1, int& row1, int& col2, int& row2) const override;
    TCellArea97* Items(int index) const { return static_cast<TCellArea97*>(GetItems(index)); }

private:
    int nextId_ = 0;
};

// Areas that stay whole: deleting part of one, or moving a rectangle whose corner lies inside
// one, throws EXLSError "Can not change part of a merged cell". Copying and including do
// nothing; Move throws "TSolidCellAreas.Move not implemented".
class TSolidCellAreas97 : public TSolidCellAreas {
public:
    std::unique_ptr<TCellArea> CreateArea() override;
    bool ClipArea(int& col1, int& row1, int& col2, int& row2) const override;
    void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    TCellArea* IncludeArea(int col1, int row1, int col2, int row2) override;
    // Moves the first or last column of every area that lies within the rectangle's columns by
    // dCol, its first or last row within the rectangle's rows by dRow; an area turned inside
    // out is deleted. Nothing changes when it throws.
    void MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    TCellArea97* Items(int index) const { return static_cast<TCellArea97*>(GetItems(index)); }

private:
    int nextId_ = 0;
};

// A sheet's merged cells.
class TMergedCells : public TSolidCellAreas97 {
public:
    // Appends a copy, moved by the offsets and clipped to the sheet, of every merged area that
    // meets the rectangle; no test against the areas already merged.
    void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
};
