// UXc12CellAreas.cpp — cell areas and their editing operations.
#include "UXc12CellAreas.h"

#include <algorithm>

#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSUtils.h"

bool TCellArea::SameArea(int col1, int row1, int col2, int row2) const {
    return GetCol1() == col1 && GetRow1() == row1 && GetCol2() == col2 && GetRow2() == row2;
}

bool TCellArea::CellInside(int col, int row) const {
    return GetCol1() < col && col < GetCol2() && GetRow1() < row && row < GetRow2();
}

bool TCellArea::Contains(int col, int row) const {
    return GetCol1() <= col && col <= GetCol2() && GetRow1() <= row && row <= GetRow2();
}

bool TCellArea::InsideRect(int col1, int row1, int col2, int row2) const {
    return GetCol1() >= col1 && GetCol2() <= col2 && GetRow1() >= row1 && GetRow2() <= row2;
}

TXLSCellArea TCellArea::GetArea() const { return MakeCellArea(GetCol1(), GetRow1(), GetCol2(), GetRow2()); }

void TCellArea::SetArea(const TXLSCellArea& a) { SetCorners(a.Col1, a.Row1, a.Col2, a.Row2); }

void TCellArea::SetCorners(int col1, int row1, int col2, int row2) {
    SetCol1(col1);
    SetRow1(row1);
    SetCol2(col2);
    SetRow2(row2);
}

bool ClipAreaToSheet(int& col1, int& row1, int& col2, int& row2) {
    if (col1 > XLS_MAXCOL || row1 > XLS_MAXROW || col2 < 0 || row2 < 0) return false;
    col1 = std::max(col1, 0);
    row1 = std::max(row1, 0);
    col2 = std::min(col2, XLS_MAXCOL);
    row2 = std::min(row2, XLS_MAXROW);
    return true;
}

TCellArea* TBaseCellAreas::Append(std::unique_ptr<TCellArea> a) {
    items_.push_back(std::move(a));
    return items_.back().get();
}

TCellArea* TBaseCellAreas::Add() { return Append(CreateArea()); }

TCellArea* TBaseCellAreas::AddArea(int col1, int row1, int col2, int row2) {
    TCellArea* a = Add();
    a->SetCorners(col1, row1, col2, row2);
    return a;
}

TCellArea* TBaseCellAreas::AddRefText(std::string_view text) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (CPos(U':', text) < 2) {
        RefStrToColRow(text, c1, r1);
        return AddCell(c1, r1);
    }
    AreaStrToColRow(text, c1, r1, c2, r2);
    return AddArea(c1, r1, c2, r2);
}

void TBaseCellAreas::SetFromText(std::string_view text) {
    Clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator_, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) AddRefText(text.substr(start, end - start));
        start = end + 1;
    }
}

int TBaseCellAreas::IndexOfArea(int col1, int row1, int col2, int row2) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->SameArea(col1, row1, col2, row2)) return int(i);
    return -1;
}

int TBaseCellAreas::IndexOfCell(int col, int row) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Contains(col, row)) return int(i);
    return -1;
}

bool TBaseCellAreas::IntersectAreas(int c1a, int r1a, int c2a, int r2a, int c1b, int r1b, int c2b, int r2b,
                                    int& col1, int& row1, int& col2, int& row2) {
    col1 = std::max(c1a, c1b);
    row1 = std::max(r1a, r1b);
    col2 = std::min(c2a, c2b);
    row2 = std::min(r2a, r2b);
    return col1 <= col2 && row1 <= row2;
}

bool TBaseCellAreas::Intersect(int col1, int row1, int col2, int row2) const {
    int a, b, c, d;
    for (const auto& it : items_)
        if (IntersectAreas(it->GetCol1(), it->GetRow1(), it->GetCol2(), it->GetRow2(), col1, row1, col2, row2, a, b, c, d))
            return true;
    return false;
}

std::vector<TCellAreaImpl> TBaseCellAreas::SplitArea(const TCellArea& a, int col1, int row1, int col2, int row2) {
    std::vector<TCellAreaImpl> r;
    int sr1 = a.GetRow1(), sr2 = a.GetRow2();
    if (a.GetRow1() < row1) {
        r.emplace_back(a.GetCol1(), a.GetRow1(), a.GetCol2(), row1 - 1);
        sr1 = row1;
    }
    if (a.GetRow2() > row2) {
        r.emplace_back(a.GetCol1(), row2 + 1, a.GetCol2(), a.GetRow2());
        sr2 = row2;
    }
    if (a.GetCol1() < col1) r.emplace_back(a.GetCol1(), sr1, col1 - 1, sr2);
    if (a.GetCol2() > col2) r.emplace_back(col2 + 1, sr1, a.GetCol2(), sr2);
    return r;
}

TCellArea* TBaseCellAreas::GetItems(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("Cell area index out of range (%d)", index));
    return items_[size_t(index)].get();
}

void TBaseCellAreas::Delete(int index) {
    GetItems(index);
    items_.erase(items_.begin() + index);
}

namespace {

bool Hits(const TCellArea& a, int col1, int row1, int col2, int row2) {
    int w, x, y, z;
    return TBaseCellAreas::IntersectAreas(a.GetCol1(), a.GetRow1(), a.GetCol2(), a.GetRow2(), col1, row1, col2, row2,
                                          w, x, y, z);
}

}  // namespace

void TCellAreas::DeleteArea(int col1, int row1, int col2, int row2) {
    std::vector<std::unique_ptr<TCellArea>> keep;
    std::vector<TCellAreaImpl> pieces;
    for (auto& a : items_) {
        if (Hits(*a, col1, row1, col2, row2)) {
            auto p = SplitArea(*a, col1, row1, col2, row2);
            pieces.insert(pieces.end(), p.begin(), p.end());
        } else {
            keep.push_back(std::move(a));
        }
    }
    items_ = std::move(keep);
    for (const auto& p : pieces) AddArea(p.Col1, p.Row1, p.Col2, p.Row2);
}

TCellArea* TCellAreas::IncludeArea(int col1, int row1, int col2, int row2) {
    std::vector<std::unique_ptr<TCellArea>> keep;
    for (auto& a : items_) {
        int c1, r1, c2, r2;
        if (IntersectAreas(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2(), col1, row1, col2, row2, c1, r1, c2,
                           r2)) {
            a->SetCorners(c1, r1, c2, r2);
            keep.push_back(std::move(a));
        }
    }
    items_ = std::move(keep);
    return Last();
}

bool TCellAreas::TryExtend(int col1, int row1, int col2, int row2) {
    for (auto& a : items_) {
        if (a->GetCol1() <= col1 && col2 <= a->GetCol2() && a->GetRow1() <= row1 && row2 <= a->GetRow2()) return true;
        if (a->GetCol1() == col1 && a->GetCol2() == col2) {
            if (row2 >= a->GetRow1() - 1 && row2 <= a->GetRow2()) {
                a->SetRow1(std::min(a->GetRow1(), row1));
                return true;
            }
            if (row1 >= a->GetRow1() && row1 <= a->GetRow2() + 1) {
                a->SetRow2(std::max(a->GetRow2(), row2));
                return true;
            }
        }
        if (a->GetRow1() == row1 && a->GetRow2() == row2) {
            if (col2 >= a->GetCol1() - 1 && col2 <= a->GetCol2()) {
                a->SetCol1(std::min(a->GetCol1(), col1));
                return true;
            }
            if (col1 >= a->GetCol1() && col1 <= a->GetCol2() + 1) {
                a->SetCol2(std::max(a->GetCol2(), col2));
                return true;
            }
        }
    }
    return false;
}

void TCellAreas::CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
    std::vector<TCellAreaImpl> targets;
    for (const auto& a : items_) {
        int c1, r1, c2, r2;
        if (!IntersectAreas(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2(), col1, row1, col2, row2, c1, r1, c2,
                            r2))
            continue;
        c1 += dCol, c2 += dCol, r1 += dRow, r2 += dRow;
        if (ClipArea(c1, r1, c2, r2)) targets.emplace_back(c1, r1, c2, r2);
    }
    for (const auto& t : targets) {
        if (TryExtend(t.Col1, t.Row1, t.Col2, t.Row2)) continue;
        DeleteArea(t.Col1, t.Row1, t.Col2, t.Row2);
        AddArea(t.Col1, t.Row1, t.Col2, t.Row2);
    }
}

void TCellAreas::Move(int dCol, int dRow) {
    std::vector<std::unique_ptr<TCellArea>> keep;
    for (auto& a : items_) {
        int c1 = a->GetCol1() + dCol, r1 = a->GetRow1() + dRow, c2 = a->GetCol2() + dCol, r2 = a->GetRow2() + dRow;
        if (!ClipArea(c1, r1, c2, r2)) continue;
        a->SetCorners(c1, r1, c2, r2);
        keep.push_back(std::move(a));
    }
    items_ = std::move(keep);
}

void TCellAreas::MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
    std::vector<TCellArea*> hit;
    for (const auto& a : items_)
        if (Hits(*a, col1, row1, col2, row2)) hit.push_back(a.get());
    for (TCellArea* a : hit) {
        int c1, r1, c2, r2;
        IntersectAreas(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2(), col1, row1, col2, row2, c1, r1, c2, r2);
        const auto pieces = SplitArea(*a, col1, row1, col2, row2);
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == a) {
                items_.erase(items_.begin() + long(i));
                break;
            }
        for (const auto& p : pieces) AddArea(p.Col1, p.Row1, p.Col2, p.Row2);
        c1 += dCol, c2 += dCol, r1 += dRow, r2 += dRow;
        if (!ClipArea(c1, r1, c2, r2) || TryExtend(c1, r1, c2, r2)) continue;
        DeleteArea(c1, r1, c2, r2);
        AddArea(c1, r1, c2, r2);
    }
}

void TSolidCellAreas::CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
    if (dCol == 0 && dRow == 0) return;
    overlap_ = false;
    std::vector<TCellAreaImpl> moved;
    for (const auto& a : items_) {
        if (!a->InsideRect(col1, row1, col2, row2)) continue;
        const TCellAreaImpl m(a->GetCol1() + dCol, a->GetRow1() + dRow, a->GetCol2() + dCol, a->GetRow2() + dRow);
        if (ValidArea(m.Col1, m.Row1, m.Col2, m.Row2)) moved.push_back(m);
    }
    for (const auto& m : moved)
        if (Intersect(m.Col1, m.Row1, m.Col2, m.Row2)) {
            overlap_ = true;
            return;
        }
    for (const auto& m : moved) AddArea(m.Col1, m.Row1, m.Col2, m.Row2);
}

void TSolidCellAreas::DeleteArea(int col1, int row1, int col2, int row2) {
    for (size_t i = 0; i < items_.size();) {
        TCellArea& a = *items_[i];
        if (a.InsideRect(col1, row1, col2, row2)) {
            items_.erase(items_.begin() + long(i));
            continue;
        }
        if (Hits(a, col1, row1, col2, row2)) {
            const auto pieces = SplitArea(a, col1, row1, col2, row2);
            if (pieces.size() != 1) throw EXLSError("Can not change part of a merged cell");
            a.SetCorners(pieces[0].Col1, pieces[0].Row1, pieces[0].Col2, pieces[0].Row2);
        }
        ++i;
    }
}

TCellArea* TSolidCellAreas::IncludeArea(int col1, int row1, int col2, int row2) {
    int c1 = col1, r1 = row1, c2 = col2, r2 = row2;
    std::vector<std::unique_ptr<TCellArea>> keep;
    for (auto& a : items_) {
        if (Hits(*a, col1, row1, col2, row2)) {
            c1 = std::min(c1, a->GetCol1());
            r1 = std::min(r1, a->GetRow1());
            c2 = std::max(c2, a->GetCol2());
            r2 = std::max(r2, a->GetRow2());
        } else {
            keep.push_back(std::move(a));
        }
    }
    items_ = std::move(keep);
    return AddArea(c1, r1, c2, r2);
}

void TSolidCellAreas::Move(int, int) { throw EXLSError("TSolidCellAreas.Move not implemented"); }

void TSolidCellAreas::MoveArea(int c1, int r1, int c2, int r2, int dc, int dr) {
    for (const auto& a : items_)
        if (a->CellInside(c1, r1) || a->CellInside(c2, r1) || a->CellInside(c1, r2) || a->CellInside(c2, r2))
            throw EXLSError("Can not change part of a merged cell");
    for (size_t i = 0; i < items_.size();) {
        TCellArea& a = *items_[i];
        int h = a.GetCol1(), l = a.GetRow1(), m = a.GetCol2(), o = a.GetRow2();
        const int h0 = h, l0 = l, m0 = m, o0 = o;
        if (c1 <= h0 && h0 <= c2) h += dc;
        if (r1 <= l0 && l0 <= r2) l += dr;
        if ((c1 <= m0 && m0 <= c2) || (m0 == c1 + dc && m0 <= c2)) m += dc;
        if ((r1 <= o0 && o0 <= r2) || (o0 == r1 + dr && o0 <= r2)) o += dr;
        if (m < h || o < l) {
            items_.erase(items_.begin() + long(i));
            continue;
        }
        a.SetCorners(h, l, m, o);
        ++i;
    }
}

TCellRef* TCellRefs::AddFromText(std::string_view text) {
    items_.push_back(std::make_unique<TCellRef>());
    items_.back()->SetFromText(text);
    return items_.back().get();
}
