// UCollectionMoveCopy.h — the base of the BIFF sheet objects that apply to ranges of cells (data
// validations, conditional formats) and the list that owns them. An object's ranges follow the
// cells when cells are moved, copied or deleted. Columns and rows are 0-based.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UCellAreas97.h"
#include "UFormat.h"
#include "UXLSUtils.h"  // EListError

class TFormulaHandler;

class TCollectionItemMoveCopy {
public:
    virtual ~TCollectionItemMoveCopy() = default;

    // The text of BIFF formula tokens of the object on sheet `sheetIndex` (its position in the
    // workbook's sheet list); relative tokens count from the first cell of the first area, the
    // cell such formulas are written for. "" without tokens; EXLSError for malformed tokens or
    // without a handler.
    std::string FormulaText(const TFormulaHandler* formulas, int sheetIndex, const std::vector<uint8_t>& tokens) const;

    // The range operations, applied to Areas.
    bool Intersect(int col1, int row1, int col2, int row2) const { return Areas.Intersect(col1, row1, col2, row2); }
    void CopyArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
        Areas.CopyArea(col1, row1, col2, row2, dCol, dRow);
    }
    void DeleteArea(int col1, int row1, int col2, int row2) { Areas.DeleteArea(col1, row1, col2, row2); }
    void IncludeArea(int col1, int row1, int col2, int row2) { Areas.IncludeArea(col1, row1, col2, row2); }
    void Move(int dCol, int dRow) { Areas.Move(dCol, dRow); }
    void MoveArea(int col1, int row1, int col2, int row2, int dCol, int dRow) {
        Areas.MoveArea(col1, row1, col2, row2, dCol, dRow);
    }

    // The cells the object applies to.
    TCellAreas97 Areas;
};

// An owning list of such objects, in the order they were added.
template <class T>
class TCollectionMoveCopy {
public:
    TCollectionMoveCopy() = default;
    TCollectionMoveCopy(const TCollectionMoveCopy&) = delete;
    TCollectionMoveCopy& operator=(const TCollectionMoveCopy&) = delete;
    virtual ~TCollectionMoveCopy() = default;

    int Count() const { return int(items_.size()); }
    // Throws EListError for an index outside the list.
    T& Items(int index) const {
        if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
        return *items_[size_t(index)];
    }
    void Clear() { items_.clear(); }

protected:
    T* Append(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};
