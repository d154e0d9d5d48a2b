#include "UPanDBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include "UGuard.h"
#include "UQueryDataModel.h"
#include "UUserDialogs.h"

namespace {

const char* const kLineEnd = "\r\n";

int Digits(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Selection state

void TDBGridSelectOptions::SelectColumn(int column) {
    mode_ = smColumn;
    column_ = column;
    row_ = -1;
}

void TDBGridSelectOptions::SelectRow(int row) {
    mode_ = smRow;
    column_ = -1;
    row_ = row;
}

void TDBGridSelectOptions::SelectCell(int column, int row) {
    mode_ = smCell;
    column_ = column;
    row_ = row;
}

void TDBGridSelectOptions::SelectAll() {
    if (mode_ == smAll) return;
    mode_ = smAll;
    column_ = row_ = -1;
}

std::string TDBGridSelectOptions::SelectionText() const {
    TQueryDataModel* model = grid_ ? grid_->DataModel() : nullptr;
    if (model == nullptr || model->rowCount() == 0) return std::string();
    switch (mode_) {
    case smColumn: return CopyColumn(*model);
    case smRow: return CopyRow(*model);
    case smCell: return CopyCell(*model);
    case smAll: return CopyAll(*model);
    case smNone: break;
    }
    return std::string();
}

void TDBGridSelectOptions::Copy() const {
    const std::string text = SelectionText();
    if (!text.empty()) UserDialogs().SetClipboardText(text);
}

std::string TDBGridSelectOptions::CopyColumn(TQueryDataModel& model) const {
    if (column_ < 0 || column_ >= model.columnCount()) return std::string();
    model.FetchAll();
    std::string text = model.Field(column_).Name + kLineEnd;
    for (int row = 0; row < model.rowCount(); ++row) text += model.ValueText(row, column_) + kLineEnd;
    return text;
}

// The grid's current row: the record the keyboard or the navigator stands on.
std::string TDBGridSelectOptions::CopyRow(TQueryDataModel& model) const {
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : row_;
    if (row < 0 || row >= model.rowCount()) return std::string();
    std::string text;
    for (int column = 0; column < model.columnCount(); ++column)
        text += (column ? "\t" : "") + model.ValueText(row, column);
    return text;
}

std::string TDBGridSelectOptions::CopyCell(TQueryDataModel& model) const {
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : row_;
    if (row < 0 || row >= model.rowCount() || column_ < 0 || column_ >= model.columnCount()) return std::string();
    return model.ValueText(row, column_);
}

std::string TDBGridSelectOptions::CopyAll(TQueryDataModel& model) const {
    model.FetchAll();
    std::string text;
    for (int column = 0; column < model.columnCount(); ++column)
        text += (column ? "\t" : "") + model.Field(column).Name;
    text += kLineEnd;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            text += (column ? "\t" : "") + model.ValueText(row, column);
        text += kLineEnd;
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Grid

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent), selectOptions_(std::make_unique<TDBGridSelectOptions>()) {
    selectOptions_->SetGrid(this);
    // The selection shown is the one the clicks chose, so the view itself selects nothing.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionsClickable(true);
    HighlightHeaders();
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setFixedWidth(indicatorWidth_);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        Guarded([&] {
            selectOptions_->SelectCell(index.column(), index.row());
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            HighlightHeaders();
        });
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded([&] {
            selectOptions_->SelectColumn(column);
            if (model_ && model_->rowCount() > 0) {
                const QModelIndex top = model_->index(0, column), bottom = model_->index(model_->rowCount() - 1, column);
                selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
            }
            HighlightHeaders();
        });
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        Guarded([&] {
            selectOptions_->SelectRow(row);
            HighlightHeaders();
            if (!model_) return;
            setCurrentIndex(model_->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
            selectionModel()->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        });
    });
    if (auto* corner = findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, [this] { Guarded([this] { ClickCorner(); }); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Guarded([this] { UpdateIndicatorWidth(); }); });
}

TPanDBGrid::~TPanDBGrid() = default;

void TPanDBGrid::ClickCorner() {
    selectOptions_->SelectAll();
    HighlightHeaders();
    if (!model_ || model_->rowCount() == 0) return;
    const QModelIndex top = model_->index(0, 0),
                      bottom = model_->index(model_->rowCount() - 1, model_->columnCount() - 1);
    selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
}

void TPanDBGrid::SetDataModel(TQueryDataModel* model) {
    model_ = model;
    setModel(model);
    if (model == nullptr) return;
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Guarded([this] { UpdateIndicatorWidth(); }); });
    // A row that becomes current by the keyboard or the navigator carries a row or cell selection.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        Guarded([&] {
            if (!current.isValid()) return;
            if (selectOptions_->Mode() == TDBGridSelectOptions::smRow) {
                selectOptions_->SelectRow(current.row());
                selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else if (selectOptions_->Mode() == TDBGridSelectOptions::smCell) {
                selectOptions_->SelectCell(current.column(), current.row());
                selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            }
        });
    });
    UpdateIndicatorWidth();
}

void TPanDBGrid::HighlightHeaders() {
    // A header marks its sections only where the selection takes them whole: a selected column
    // would otherwise mark every record number, and a selected row every title.
    const TDBGridSelectOptions::TMode mode = selectOptions_->Mode();
    horizontalHeader()->setHighlightSections(mode == TDBGridSelectOptions::smColumn || mode == TDBGridSelectOptions::smAll);
    verticalHeader()->setHighlightSections(mode == TDBGridSelectOptions::smRow || mode == TDBGridSelectOptions::smAll);
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TPanDBGrid::LimitColumnWidths(int maxWidth) {
    if (!model_) return;
    resizeColumnsToContents();
    for (int column = 0; column < model_->columnCount(); ++column)
        if (columnWidth(column) > maxWidth) setColumnWidth(column, maxWidth);
}

void TPanDBGrid::UpdateIndicatorWidth() {
    if (!model_ || model_->rowCount() == 0) return;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = model_->rowCount() - 1;
    int points = font().pointSize();
    if (points <= 0) points = QFontInfo(font()).pointSize();
    const int needed = Digits(last + 1) * points + 11;
    if (needed <= indicatorWidth_) return;
    indicatorWidth_ = needed;
    verticalHeader()->setFixedWidth(indicatorWidth_);
}
