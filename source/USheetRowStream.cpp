/*
 * Reads one worksheet on a thread of its own and hands its rows to the caller in blocks. Run loads
 * the file into a private model whose row callbacks (RowStored, RowPassed) copy each row into the
 * block being filled. EndRow pushes a block once it holds kBlockRows rows, and Push waits while
 * kQueueDepth blocks are queued. On the caller's side Reach pops blocks until one holds the row,
 * and Cell and Shown read that row. Pop returns the block the caller is done with to spare_, and
 * NewBlock fills it again. The destructor sets stopping_, which makes the next callback throw
 * TStopping and unwind the load.
 */
#include "USheetRowStream.h"

#include <algorithm>

#include "UCorvasse5.h"
#include "UException.h"
#include "UFormat.h"
#include "UXLSCellMMU.h"
#include "UXc12DataSST.h"

namespace {
// Rows per block, and blocks the queue holds before the reader waits for the caller.
constexpr int kBlockRows = 512;
// At most 8 × 512 = 4,096 rows wait in the queue, beside the block being filled and the caller's
// current block.
constexpr size_t kQueueDepth = 8;
}  // namespace

void TSharedStringsHandOver::Give(std::shared_ptr<const TXc12LoadedStrings> strings) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second Give, such as the destructor's Give(nullptr) after a real hand-over, leaves the
        // first strings in place.
        if (done_) return;
        done_ = true;
        strings_ = std::move(strings);
    }
    given_.notify_all();
}

std::shared_ptr<const TXc12LoadedStrings> TSharedStringsHandOver::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A stream being destroyed gives null, so this wait always ends.
    given_.wait(lock, [this] { return done_; });
    return strings_;
}

void TShownColumns::Mark(int col) {
    // 256 words × 64 bits cover columns 0..16,383. For example, column 70 is bit 6 of word 1.
    if (col < 0 || size_t(col) >= bits_.size() * 64) return;
    const uint64_t bit = uint64_t(1) << (col % 64);
    std::atomic<uint64_t>& word = bits_[size_t(col) / 64];
    // Loading first skips the atomic read-modify-write when the bit is already set. Relaxed order
    // is enough because only the bit itself is read by the other thread.
    if (!(word.load(std::memory_order_relaxed) & bit)) word.fetch_or(bit, std::memory_order_relaxed);
}

bool TShownColumns::Has(int col) const {
    if (col < 0 || size_t(col) >= bits_.size() * 64) return false;
    return bits_[size_t(col) / 64].load(std::memory_order_relaxed) & (uint64_t(1) << (col % 64));
}

TSheetRowStream::TSheetRowStream(std::string fileName, int sheetIndex, int firstRow, const TFormatSettings& fs,
                                 std::shared_ptr<TSharedStringsHandOver> strings,
                                 std::shared_ptr<const TShownColumns> shown)
    : fileName_(std::move(fileName)), sheetIndex_(sheetIndex), firstRow_(firstRow), fs_(fs),
      strings_(std::move(strings)), shown_(std::move(shown)) {
    // thread_ is assigned in the body, after every member the thread reads has been built.
    thread_ = std::thread([this] { Run(); });
}

TSheetRowStream::~TSheetRowStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Wakes a reader that Push is holding back on a full queue.
    changed_.notify_all();
    // A reader waiting for the shared strings stops waiting.
    strings_->Give(nullptr);
    thread_.join();
}

void TSheetRowStream::Run() {
    try {
        TCorvasse5 book(fs_);
        // book_ is valid only while Run is on this frame, which covers every callback that reaches
        // ShowNumber.
        book_ = &book;
        TXc12Manager& model = *book.Manager();
        book.SetOnRowRead([this, &model](int sheet, int row) {
            // Unwinds LoadFromFile up to the TStopping handler, so a stopped stream reads no
            // further rows.
            if (stopping_.load(std::memory_order_relaxed)) throw TStopping();
            if (sheet == sheetIndex_) RowStored(model.Worksheets().GetItems(sheet)->Cells(), row);
        });
        // Rows of plain values skip the store: their cells go straight into the blocks.
        book.SetOnRowPassed([this, &model](int sheet, int row, std::span<const TXLSPassedCell> cells) {
            if (stopping_.load(std::memory_order_relaxed)) throw TStopping();
            if (sheet == sheetIndex_) RowPassed(model.Worksheets().GetItems(sheet)->Cells(), row, cells);
        });
        // The load takes its shared strings from the hand-over. The stop check is needed because
        // the destructor's null hand-over also wakes Take.
        model.SharedStringsFrom = [this] {
            std::shared_ptr<const TXc12LoadedStrings> strings = strings_->Take();
            if (stopping_) throw TStopping();
            return strings;
        };
        book.LoadFromFile(fileName_);
        if (sheetIndex_ >= book.GetCount()) throw EFormatError("The workbook has no worksheet " + std::to_string(sheetIndex_ + 1));
        // Every row up to the last one holding a value has been handed over, or none was due;
        // the stored rows not freed yet tell.
        TXLSWorksheet& sheet = *book.GetItems(sheetIndex_);
        sheet.CalcDimensions();
        const int last = sheet.GetLastRow();
        // Rows are 0-based. With firstRow 8192, a last value row of 9000 and lastHanded_ 8999, the
        // last row never reached a block, and the error reports rows up to 9000 against a last row
        // of 9001.
        if (last >= firstRow_ && last > lastHanded_)
            throw EFormatError(Format("Rows up to %d were read, but the sheet's last row is %d", lastHanded_ + 1, last + 1));
        // Hands over the last block, which holds fewer than 512 rows. Push may throw TStopping
        // here.
        if (filling_) Push(std::move(filling_));
        std::vector<int> counts;
        for (int i = 0; i < book.GetCount(); ++i)
            counts.push_back(i == sheetIndex_ ? formulasWithoutResult_ : book.GetItems(i)->CountFormulasWithoutResult());
        // The results are set under the mutex that End later takes to set ended_, so a caller
        // whose Reach returned false sees them.
        std::lock_guard<std::mutex> lock(mutex_);
        warnings_ = book.Errors().LoadWarnings();
        sheetFormulasWithoutResult_ = std::move(counts);
    } catch (const TStopping&) {
        return;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The rows complete before the failure are handed over first.
        try {
            // Pushing the partial block may itself meet a stop, and then the stored error is
            // dropped.
            if (filling_) Push(std::move(filling_));
        } catch (const TStopping&) {
            return;
        }
        End(error);
        return;
    }
    End(nullptr);
}

void TSheetRowStream::Advance(TXLSCellMMU& cells, int row) {
    // An equal row is rejected as well: a row read twice would be handed over twice.
    if (row <= lastStored_)
        throw EFormatError(Format("Row %d of the sheet stands after row %d; a sheet this large is read while it is "
                                  "converted, and its rows must stand in order",
                                  row + 1, lastStored_ + 1));
    // The blocks of rows before this one's are complete: what they hold is handed over.
    if ((row >> 8) != (std::max(lastStored_, 0) >> 8)) cells.ReleaseRowsBelow(row);
    lastStored_ = row;
}

void TSheetRowStream::RowStored(TXLSCellMMU& cells, int row) {
    Advance(cells, row);
    // A row without values belongs to the sheet only when a later row holds one.
    if (!ReadRow(cells, row) || row < firstRow_) return;
    AddEmptyRowsBefore(row);
    AddRow(true, row);
}

void TSheetRowStream::RowPassed(TXLSCellMMU& cells, int row, std::span<const TXLSPassedCell> passed) {
    Advance(cells, row);
    const bool holdsValue =
        std::any_of(passed.begin(), passed.end(), [](const TXLSPassedCell& c) { return c.Type != xctBlank; });
    if (!holdsValue || row < firstRow_) return;
    AddEmptyRowsBefore(row);
    TBlock& block = Filling(row);
    for (const TXLSPassedCell& c : passed) {
        TEntry& e = block.Entries.emplace_back();
        e.Col = c.Col;
        e.Type = c.Type;
        e.Boolean = c.Boolean;
        e.Error = c.Error;
        e.Style = c.Style;
        e.Number = c.Number;
        e.TextAt = uint32_t(block.Texts.size());
        e.TextSize = uint32_t(c.Text.size());
        block.Texts.append(c.Text);
        ShowNumber(block, e);
    }
    EndRow(row);
}

void TSheetRowStream::AddEmptyRowsBefore(int row) {
    // With firstRow_ 8192, lastHanded_ -1 and row 8195, rows 8192..8194 go in as rows of no cells,
    // so the blocks stay contiguous from firstRow_.
    for (int r = std::max(lastHanded_ + 1, firstRow_); r < row; ++r) AddRow(false, r);
}

bool TSheetRowStream::ReadRow(TXLSCellMMU& cells, int row) {
    rowEntries_.clear();
    rowTexts_.clear();
    cells.SetIterateRow(row - 1);
    // Iteration starts just before `row`; when the next stored row is another one, the row stores
    // nothing.
    if (!cells.IterateNextRow() || cells.IterRow() != row) return false;
    bool holdsValue = false;
    TXLSStoredCell stored;
    while (cells.IterateNextCell()) {
        ReadStoredCell(cells, cells.IterCell(), stored);
        holdsValue |= stored.Type != xctBlank;
        if (!stored.HasResult) ++formulasWithoutResult_;
        TEntry& e = rowEntries_.emplace_back();
        e.Col = uint16_t(cells.IterCol());
        e.Type = stored.Type;
        e.HasResult = stored.HasResult;
        e.Boolean = stored.Boolean;
        e.Error = stored.Error;
        e.Style = uint16_t(stored.Style);
        e.Number = stored.Number;
        e.TextAt = uint32_t(rowTexts_.size());
        e.TextSize = uint32_t(stored.Text.size());
        rowTexts_.append(stored.Text);
    }
    return holdsValue;
}

std::unique_ptr<TSheetRowStream::TBlock> TSheetRowStream::NewBlock(int firstRow) {
    std::unique_ptr<TBlock> block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only spare_ is shared; the block is cleared outside the lock because the caller no
        // longer holds it.
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!block) block = std::make_unique<TBlock>();
    block->FirstRow = firstRow;
    // RowStart returns to {0}, so RowCount is 0.
    block->RowStart.assign(1, 0);
    block->Entries.clear();
    block->Texts.clear();
    return block;
}

TSheetRowStream::TBlock& TSheetRowStream::Filling(int row) {
    // A new block starts at the first row added to it.
    if (!filling_) filling_ = NewBlock(row);
    return *filling_;
}

void TSheetRowStream::AddRow(bool withScratch, int row) {
    TBlock& block = Filling(row);
    if (withScratch) {
        const uint32_t textBase = uint32_t(block.Texts.size());
        block.Texts.append(rowTexts_);
        for (const TEntry& scratch : rowEntries_) {
            TEntry& e = block.Entries.emplace_back(scratch);
            // Scratch offsets count from rowTexts_; the base moves them into the block's Texts.
            e.TextAt += textBase;
            ShowNumber(block, e);
        }
    }
    EndRow(row);
}

void TSheetRowStream::ShowNumber(TBlock& block, TEntry& e) {
    // Only numbers with a result and no text of their own, in columns marked at this moment, are
    // shown. Rows read before a column was marked keep plain numbers, and Shown then returns null.
    if ((e.Type != xctFloat && e.Type != xctFloatFormula) || !e.HasResult || e.TextSize != 0 || !shown_->Has(e.Col))
        return;
    e.ShownIsDate = book_->FormatNumber(e.Number, e.Style, shownText_);
    e.Shown = true;
    // The entry's range now points at the shown text, which is why Cell gives such an entry no
    // text.
    e.TextAt = uint32_t(block.Texts.size());
    e.TextSize = uint32_t(shownText_.size());
    block.Texts.append(shownText_);
}

void TSheetRowStream::EndRow(int row) {
    TBlock& block = *filling_;
    block.RowStart.push_back(uint32_t(block.Entries.size()));
    lastHanded_ = row;
    // Moving filling_ leaves it null, so the next row starts a new block at its own row.
    if (block.RowCount() == kBlockRows) Push(std::move(filling_));
}

void TSheetRowStream::Push(std::unique_ptr<TBlock> block) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Notifying after the push wakes a Pop waiting on an empty queue.
    changed_.wait(lock, [this] { return stopping_ || queue_.size() < kQueueDepth; });
    if (stopping_) throw TStopping();
    queue_.push_back(std::move(block));
    changed_.notify_all();
}

void TSheetRowStream::End(std::exception_ptr error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        error_ = error;
    }
    changed_.notify_all();
}

std::unique_ptr<TSheetRowStream::TBlock> TSheetRowStream::Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ended_ || !queue_.empty(); });
    // Blocks already queued are delivered before a load error is rethrown.
    if (queue_.empty()) {
        if (error_) std::rethrow_exception(error_);
        return nullptr;
    }
    std::unique_ptr<TBlock> block = std::move(queue_.front());
    queue_.pop_front();
    // The previous block goes to spare_ under the lock, leaving current_ null until Reach assigns
    // the new one.
    if (current_) spare_.push_back(std::move(current_));
    changed_.notify_all();
    return block;
}

bool TSheetRowStream::Reach(int row) {
    // Asking for the row last reached again is allowed.
    if (row < currentRow_ || row < firstRow_)
        throw Exception(Format("Row %d was asked for after row %d of a sheet read as it converts", row + 1, currentRow_ + 1));
    found_ = nullptr;
    // Blocks are contiguous, so with a block covering 8192..8703, asking for 8704 pops the next
    // one. Rows skipped over are dropped with their blocks.
    while (!current_ || row >= current_->FirstRow + current_->RowCount()) {
        std::unique_ptr<TBlock> next = Pop();
        if (!next) return false;
        current_ = std::move(next);
    }
    // On false, currentRow_ keeps the last row reached.
    currentRow_ = row;
    return true;
}

int TSheetRowStream::Drain() {
    // Pop recycles current_ on its first call, so the blocks left are counted only by the rows
    // they cover.
    int last = current_ ? current_->FirstRow + current_->RowCount() - 1 : -1;
    for (;;) {
        std::unique_ptr<TBlock> next = Pop();
        if (!next) return last;
        last = next->FirstRow + next->RowCount() - 1;
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(next));
    }
}

int TSheetRowStream::LastValueCol() const {
    // Covers the state before any Reach, when currentRow_ is -1.
    if (!current_ || currentRow_ < current_->FirstRow) return -1;
    const size_t i = size_t(currentRow_ - current_->FirstRow);
    // Scans the row's entries backward from its last cell.
    for (uint32_t e = current_->RowStart[i + 1]; e > current_->RowStart[i]; --e)
        if (current_->Entries[e - 1].Type != xctBlank) return current_->Entries[e - 1].Col;
    return -1;
}

const TXLSStoredCell* TSheetRowStream::Cell(int col) {
    found_ = nullptr;
    if (!current_ || currentRow_ < current_->FirstRow) return nullptr;
    const size_t i = size_t(currentRow_ - current_->FirstRow);
    const std::vector<TEntry>& entries = current_->Entries;
    const uint32_t first = current_->RowStart[i], last = current_->RowStart[i + 1];
    // Columns are mostly asked for left to right: the entry after the one found last comes first.
    uint32_t k = next_;
    // After column 2 was found at k, a request for column 3 checks entry k + 1 first. Otherwise a
    // binary search runs on the row's entries, which are sorted by column.
    if (k < first || k >= last || entries[k].Col != col)
        k = uint32_t(std::lower_bound(entries.begin() + first, entries.begin() + last, col,
                                      [](const TEntry& e, int c) { return e.Col < c; }) -
                     entries.begin());
    if (k == last || entries[k].Col != col) return nullptr;
    next_ = k + 1;
    const TEntry* at = &entries[k];
    found_ = at;
    cell_.Type = at->Type;
    cell_.HasResult = at->HasResult;
    cell_.Boolean = at->Boolean;
    cell_.Error = at->Error;
    cell_.Style = at->Style;
    cell_.Number = at->Number;
    // The texts point into current_->Texts, so they stay valid only until the next Reach moves the
    // block to spare_.
    cell_.Text = at->Shown ? std::string_view() : std::string_view(current_->Texts).substr(at->TextAt, at->TextSize);
    return &cell_;
}

const TXLSShownNumber* TSheetRowStream::Shown() {
    if (!found_ || !found_->Shown) return nullptr;
    // Uses the entry that the last Cell call found; Cell clears found_ when it finds nothing.
    shownNumber_.Text = std::string_view(current_->Texts).substr(found_->TextAt, found_->TextSize);
    shownNumber_.IsDate = found_->ShownIsDate;
    return &shownNumber_;
}
