// UPanDBGrid.h — the result grid of the query window: a read-only table over a
// TQueryDataModel whose row headers show the record numbers and widen as the numbers grow
// (never narrowing again), and whose clicks select a column (its title), a row (its record
// number), a cell, or everything (the corner), which CopySelection puts on the clipboard as
// tab-separated text. TDBGridSelectOptions keeps which of them is selected.
#pragma once
#include <QTableView>
#include <memory>
#include <string>

class TPanDBGrid;
class TQueryDataModel;

// What the grid's copy takes, chosen by the mouse. Rows and columns count from 0 here.
class TDBGridSelectOptions {
public:
    enum TMode { smNone = 0, smColumn = 1, smRow = 2, smCell = 3, smAll = 4 };

    void SetGrid(TPanDBGrid* grid) { grid_ = grid; }
    TMode Mode() const { return mode_; }
    int Column() const { return column_; }
    int Row() const { return row_; }

    void SelectColumn(int column);
    void SelectRow(int row);
    void SelectCell(int column, int row);
    // Nothing when everything is already selected.
    void SelectAll();

    // The selection as text for the clipboard (lines end with CR LF; values are separated by
    // TAB; a row has no line end); empty when there is nothing to copy. A column or everything
    // reads the rows that the grid has not fetched yet.
    std::string SelectionText() const;
    // Puts SelectionText on the clipboard; an empty result or no selection leaves it as it is.
    void Copy() const;

private:
    std::string CopyColumn(TQueryDataModel& model) const;
    std::string CopyRow(TQueryDataModel& model) const;
    std::string CopyCell(TQueryDataModel& model) const;
    std::string CopyAll(TQueryDataModel& model) const;

    TPanDBGrid* grid_ = nullptr;  // not owned
    TMode mode_ = smNone;
    int column_ = -1;
    int row_ = -1;
};

class TPanDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TPanDBGrid(QWidget* parent = nullptr);
    ~TPanDBGrid() override;

    // Shows `model` (not owned; nullptr clears the grid). The selection state stays.
    void SetDataModel(TQueryDataModel* model);
    TQueryDataModel* DataModel() const { return model_; }
    TDBGridSelectOptions& SelectOptions() { return *selectOptions_; }
    void CopySelection() { selectOptions_->Copy(); }

    // Sets every column to its contents' width, at most `maxWidth` pixels.
    void LimitColumnWidths(int maxWidth = 200);
    // The width of the record-number column: 30 at first, then the digits of the largest
    // record number shown times the font's point size plus 11, never narrower than before.
    int IndicatorWidth() const { return indicatorWidth_; }
    void UpdateIndicatorWidth();

private:
    void ClickCorner();
    void HighlightHeaders();

    TQueryDataModel* model_ = nullptr;
    std::unique_ptr<TDBGridSelectOptions> selectOptions_;
    int indicatorWidth_ = 30;
};
