#include <gtest/gtest.h>

#include <map>

#include "UBatchOutputer.h"
#include "UDataApp.h"
#include "UProgressConvertOutputer.h"

namespace {

class TBar : public IProgressBarControl {
public:
    int max = 100, position = 0;
    int Max() const override { return max; }
    void SetMax(int value) override { max = value; }
    int Position() const override { return position; }
    void SetPosition(int value) override { position = value; }
    void Repaint() override {}
};

class TLabel : public ILabelControl {
public:
    std::string text, hint;
    uint32_t color = 0;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    void SetHint(const std::string& t) override { hint = t; }
    void SetFontColor(uint32_t c) override { color = c; }
    void Repaint() override {}
};

class TMemo : public IMemoControl {
public:
    std::vector<std::string> lines;
    void AddLine(const std::string& text) override { lines.push_back(text); }
    void Clear() override { lines.clear(); }
};

// Columns: 0 name, 1 status, 2 rows, 3 target (a list column).
class TGrid : public IItemGridControl {
public:
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::string> choices;
    TCellColorHandler handler;
    int rows = 4;
    int RowCount() const override { return rows; }
    std::string Cell(int column, int row) const override {
        auto f = cells.find({column, row});
        return f == cells.end() ? std::string() : f->second;
    }
    void SetCell(int column, int row, const std::string& text) override { cells[{column, row}] = text; }
    bool IsListColumn(int column) const override { return column == 3; }
    void AddChoice(int, const std::string& text) override {
        if (std::find(choices.begin(), choices.end(), text) == choices.end()) choices.push_back(text);
    }
    void SetCellColorHandler(TCellColorHandler h) override { handler = std::move(h); }
};

}  // namespace

TEST(Outputers, ProgressStepFollowsTheTotalUnderTheCap) {
    const int oldCap = ProgressStepCap();
    SetProgressStepCap(1000);
    const struct { int total, step; } cases[] = {
        {-1, 1}, {0, 1}, {99, 1}, {250, 10}, {999, 10}, {1000, 100}, {9999, 100}, {10000, 100}, {10001, 101},
        {123456, 1000},
    };
    TProgressConvertOutputer outputer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        outputer.SetStepByTotal(c.total);
        EXPECT_EQ(outputer.Monitor().Step(), c.step);
    }
    SetProgressStepCap(oldCap);
}

TEST(Outputers, MonitorPaintsCountsPercentAndUnknownTotals) {
    TBar bar;
    TLabel message, percent, notice;
    TGUIProgressMonitor monitor;
    monitor.Bind(&bar, &message, &percent, &notice);
    EXPECT_EQ(notice.color, 0xFF0000u);
    monitor.SetStartTick(TickCountMs());
    monitor.SetTotal(250);
    monitor.SetStep(10);
    monitor.Progress(15);  // not a multiple of the step
    EXPECT_EQ(bar.position, 0);
    monitor.Progress(20);
    EXPECT_EQ(bar.position, 20);
    EXPECT_EQ(percent.text, "8 %");
    EXPECT_EQ(message.text.rfind("20 records / 250 records    Elapsed: 00:00:00    Remaining: ", 0), 0u);
    monitor.SetTotal(250);
    monitor.Done(255);
    EXPECT_EQ(bar.position, 250);  // clamped to the bar's end
    EXPECT_EQ(percent.text, "102 %");

    monitor.SetTotal(-1);
    monitor.SetStep(1);
    percent.text = "kept";
    monitor.Progress(7);
    EXPECT_EQ(bar.max, 8);
    EXPECT_EQ(bar.position, 7);
    EXPECT_EQ(percent.text, "kept");
    EXPECT_EQ(message.text.rfind("7 records / > 7 records", 0), 0u);
    monitor.Done(9);
    EXPECT_EQ(bar.max, 9);
}

TEST(Outputers, ProgressOutputerEndLineAndNotice) {
    TBar bar;
    TLabel message, percent, notice;
    TMemo memo;
    TProgressConvertOutputer outputer;
    outputer.Bind(&bar, &message, &memo, &percent, &notice);
    TConvertStatus status;
    outputer.SetStatus(&status);
    outputer.Connect();
    status.TotalRows = 10;
    status.Start();
    status.RowsDone = 7;
    status.ErrorCount = 3;
    status.SourceDescription = "From File: a.xls";
    status.TargetDescription = "To Table: t";
    status.MessageText = "Write Data Error";
    status.NoticeText = "Maxinum error count (2) exceeded. ";
    status.Finish();
    ASSERT_EQ(memo.lines.size(), 1u);
    const std::string& line = memo.lines[0];
    EXPECT_EQ(line.rfind("7 records,    Elapsed: 00:00:00.", 0), 0u) << line;
    EXPECT_NE(line.find(".    From File: a.xls,    To Table: t.    3 rows can not convert."), std::string::npos) << line;
    EXPECT_EQ(notice.text, "Error, please see log.    Maxinum error count (2) exceeded. ");
    status.RaiseMessage();
    EXPECT_EQ(memo.lines.back(), "Write Data Error");
}

TEST(Outputers, GridBatchFindsRowsAndColoursStatuses) {
    TGrid grid;
    grid.SetCell(0, 1, "a.xls");
    grid.SetCell(0, 2, "B.xls");
    grid.SetCell(0, 3, "c.xls");
    TGridBatchOutputer batch(0, 1, 2, 3);
    batch.Bind(&grid);
    batch.BeginItem("b.xls");  // found ignoring letter case
    EXPECT_EQ(batch.CurrentRow(), 2);
    batch.SetStatus("Partly");
    batch.SetRows(12);
    batch.SetInfo("table_t");
    EXPECT_EQ(grid.Cell(1, 2), "Partly");
    EXPECT_EQ(grid.Cell(2, 2), "12");
    EXPECT_EQ(grid.Cell(3, 2), "table_t");
    EXPECT_EQ(grid.choices, (std::vector<std::string>{"table_t"}));
    batch.BeginItem("zzz");  // no such row: the current row stays
    EXPECT_EQ(batch.CurrentRow(), 2);

    const struct { const char* status; uint32_t color; } colours[] = {
        {"Failed", 0x0000FF}, {"Partly", 0x800080}, {"Success", 0x008000}, {"", 0x008080}, {"success", 0x008080},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.status);
        grid.SetCell(1, 1, c.status);
        uint32_t color = 0;
        ASSERT_TRUE(grid.handler);
        grid.handler(1, 1, color);
        EXPECT_EQ(color, c.color);
    }
    uint32_t untouched = 7;
    grid.handler(0, 1, untouched);
    EXPECT_EQ(untouched, 7u);
    batch.Reset();
    EXPECT_EQ(grid.Cell(1, 2), "");
    EXPECT_EQ(grid.Cell(2, 2), "");
}

TEST(Outputers, ProgressBatchCountsItemsThatDidNotFail) {
    TBar bar;
    TLabel message, percent, notice;
    TProgressBatchOutputer batch;
    batch.Bind(&bar, &message, "files", &percent, &notice);
    batch.Reset();
    batch.SetTotal(3);
    const struct { const char* status; int position; } items[] = {{"Success", 1}, {"Failed", 1}, {"Partly", 2}};
    for (const auto& item : items) {
        batch.BeginItem("x");
        batch.SetStatus(item.status);
        batch.SetInfo("t");
        EXPECT_EQ(bar.position, item.position);
    }
    EXPECT_EQ(batch.ItemsCounted(), 2);
    batch.ShowTotalRecords(42);
    EXPECT_NE(message.text.find("files / 3 files"), std::string::npos);
    EXPECT_EQ(message.text.substr(message.text.size() - 21), "    Total Records: 42");
    batch.Message("done");
    EXPECT_EQ(notice.text, "done");
}
