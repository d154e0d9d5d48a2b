// UXLSReadCellsDirect.h — the cells of a worksheet handed one at a time to the model's read-cell
// event while the part is parsed, instead of being stored (direct-read mode). Each cell with a
// value fires one event with its position, its value and, for a formula, its text; blank
// cells fire none. Rows and columns are not read. One reader serves one worksheet at a time.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "UXLSReadCells.h"

class TXc12Manager;
class TXLSEventCell;

class TXLSReadCellsDirect {
public:
    // The manager's shared strings, error manager, event cell and event.
    explicit TXLSReadCellsDirect(TXc12Manager& manager);

    // Compiling and moving shared formulas; empty hooks leave shared members without a text.
    TXLSCellFormulaHooks& Hooks() { return hooks_; }
    // The text of compiled tokens of the current sheet.
    std::function<std::string(const std::vector<uint8_t>& ptgs, int sheetIndex)> Decode;
    // Dates of cells of type d become serial numbers of this date system.
    void SetDate1904(bool v) { date1904_ = v; }

    // Starts a worksheet: its index and name go to the event cell; shared formulas and array
    // ranges of the sheet before are forgotten.
    void BeginSheet(int sheetIndex, const std::string& name);
    // Sets the cell and row events of a worksheet document (rows only advance the position).
    void Attach(TXPGDocXLSX& doc);
    void ReadCell(TCT_Cell& cell);

private:
    // A range of an array formula or data table: its cells are the formula's results.
    struct TFormulaArea {
        TXLSCellArea Area;
        std::string Formula;
    };

    bool Position(const TCT_Cell& cell, int& col, int& row);
    // The formula's text into the event cell; false when the cell fires no event.
    void SetFormula(const TCT_Cell& cell, int col, int row);
    // The cached value (or the plain value) by the cell's type; false when it has none.
    bool SetValue(const TCT_Cell& cell, int col, int row);
    void Warn(const std::string& text);

    TXc12Manager& manager_;
    TXLSEventCell& event_;
    TXLSCellFormulaHooks hooks_;
    bool date1904_ = false;
    int sheetIndex_ = 0;
    TXLSSharedFormulaList shared_;
    std::vector<TFormulaArea> areas_;
    std::vector<uint8_t> ptgs_;
    TCT_Row* rowElement_ = nullptr;
    bool inRow_ = false;
    int curRow_ = -1, lastRow_ = -1, lastCol_ = -1;
    int warnings_ = 0;
};
