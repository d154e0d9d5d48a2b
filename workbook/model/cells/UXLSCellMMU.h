// UXLSCellMMU.h — the compact cell store of one worksheet: every cell and row record in byte
// form (see UXLSMMUBlockManager.h for the row encoding). Readers store cells through it; the
// getters read them back through a locator or by iterating rows left to right.
// Columns and rows are 0-based (0..16383, 0..1048575). An XF is a position in the style
// sheet's XF list; 0 means no XF (blanks always carry one, even 0).
// Numbers are stored compactly only when the compact form reads back the same double bit for
// bit; everything else is kept as the full double.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXLSMMUBlockManager.h"
#include "UXc12Utils.h"

class TXc12DataSST;
class TXc12DataStyleSheet;

// Storage kinds (low 5 bits of the type byte); 0x40 = the cell starts with a uint16 XF.
enum : uint8_t {
    XLS_MMU_BLANK = 1, XLS_MMU_INT8 = 2, XLS_MMU_INT16 = 3, XLS_MMU_INT32 = 4, XLS_MMU_INT32_100 = 5,
    XLS_MMU_INT32_10000 = 6, XLS_MMU_SINGLE = 7, XLS_MMU_DOUBLE = 8, XLS_MMU_SST16 = 9, XLS_MMU_SST32 = 10,
    XLS_MMU_BOOLEAN = 11, XLS_MMU_ERROR = 12, XLS_MMU_FORMULA_FLOAT = 20, XLS_MMU_FORMULA_STRING = 21,
    XLS_MMU_FORMULA_BOOLEAN = 22, XLS_MMU_FORMULA_ERROR = 23, XLS_MMU_XF = 0x40
};

enum TXLSCellFormulaType : uint8_t {
    xcftNormal, xcftArray, xcftDataTable, xcftArrayChild, xcftArrayChild97, xcftDataTableChild
};

// Where a cell was found: its type byte (0x80 set for formula items) and data pointer (a
// fixed-size cell's first byte; a formula's uint16 item length). Data is null when absent.
// Valid until the next write to the store.
struct TXLSCellLocator {
    uint8_t Type = 0;
    const uint8_t* Data = nullptr;
    explicit operator bool() const { return Data != nullptr; }
};

// One formula cell before it is stored (StoreFormula) or after it was loaded (LoadFormula).
class TXLSFormulaHelper {
public:
    // Column, row and input-cell columns -1; texts, results, flags and the compiled block cleared.
    void Clear();

    void SetAsFloat(double v);
    void SetAsString(const std::string& v);
    void SetAsBoolean(bool v);
    // Throws EXLSError("Invalid error value") for errUnknown.
    void SetErrorValue(TXc12CellError v);
    // Compiled block: 0xFF and the tokens.
    void SetPtgs(const uint8_t* ptgs, size_t n);
    // Compiled block: 0xFE, uint16 m, the n token bytes and the m extra bytes of `data`.
    void SetPtgsAndExtra(const uint8_t* data, size_t n, size_t m);
    // A stored compiled block, copied as it is.
    void SetStoredPtgs(const uint8_t* block, size_t n);
    // A compiled block the helper does not own (the caller keeps it alive until stored).
    void SetPtgsPtr(const uint8_t* block, size_t n);
    // Area from an area text; "" clears the area flag. False when the text is no area.
    bool SetRef(const std::string& text);
    void SetRefArea(int col1, int row1, int col2, int row2);
    // First (sets the data-table flag) and second input cell of a data table.
    bool SetR1(const std::string& text);
    bool SetR2(const std::string& text);
    void SetR1ColRow(int col, int row);
    void SetR2ColRow(int col, int row);
    // Bytes of the stored item; decides whether the text is stored 8-bit.
    int GetStoreSize();

    const uint8_t* Ptgs() const { return ptgsPtr_; }
    // Length of the compiled block, -1 for none.
    int PtgsSize() const { return ptgsSize_; }

    int Col = -1, Row = -1;
    int ParentCol = 0, ParentRow = 0;  // owning cell of child formulas
    int XF = 0;
    std::string Formula;  // formula text, when not compiled
    bool Is8Bit = false;
    TXLSCellType TargetType = xctNone;  // xctFloatFormula .. xctErrorFormula
    TXLSCellFormulaType FormulaType = xcftNormal;
    bool HasRef = false;
    int RefCol1 = 0, RefRow1 = 0, RefCol2 = 0, RefRow2 = 0;
    double NumResult = 0;
    uint8_t ByteResult = 0;  // boolean (1 true) or TXc12CellError
    std::string StrResult;
    // The file held no result for the formula (a workbook written by a program that does not
    // calculate); the result fields then mean nothing.
    bool NoResult = false;
    int R1Col = -1, R1Row = 0, R2Col = -1, R2Row = 0;
    bool IsTable = false;
    uint8_t Options = 0;       // filled by readers (calculate always, ...); not stored
    uint8_t TableOptions = 0;  // data-table options

private:
    std::vector<uint8_t> owned_;
    // Shared-string index of a long text result (see StoreFormula), -1 when held in the cell.
    int strResultSST_ = -1;
    const uint8_t* ptgsPtr_ = nullptr;
    int ptgsSize_ = -1;
    friend class TXLSCellMMU;
};

class TXLSCellMMU {
public:
    // `sst` and `styleSheet` are the workbook's; the store keeps them, it does not own them.
    TXLSCellMMU(int sheetIndex, TXc12DataSST* sst, TXc12DataStyleSheet* styleSheet);
    ~TXLSCellMMU();
    TXLSCellMMU(const TXLSCellMMU&) = delete;
    TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

    // Store operations replace any cell at (col, row). Each checks column, row, XF and string
    // index first and throws EXLSError (store unchanged) when one is out of range.
    void StoreBlank(int col, int row, int xf);
    void StoreBoolean(int col, int row, bool value, int xf);
    void StoreError(int col, int row, TXc12CellError value, int xf);
    void StoreFloat(int col, int row, double value, int xf);
    // Adds the text to the shared strings (an equal plain text is reused).
    void StoreString(int col, int row, std::string_view text, int xf);
    void StoreSSTIndex(int col, int row, int index, int xf);
    // Stores the formula staged in FormulaHelper() at its column and row. A text result longer
    // than 16,383 UTF-16 units goes into the shared strings (flag 0x20 of the formula flags), so
    // every text result fits the item. Throws EXLSError when the formula itself is too large.
    void StoreFormula();
    TXLSFormulaHelper& FormulaHelper() { return formula_; }

    // The row record of `row`, made from the template when missing, its XF set to `xf`.
    TXLSRowRecord AddRow(int row, int xf);
    // The row record of `row`, or none.
    TXLSRowRecord FindRow(int row);
    // Selects the block of `row` (creating it) and gives the block manager, whose rows are
    // rows within that block (row mod 256).
    TXLSMMUBlockManager& SelectRowBlock(int row);
    // Changes a stored cell's XF (re-stores it when one of the two XFs is 0).
    void SetStyle(int col, int row, int xf, const TXLSCellLocator& cell);

    bool LocateCell(int col, int row, TXLSCellLocator& cell);
    bool FindCell(int col, int row) {
        TXLSCellLocator l;
        return LocateCell(col, row, l);
    }
    // The public type of a storage type; throws EXLSError("Invalid XLate code") for others.
    static TXLSCellType XLateCellType(uint8_t type);
    TXLSCellType GetCellType(const TXLSCellLocator& cell) const;
    int GetStyle(const TXLSCellLocator& cell) const;
    double GetFloat(const TXLSCellLocator& cell) const;
    bool GetBoolean(const TXLSCellLocator& cell) const;
    TXc12CellError GetError(const TXLSCellLocator& cell) const;
    std::string GetString(const TXLSCellLocator& cell) const;
    // The shared-string text without a copy (valid until the table is cleared).
    std::string_view GetStringView(const TXLSCellLocator& cell) const;
    int GetSSTIndex(const TXLSCellLocator& cell) const;
    double GetFormulaFloat(const TXLSCellLocator& cell) const;
    std::string GetFormulaString(const TXLSCellLocator& cell) const;
    bool GetFormulaBoolean(const TXLSCellLocator& cell) const;
    TXc12CellError GetFormulaError(const TXLSCellLocator& cell) const;
    // The formula text; "" without a cell; EXLSError for a compiled formula.
    std::string GetFormulaText(const TXLSCellLocator& cell) const;
    bool IsFormulaCompiled(const TXLSCellLocator& cell) const;
    // False for a formula stored without a result (and for cells that are no formulas).
    bool FormulaHasResult(const TXLSCellLocator& cell) const;
    // The compiled block (as staged: 0xFF + tokens, or 0xFE + extra length + tokens + extra)
    // and its length; EXLSError("Formula is not compiled") for a text formula.
    const uint8_t* GetFormulaPtgs(const TXLSCellLocator& cell, int& size) const;
    // Fills FormulaHelper() from a stored formula cell.
    void LoadFormula(const TXLSCellLocator& cell);

    // The storage kind and value bytes (at most 8) chosen for a number.
    static uint8_t EncodeFloat(double value, uint8_t* bytes);
    // The number of a storage kind's value bytes.
    static double DecodeFloat(uint8_t kind, const uint8_t* bytes);

    // Iteration: rows top to bottom, cells left to right. Writes end an iteration.
    void SetIterateRow(int row);
    void BeginIterate(int row);
    bool IterateNextRow();
    bool IterateNextCell();
    void ResetCellIterator() { iterCol_ = -1; }
    int IterCol() const { return iterCol_; }
    int IterRow() const { return iterRow_; }
    const TXLSCellLocator& IterCell() const { return iterCell_; }
    TXLSRowRecord IterRowRecord() const { return iterRowRecord_; }
    int GetLastRow() const;

    // Frees every block; the dimension becomes "no area".
    void Clear();
    const TXLSCellArea& Dimension() const { return dimension_; }
    void SetDimension(const TXLSCellArea& a) { dimension_ = a; }
    int SheetIndex() const { return sheetIndex_; }
    size_t BlockCount() const { return blocks_.size(); }
    // Bytes held by the block buffers (capacity), for measurements.
    size_t MemoryUsed() const;
    // Frees the storage of the 256-row blocks wholly below `row`: their rows and cells read as
    // missing from then on. For a reader that hands the rows on as it stores them.
    void ReleaseRowsBelow(int row);

private:
    // Checks the cell and the XF, adds the uses and returns the value bytes of a new cell.
    uint8_t* Prepare(int col, int row, uint8_t kind, int xf);
    void CheckColRow(int col, int row) const;
    void CheckXF(int xf) const;
    void SelectBlock(int index);
    const uint8_t* ValuePtr(const TXLSCellLocator& cell) const;

    TXc12DataSST* sst_;
    TXc12DataStyleSheet* styleSheet_;
    std::vector<std::unique_ptr<TXLSMMUBlock>> blocks_;
    TXLSMMUBlockManager manager_;
    int block_ = -1;
    int frontier_ = -1;  // highest block written so far; blocks left behind are trimmed
    TXLSCellArea dimension_;
    TXLSFormulaHelper formula_;
    int sheetIndex_;
    // Iteration state.
    int iterCol_ = -1;
    int iterRow_ = -1;
    int iterLastRow_ = -1;
    TXLSRowRecord iterRowRecord_;
    TXLSCellLocator iterCell_;
    TXLSMMUVectorIterator iter_;
};
