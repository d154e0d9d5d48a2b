#include "UBatchOutputer.h"

#include "UProgressMonitor.h"
#include "UStrUtils.h"

TGridBatchOutputer::TGridBatchOutputer(int nameColumn, int statusColumn, int rowsColumn, int infoColumn)
    : nameColumn_(nameColumn), statusColumn_(statusColumn), rowsColumn_(rowsColumn), infoColumn_(infoColumn) {}

TGridBatchOutputer::~TGridBatchOutputer() {
    if (grid_) grid_->SetCellColorHandler(nullptr);
}

void TGridBatchOutputer::Bind(IItemGridControl* grid) {
    if (grid_) grid_->SetCellColorHandler(nullptr);
    grid_ = grid;
    if (grid_) grid_->SetCellColorHandler([this](int column, int row, uint32_t& color) { GetCellColor(column, row, color); });
}

void TGridBatchOutputer::GetCellColor(int column, int row, uint32_t& color) const {
    if (!grid_ || column != statusColumn_ || row < 1 || row >= grid_->RowCount()) return;
    const std::string text = grid_->Cell(column, row);
    if (text == "Failed")
        color = 0x0000FF;
    else if (text == "Partly")
        color = 0x800080;
    else if (text == "Success")
        color = 0x008000;
    else
        color = 0x008080;
}

void TGridBatchOutputer::BeginItem(const std::string& name) {
    name_ = name;
    if (!grid_) return;
    for (int r = 1; r < grid_->RowCount(); ++r)
        if (grid_->Cell(nameColumn_, r) == name) {
            row_ = r;
            return;
        }
    for (int r = 1; r < grid_->RowCount(); ++r)
        if (SameText(grid_->Cell(nameColumn_, r), name)) {
            row_ = r;
            return;
        }
}

void TGridBatchOutputer::SetStatus(const std::string& word) {
    if (grid_) grid_->SetCell(statusColumn_, row_, word);
}

void TGridBatchOutputer::SetRows(int count) {
    if (grid_) grid_->SetCell(rowsColumn_, row_, std::to_string(count));
}

void TGridBatchOutputer::SetInfo(const std::string& text) {
    if (!grid_ || infoColumn_ < 0) return;
    if (grid_->IsListColumn(infoColumn_)) grid_->AddChoice(infoColumn_, text);
    grid_->SetCell(infoColumn_, row_, text);
}

void TGridBatchOutputer::Reset() {
    if (!grid_) return;
    for (int r = 1; r < grid_->RowCount(); ++r) {
        grid_->SetCell(statusColumn_, r, "");
        grid_->SetCell(rowsColumn_, r, "");
    }
}

TProgressBatchOutputer::TProgressBatchOutputer() : monitor_(std::make_unique<TGUIProgressMonitor>()) {}

void TProgressBatchOutputer::Bind(IProgressBarControl* bar, ILabelControl* messageLabel, const std::string& unitWord,
                                  ILabelControl* percentLabel, ILabelControl* noticeLabel) {
    monitor_->Bind(bar, messageLabel, percentLabel, noticeLabel);
    monitor_->SetUnitWord(unitWord);
    monitor_->SetStep(1);
}

void TProgressBatchOutputer::BeginItem(const std::string& name) {
    name_ = name;
    info_.clear();
    rows_ = 0;
}

void TProgressBatchOutputer::SetStatus(const std::string& word) {
    if (word != "Failed") ++itemsCounted_;
    Refresh();
}

void TProgressBatchOutputer::SetRows(int count) {
    rows_ = count;
    Refresh();
}

void TProgressBatchOutputer::SetInfo(const std::string& text) {
    info_ = text;
    Refresh();
}

void TProgressBatchOutputer::Refresh() {
    if (!name_.empty() && !info_.empty()) monitor_->Progress(itemsCounted_);
}

void TProgressBatchOutputer::Reset() {
    monitor_->Reset();
    monitor_->SetStartTick(TickCountMs());
    name_.clear();
    info_.clear();
    itemsCounted_ = 0;
    rows_ = 0;
}

void TProgressBatchOutputer::SetTotal(int itemCount) {
    monitor_->SetTotal(itemCount);
    itemTotal_ = itemCount;
    if (itemCount > 1000) monitor_->SetStep((itemCount + 99) / 100);
}

void TProgressBatchOutputer::ShowTotalRecords(int count) {
    monitor_->AppendMessage("Total Records: " + std::to_string(count));
}
