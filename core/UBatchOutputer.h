// UBatchOutputer.h — one status per item of a set session: TGridBatchOutputer writes status,
// rows and target into the rows of an item grid (status words coloured), TProgressBatchOutputer
// advances a second progress bar by the items that did not fail.
#pragma once
#include <memory>
#include <string>

#include "UGUIProgressMonitor.h"
#include "UObject.h"
#include "UUIControls.h"

class TBatchOutputer : public TObject {
public:
    virtual void BeginItem(const std::string& name) = 0;
    // "Success", "Partly" or "Failed".
    virtual void SetStatus(const std::string& word) = 0;
    virtual void SetRows(int count) = 0;
    virtual void SetInfo(const std::string& text) = 0;
    virtual void Reset() = 0;
    virtual void SetTotal(int itemCount) = 0;
    virtual void ShowTotalRecords(int count) = 0;
    virtual void Message(const std::string& text) = 0;
};

class TGridBatchOutputer : public TBatchOutputer {
public:
    // Column indexes of the item name, status, rows and information (-1: none) columns.
    TGridBatchOutputer(int nameColumn, int statusColumn, int rowsColumn, int infoColumn);
    // Removes its colour handler from the grid.
    ~TGridBatchOutputer() override;

    // The grid (not owned); its status cells get their colours from GetCellColor.
    void Bind(IItemGridControl* grid);
    // The text colour of a status cell: red "Failed", purple "Partly", green "Success", else
    // olive; other cells keep theirs.
    void GetCellColor(int column, int row, uint32_t& color) const;
    int CurrentRow() const { return row_; }

    // The row whose name cell equals the name exactly, else ignoring letter case; the current
    // row stays when neither exists.
    void BeginItem(const std::string& name) override;
    void SetStatus(const std::string& word) override;
    void SetRows(int count) override;
    void SetInfo(const std::string& text) override;
    // Empties the status and rows cells of every row.
    void Reset() override;
    void SetTotal(int) override {}
    void ShowTotalRecords(int) override {}
    void Message(const std::string&) override {}

private:
    std::string name_;
    int row_ = 0;
    int nameColumn_, statusColumn_, rowsColumn_, infoColumn_;
    IItemGridControl* grid_ = nullptr;
};

class TProgressBatchOutputer : public TBatchOutputer {
public:
    TProgressBatchOutputer();

    // The controls (not owned) and the unit word (the plural noun of the items); step 1.
    void Bind(IProgressBarControl* bar, ILabelControl* messageLabel, const std::string& unitWord,
              ILabelControl* percentLabel, ILabelControl* noticeLabel);
    TGUIProgressMonitor& Monitor() { return *monitor_; }
    int ItemsCounted() const { return itemsCounted_; }

    void BeginItem(const std::string& name) override;
    // Counts the item unless the word is "Failed".
    void SetStatus(const std::string& word) override;
    void SetRows(int count) override;
    void SetInfo(const std::string& text) override;
    void Reset() override;
    // Above 1,000 items the step becomes a hundredth (rounded up).
    void SetTotal(int itemCount) override;
    // Appends "Total Records: " + count to the message.
    void ShowTotalRecords(int count) override;
    void Message(const std::string& text) override { monitor_->Notify(text); }

private:
    void Refresh();

    std::string name_, info_;
    int itemsCounted_ = 0;
    int rows_ = 0;
    int itemTotal_ = 0;
    std::unique_ptr<TGUIProgressMonitor> monitor_;
};
