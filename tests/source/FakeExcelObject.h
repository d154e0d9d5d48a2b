// FakeExcelObject.h — a workbook object over sheets held in memory, for tests of the reader
// and the adaptive choice.
#pragma once
#include <string>
#include <vector>

#include "UException.h"
#include "UExcelObject.h"

struct TFakeSheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

class TFakeExcelObject : public TExcelObject {
public:
    explicit TFakeExcelObject(std::vector<TFakeSheet> sheets = {}, std::string failure = "", bool available = true)
        : sheets_(std::move(sheets)), failure_(std::move(failure)), available_(available) {}

    int opens = 0;
    bool IsAvailable() const override { return available_; }
    void OpenFile() override {
        ++opens;
        if (!failure_.empty()) throw Exception(failure_);
    }
    bool IsEmptySheet(int index) override { return RowCounts[SheetNames[index]] == 0; }
    void LoadSheetNames() override {
        for (const TFakeSheet& s : sheets_) SheetNames.Add(s.name);
    }
    int GetSheetRowCount(int index) override { return int(SheetOf(index).rows.size()); }
    TStringList GetSheetFirstRow(int index) override {
        TStringList row;
        const TFakeSheet& s = SheetOf(index);
        if (!s.rows.empty())
            for (const std::string& t : s.rows[0]) row.Add(t);
        return row;
    }
    void SetCurrentSheet(int index) override { currentSheet_ = index; }
    void BeginRead() override {}
    void EndRead() override {}
    TXLSVariant GetCellValue(int row, int col) override { return GetCellText(row, col); }
    std::string GetCellText(int row, int col) override {
        const TFakeSheet& s = SheetOf(currentSheet_);
        if (row < 1 || size_t(row) > s.rows.size()) return "";
        const auto& r = s.rows[size_t(row - 1)];
        return col < 1 || size_t(col) > r.size() ? "" : r[size_t(col - 1)];
    }
    std::string GetCellDisplayText(int row, int col) override { return GetCellText(row, col); }

private:
    const TFakeSheet& SheetOf(int index) const {
        static const TFakeSheet none;
        if (index < 0 || index >= SheetNames.Count()) return none;
        for (const TFakeSheet& s : sheets_)
            if (s.name == SheetNames[index]) return s;
        return none;
    }
    std::vector<TFakeSheet> sheets_;
    std::string failure_;
    bool available_;
};
