// UXLSReadCells.h — the road of a worksheet's cells, rows and columns into the sheet's cell
// store while the worksheet part is parsed: one call of the store per cell element, formulas
// staged with their cached results, shared formulas compiled once per group and relocated
// for its members. With OnRowPassed set, a row whose cells all hold plain values is handed on
// instead of stored. One reader serves one worksheet at a time (BeginSheet).
// Positions are 0-based. Bad indexes (style, shared string, shared formula) never fail a
// load: they give the default style or an error value and a warning.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "UXPGSml.h"
#include "UXLSCellMMU.h"
#include "UXc12Utils.h"

class TStream;
class TXc12DataSST;
class TXc12DataStyleSheet;
class TXLSErrorManager;
class TXPGDocXLSX;

// The formula compiler as the cell reader needs it; both may be empty, and then shared
// formulas are kept as text on their master cell and their members keep their cached values.
struct TXLSCellFormulaHooks {
    // Compiles formula text for a sheet into tokens; false when it does not compile.
    std::function<bool(const std::string& text, int sheetIndex, std::vector<uint8_t>& ptgs)> Encode;
    // Moves the relative references of compiled tokens by the given offsets.
    std::function<void(std::vector<uint8_t>& ptgs, int colOffset, int rowOffset)> Relocate;
};

// One shared-formula group: the master cell, the group's range and the master's tokens.
struct TXLSSharedFormula {
    int MasterRow = 0, MasterCol = 0;
    int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
    std::vector<uint8_t> Ptgs;
};

// The groups of one worksheet by their si numbers.
class TXLSSharedFormulaList {
public:
    // Grows the list to si + 1 entries and keeps the group at si (replacing one there).
    void Add(int si, int masterRow, int masterCol, const uint8_t* ptgs, size_t n, const TXLSCellArea& range);
    // The group at si, or null when there is none.
    const TXLSSharedFormula* GetItems(int si) const;
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXLSSharedFormula>> items_;
};

class TXLSReadCells {
public:
    // The tables are the workbook's; `errors` receives the warnings (may be null).
    TXLSReadCells(TXc12DataSST& sst, TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors);

    TXLSCellFormulaHooks& Hooks() { return hooks_; }
    // Dates of cells of type d become serial numbers of this date system.
    void SetDate1904(bool v) { date1904_ = v; }

    // Starts a worksheet: its store and index; shared formulas and array ranges are forgotten.
    void BeginSheet(TXLSCellMMU& cells, int sheetIndex);
    // Sets the events of a worksheet document (cells, rows, columns, merged cells, hyperlinks).
    void Attach(TXPGDocXLSX& doc);

    // The event handlers (public for the package reader and the tests).
    void ReadCell(TCT_Cell& cell);
    void ReadRow(TCT_Row& row);
    void ReadCol(TCT_Col& col);
    void ReadMergedCell(TCT_MergeCell& merge);
    void ReadHyperlink(TCT_Hyperlink& link);

    // Where merged areas and hyperlinks go (the worksheet of the model); may be empty.
    std::function<void(const TXLSCellArea& area)> OnMergedCell;
    std::function<void(const TCT_Hyperlink& link, const TXLSCellArea& area)> OnHyperlink;
    // Called once a row and its cells are stored, with the row (0-based).
    std::function<void(int row)> OnRowDone;
    // When set, a row whose cells all hold plain values (no formula, no cell of an array range)
    // comes here by column, the last of two cells at one column kept, instead of being stored;
    // OnRowDone is not called for it. A row element whose cells name another row ends its row
    // there: each row its cells name is handed on, or stored and reported, in turn.
    std::function<void(int row, std::span<const TXLSPassedCell> cells)> OnRowPassed;
    // Where column formats go: first and last column (0-based), the XF and the element.
    std::function<void(int col1, int col2, int xf, const TCT_Col& col)> OnCol;

    int CellCount() const { return cellCount_; }
    int RowCount() const { return rowCount_; }

    // Value texts as the cells hold them.
    static bool ParseBool(std::string_view v);
    // "." as the decimal separator; text that is no number gives 0.
    static double ParseFloat(std::string_view v);
    // ISO 8601 date, date and time, or time ("2021-01-01", "2021-01-01T12:30:00Z", "12:30");
    // the serial number of the 1900 date system; false when the text is none of these.
    static bool ParseIsoDate(std::string_view v, double& serial);

private:
    struct TFormulaArea {
        TXLSCellArea Area;
        int MasterCol, MasterRow;
        bool IsArray;
    };
    // A plain cell's value as the file gives it, before it is stored or handed on. A text is
    // the shared string SSTIndex, or Text when SSTIndex is -1.
    struct TPlainValue {
        TXLSCellType Type = xctBlank;
        double Number = 0;
        bool Boolean = false;
        TXc12CellError Error = errUnknown;
        int SSTIndex = -1;
        std::string_view Text;
    };
    // A cell of the row being handed on; its own text is rowTexts_[TextAt, TextAt + TextSize).
    struct TPendingCell {
        int Col = 0;
        int XF = 0;
        TPlainValue Value;
        uint32_t TextAt = 0, TextSize = 0;
    };

    // The cell's position: its reference, or the next one when it has none or a reference that
    // is no cell reference at all. False (with a warning naming it) for a reference beyond the
    // last column or row: such a cell is left out, never moved onto another.
    bool Position(const TCT_Cell& cell, int& col, int& row);
    int CheckXF(int xf, int col, int row);
    // The value of a cell that is no formula; a text may view `cell` or textScratch_.
    void ReadValue(const TCT_Cell& cell, int col, int row, TPlainValue& value);
    void StoreValue(const TPlainValue& value, int col, int row, int xf);
    // Whether the cell may join the row being handed on.
    bool Passable(const TCT_Cell& cell, int col, int row, int xf) const;
    void Pend(const TPlainValue& value, int col, int xf);
    // The row turns out not to be plain: its cells so far go into the store.
    void StorePending();
    // Hands the pending row on as `row`, by column, and forgets its cells.
    void PassRow(int row);
    // Ends row rowStart_ where its row element goes on with cells of another row.
    void EndRowGoingOn();
    // The next row element starts afresh.
    void ForgetPending();
    void StoreFormula(TCT_Cell& cell, int col, int row, int xf);
    void StoreMember(const TCT_Cell& cell, const TFormulaArea& area, int col, int row, int xf);
    // The cached result of a formula cell into the staging record.
    void SetResult(const TCT_Cell& cell, TXLSFormulaHelper& f, int col, int row);
    bool DateSerial(std::string_view v, double& serial) const;
    const TFormulaArea* FindArea(int col, int row) const;
    void Warn(const std::string& text);

    TXc12DataSST& sst_;
    TXc12DataStyleSheet& styleSheet_;
    TXLSErrorManager* errors_;
    TXLSCellFormulaHooks hooks_;
    bool date1904_ = false;

    TXLSCellMMU* cells_ = nullptr;
    int sheetIndex_ = 0;
    TXLSSharedFormulaList shared_;
    std::vector<TFormulaArea> areas_;
    std::vector<uint8_t> ptgs_;
    TCT_Row* rowElement_ = nullptr;  // the row being read, for its number
    bool inRow_ = false;             // a cell of the current row was met
    // Handing rows on: the row of the current row element's cells (once one is met), and
    // whether that row goes into the store after all.
    bool rowStarted_ = false;
    int rowStart_ = -1;
    bool rowStored_ = false;
    std::vector<TPendingCell> pending_;
    std::string rowTexts_;
    std::vector<TXLSPassedCell> passed_;
    TPlainValue value_;
    std::string textScratch_;
    int curRow_ = -1;
    int lastRow_ = -1;
    int lastCol_ = -1;
    int cellCount_ = 0;
    int rowCount_ = 0;
    int warnings_ = 0;
};
