// UXc12CellAreas.h — rectangles of cells and their lists: TCellAreas for areas that may overlap
// and be cut freely (hyperlinks, validations, conditional formats, selections), TSolidCellAreas
// for areas that must stay whole (merged cells). Columns and rows are 0-based.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXLSStyleObject.h"
#include "UXc12Utils.h"

// A rectangle reached through its eight virtual corner operations; descendants keep the values
// where they like.
class TCellArea : public TXc12Data {
public:
    virtual int GetCol1() const = 0;
    virtual int GetRow1() const = 0;
    virtual int GetCol2() const = 0;
    virtual int GetRow2() const = 0;
    virtual void SetCol1(int v) = 0;
    virtual void SetRow1(int v) = 0;
    virtual void SetCol2(int v) = 0;
    virtual void SetRow2(int v) = 0;

    bool SameArea(int col1, int row1, int col2, int row2) const;
    // The cell lies strictly inside (not on the border).
    bool CellInside(int col, int row) const;
    // The cell lies inside, borders included.
    bool Contains(int col, int row) const;
    bool InsideRect(int col1, int row1, int col2, int row2) const;
    TXLSCellArea GetArea() const;
    void SetArea(const TXLSCellArea& a);
    void SetCell(int col, int row) { SetCorners(col, row, col, row); }
    void SetCorners(int col1, int row1, int col2, int row2);
};

// The plain area: four fields.
class TCellAreaImpl : public TCellArea {
public:
    TCellAreaImpl() = default;
    TCellAreaImpl(int col1, int row1, int col2, int row2) : Col1(col1), Row1(row1), Col2(col2), Row2(row2) {}
    int GetCol1() const override { return Col1; }
    int GetRow1() const override { return Row1; }
    int GetCol2() const override { return Col2; }
    int GetRow2() const override { return Row2; }
    void SetCol1(int v) override { Col1 = v; }
    void SetRow1(int v) override { Row1 = v; }
    void SetCol2(int v) override { Col2 = v; }
    void SetRow2(int v) override { Row2 = v; }
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

// Limits an area to the sheet; false when it lies wholly outside.
bool ClipAreaToSheet(int& col1, int& row1, int& col2, int& row2);

class TBaseCellAreas {
public:
    TBaseCellAreas() = default;
    TBaseCellAreas(const TBaseCellAreas&) = delete;
    TBaseCellAreas& operator=(const TBaseCellAreas&) = delete;
    virtual ~TBaseCellAreas() = default;

    // A new area object, not yet in the list.
    virtual std::unique_ptr<TCellArea> CreateArea() { return std::make_unique<TCellAreaImpl>(); }
    // Limits a moved or copied area to the sheet of the list (ClipAreaToSheet); false when it
    // lies wholly outside.
    virtual bool ClipArea(int& col1, int& row1, int& col2, int& row2) const {
        return ClipAreaToSheet(col1, row1, col2, row2);
    }
    virtual void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) = 0;
    virtual void DeleteArea(int col1, int row1, int col2, int row2) = 0;
    virtual TCellArea* IncludeArea(int col1, int row1, int col2, int row2) = 0;
    virtual void Move(int dCol, int dRow) = 0;
    virtual void MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) = 0;

    TCellArea* Add();
    TCellArea* AddArea(int col1, int row1, int col2, int row2);
    TCellArea* AddCell(int col, int row) { return AddArea(col, row, col, row); }
    TCellArea* AddCellArea(const TXLSCellArea& a) { return AddArea(a.Col1, a.Row1, a.Col2, a.Row2); }
    // One reference ("A1") or an area ("A1:C3", "B:D", "Sheet1!A1:B2").
    TCellArea* AddRefText(std::string_view text);
    // Empties the list, then adds every blank-separated reference of `text`.
    void SetFromText(std::string_view text);
    int IndexOfArea(int col1, int row1, int col2, int row2) const;
    // The first area containing the cell (borders included); -1 when none.
    int IndexOfCell(int col, int row) const;
    bool Intersect(int col1, int row1, int col2, int row2) const;
    // The intersection of two rectangles; false when empty.
    static bool IntersectAreas(int c1a, int r1a, int c2a, int r2a, int c1b, int r1b, int c2b, int r2b, int& col1,
                               int& row1, int& col2, int& row2);
    // The pieces of `area` left when the rectangle is cut out of it (it must intersect).
    static std::vector<TCellAreaImpl> SplitArea(const TCellArea& area, int col1, int row1, int col2, int row2);

    int Count() const { return int(items_.size()); }
    // The area at a position; throws EListError when out of range.
    TCellArea* GetItems(int index) const;
    TCellArea* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
    void Delete(int index);
    void Clear() { items_.clear(); }
    char Separator() const { return separator_; }

protected:
    TCellArea* Append(std::unique_ptr<TCellArea> a);
    std::vector<std::unique_ptr<TCellArea>> items_;
    char separator_ = ' ';
};

// Areas that may overlap.
class TCellAreas : public TBaseCellAreas {
public:
    void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    void DeleteArea(int col1, int row1, int col2, int row2) override;
    TCellArea* IncludeArea(int col1, int row1, int col2, int row2) override;
    void Move(int dCol, int dRow) override;
    void MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    // True (adding nothing) when an area holds the rectangle or can be lengthened by it.
    bool TryExtend(int col1, int row1, int col2, int row2);
};

// Areas that stay whole (merged cells).
class TSolidCellAreas : public TBaseCellAreas {
public:
    void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    // Throws EXLSError("Can not change part of a merged cell") when an area would be cut in two.
    void DeleteArea(int col1, int row1, int col2, int row2) override;
    TCellArea* IncludeArea(int col1, int row1, int col2, int row2) override;
    // Throws EXLSError("TSolidCellAreas.Move not implemented").
    void Move(int dCol, int dRow) override;
    // Throws EXLSError("Can not change part of a merged cell") before changing anything when a
    // corner of the rectangle lies strictly inside an area.
    void MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) override;
    // Set by CopyArea when a copied area would overlap an existing one.
    bool Overlap() const { return overlap_; }

private:
    bool overlap_ = false;
};

struct TCellRef {
    int Col = 0, Row = 0;
    void Clear() { Col = Row = 0; }
    bool SetFromText(std::string_view text) { return RefStrToColRow(text, Col, Row); }
};

class TCellRefs {
public:
    TCellRef* AddFromText(std::string_view text);
    int Count() const { return int(items_.size()); }
    TCellRef& GetItems(int index) { return *items_.at(size_t(index)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TCellRef>> items_;
};
