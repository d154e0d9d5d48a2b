// USheetRowStream.h — the rows of one worksheet of an .xlsx workbook, read on a thread of its
// own while the caller converts the rows before them. The thread loads the workbook into a
// model of its own and hands the sheet's rows over in order, a block at a time, through a
// bounded queue: every row from the first one asked for up to the last row holding a value,
// empty rows included, each with every cell it stores, exactly as a whole load would hold them.
// The reader's model frees the rows it has handed over, so that memory holds a few blocks of
// the sheet, not the sheet.
// Thread contract: one caller thread uses the object; the reader thread touches only its own
// model, the queue, the shared strings handed over, which nobody changes, and the shown
// columns, whose marks are atomic. The reader shows numbers through its own model, never the
// caller's (whose kept masks are not for two threads).
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "UFormatSettings.h"
#include "UXLSErrorManager.h"
#include "UXLSSheetData.h"

class TXc12LoadedStrings;

// The shared strings of a workbook, handed from the load that reads them to a stream of the
// same file on another thread, so that the stream need not read and hold them again.
class TSharedStringsHandOver {
public:
    // Hands `strings` over; null tells the stream to read them itself. Only the first call counts.
    void Give(std::shared_ptr<const TXc12LoadedStrings> strings);
    // Waits for Give.
    std::shared_ptr<const TXc12LoadedStrings> Take();

private:
    std::mutex mutex_;
    std::condition_variable given_;
    bool done_ = false;
    std::shared_ptr<const TXc12LoadedStrings> strings_;
};

// The columns of a sheet whose numbers the caller shows as their cell formats show them. The
// caller marks a column when it meets one; the stream's reader thread then makes the texts of
// that column's numbers itself, in the rows it reads after.
class TShownColumns {
public:
    // Ignores a column outside the sheet's.
    void Mark(int col);
    bool Has(int col) const;

private:
    std::array<std::atomic<uint64_t>, 256> bits_{};  // 16,384 columns
};

class TSheetRowStream {
public:
    // Starts reading `fileName`: the rows from `firstRow` (0-based) of the worksheet at
    // `sheetIndex` among the workbook's worksheets. The workbook's shared strings come from
    // `strings` when it gives them; the numbers of the columns `shown` marks are shown.
    TSheetRowStream(std::string fileName, int sheetIndex, int firstRow, const TFormatSettings& fs,
                    std::shared_ptr<TSharedStringsHandOver> strings,
                    std::shared_ptr<const TShownColumns> shown = std::make_shared<TShownColumns>());
    // Stops the reader thread and waits for it.
    ~TSheetRowStream();
    TSheetRowStream(const TSheetRowStream&) = delete;
    TSheetRowStream& operator=(const TSheetRowStream&) = delete;

    int FirstRow() const { return firstRow_; }
    // The row last reached (FirstRow before the first Reach): rows below it can not be asked for.
    int Position() const { return std::max(currentRow_, firstRow_); }
    // Waits until `row` (0-based, never below a row reached before) is read; false when the
    // sheet ends before it. Rethrows the load's error: a file cut short, a row that comes
    // after rows already handed over.
    bool Reach(int row);
    // Waits for the end of the sheet, dropping the rows not reached yet; the last row handed
    // over (-1 for none). Rethrows the load's error.
    int Drain();
    // The column of the last cell of the row last reached that is not blank; -1 for none.
    int LastValueCol() const;
    // The cell at `col` of the row last reached; null when it stores none there.
    const TXLSStoredCell* Cell(int col);
    // The text of the number Cell found last as its cell format shows it; null when the reader
    // did not make it (not a number, or its column was not marked shown when the row was read).
    const TXLSShownNumber* Shown();
    // Once Reach returned false: the load's warnings, and the formula cells of each worksheet
    // (by index) whose file held no result.
    const TXLSLoadWarnings& Warnings() const { return warnings_; }
    const std::vector<int>& FormulasWithoutResult() const { return sheetFormulasWithoutResult_; }

private:
    // A stored cell in a block; its text is Texts[TextAt, TextAt + TextSize). A number has no
    // text of its own: when the reader showed it (Shown), that range holds the text it shows.
    struct TEntry {
        uint16_t Col = 0;
        TXLSCellType Type = xctNone;
        TXc12CellError Error = errUnknown;
        uint16_t Style = 0;
        bool HasResult : 1 = true;
        bool Boolean : 1 = false;
        bool Shown : 1 = false;
        bool ShownIsDate : 1 = false;  // the number's format shows dates or times
        double Number = 0;
        uint32_t TextAt = 0, TextSize = 0;
    };
    static_assert(sizeof(TEntry) <= 24, "the blocks hold many entries: keep them small");
    // Rows FirstRow.. of the sheet; the cells of row FirstRow + i are Entries[RowStart[i]] up to
    // Entries[RowStart[i + 1]], by column.
    struct TBlock {
        int FirstRow = 0;
        std::vector<uint32_t> RowStart{0};
        std::vector<TEntry> Entries;
        std::string Texts;
        int RowCount() const { return int(RowStart.size()) - 1; }
    };
    // Raised on the reader thread when the caller has gone.
    struct TStopping {};

    void Run();
    // The reader thread's part: row `row` of the sheet and its cells are stored.
    void RowStored(TXLSCellMMU& cells, int row);
    // Row `row` was read and its cells handed on instead of stored.
    void RowPassed(TXLSCellMMU& cells, int row, std::span<const TXLSPassedCell> passed);
    // Checks that `row` comes after the rows before it and frees the stored rows handed over.
    void Advance(TXLSCellMMU& cells, int row);
    // Reads row `row`'s cells into the scratch row; true when one holds a value.
    bool ReadRow(TXLSCellMMU& cells, int row);
    // The rows without values between the last row handed over and `row`.
    void AddEmptyRowsBefore(int row);
    // The block being filled, made to start at `row` when there is none.
    TBlock& Filling(int row);
    // Appends the scratch row (or an empty row) to the block being filled as row `row`.
    void AddRow(bool withScratch, int row);
    // Adds the text of the number in `e`, an entry of `block`, when its column is shown.
    void ShowNumber(TBlock& block, TEntry& e);
    // Ends row `row` of the block being filled; a full block goes into the queue.
    void EndRow(int row);
    std::unique_ptr<TBlock> NewBlock(int firstRow);
    void Push(std::unique_ptr<TBlock> block);
    void End(std::exception_ptr error);
    std::unique_ptr<TBlock> Pop();

    const std::string fileName_;
    const int sheetIndex_, firstRow_;
    const TFormatSettings fs_;
    const std::shared_ptr<TSharedStringsHandOver> strings_;
    const std::shared_ptr<const TShownColumns> shown_;

    // The reader thread's own state.
    int lastStored_ = -1;             // the last row stored, any row of the sheet
    int lastHanded_ = -1;             // the last row put into a block
    int formulasWithoutResult_ = 0;   // in the rows of the sheet read so far
    std::unique_ptr<TBlock> filling_;
    std::vector<TEntry> rowEntries_;
    std::string rowTexts_;
    TXLSWorkbook* book_ = nullptr;  // the reader's model, which shows the numbers
    std::string shownText_;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TBlock>> queue_;
    // Blocks the caller is done with, for the reader to fill again.
    std::vector<std::unique_ptr<TBlock>> spare_;
    bool ended_ = false;
    std::atomic<bool> stopping_{false};
    std::exception_ptr error_;
    TXLSLoadWarnings warnings_;
    std::vector<int> sheetFormulasWithoutResult_;

    // The caller's state.
    std::unique_ptr<TBlock> current_;
    int currentRow_ = -1;
    uint32_t next_ = 0;  // the entry after the one Cell found last, in current_
    const TEntry* found_ = nullptr;  // the entry Cell found last
    TXLSStoredCell cell_;
    TXLSShownNumber shownNumber_;

    std::thread thread_;
};
