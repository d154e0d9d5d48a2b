// UGridDataConverter.h — the converter of one conversion item: it prepares the item, opens
// the reader, drives the writer record by record, sends failed rows to the bad file and
// reports every step through its status. One converter serves every item of a run; in an
// N-to-1 run the writer is started by the first item that starts and finished once. The
// item's counts come from what reached the destination (the writer's tally), settled when
// the item ends, also when it fails.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "UBadFileCreator.h"
#include "UConvertItem.h"
#include "UIterativeConverter.h"

class TGridDataConverter : public TIterativeConverter {
public:
    // The item of the run (not owned), set by the executor.
    void SetConvertItem(TConvertItem* item) { item_ = item; }
    TConvertItem* ConvertItem() const { return item_; }

    // A new run starts: no writer has been started yet.
    void BeginRun() {
        startedWriter_ = nullptr;
        runFailed_ = false;
        discardNotice_ = false;
    }
    // An item failed: the writer is told to discard its run when it is finished (in an N-to-1
    // run, the run of the whole set).
    void FailRun() { runFailed_ = true; }
    // Whether a writer finished since the last call discarded the run (TDataWriter::DiscardRun).
    bool TakeDiscardNotice() { return std::exchange(discardNotice_, false); }
    // The writer was started (BeforeWork returned) and not finished yet.
    bool WriterPending() const { return startedWriter_ != nullptr; }
    // Finishes the started writer (AfterWork) once, telling it first to discard a run that
    // failed or was stopped; nothing when none is pending. Throws the writer's failure.
    void FinishWriter();
    // Settles the status's counts of the item from the writer's tally: rows written (or, for
    // a writer that cannot tell, the rows its Write took), unmatched and multiply matched
    // keys, and the rows never processed with the first of them. Nothing for an item that
    // never started. Runs when the item ends; after a failure its caller runs it once the
    // writer is finished, so that the counts are what the destination kept.
    void SettleCounts();

protected:
    void Init() override;
    void StartConvert() override;
    void AfterLoop() override;
    void EndConvert() override;
    void Finish() override;
    bool ShouldSkip() override;
    // A source that fails before its next row halts the run there and throws.
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool IsTotalUnknown() override { return reader_->IsTotalUnknown(); }
    void CalcTotalRows() override;
    int GetCurrentIndex() override { return reader_->GetRecNo(); }

    // A record that could not be read (`row`: the current record, which goes to the bad file;
    // else the reader could not move on).
    void ReadError(const std::exception& e, bool row = false);
    void SetValueError(const std::exception& e, int column, const std::string& value);
    void WriteError(const std::exception& e);
    // The rows of the writer's failed batch into the bad file and the log.
    void WriteFailedBatch(const std::exception& e);
    void RejectFailedRows();

private:
    bool NTo1Run() const;
    // Keeps where the writer's unsettled rows begin, after a Write.
    void TrackPending();
    // Writes the batch mode's pending rows: refused rows are rejected, a storage failure
    // halts the item where the writer stopped and throws.
    void FlushBatch();
    // The item takes no rows from `origin` on (the first such call counts).
    void Halt(const TRowOrigin& origin);
    // The storage stopped the writer: the rows it refused before count as rejected, and the
    // item halts where the writer says it stopped (else at `guess`).
    void Stopped(const TRowOrigin& guess);
    // The item failed before its first record: no row was processed.
    void HaltAtFirstRecord();
    // The status's total rows from a reader whose total was not known while it read; stays
    // unknown when the source can not be read to its end.
    void SettleTotalRows();

    TConvertItem* item_ = nullptr;
    int fieldCount_ = 0;
    TDataReader* reader_ = nullptr;
    TDataWriter* writer_ = nullptr;
    TBadFileCreator* badFileCreator_ = nullptr;
    TDataWriter* startedWriter_ = nullptr;
    // An item of the run failed; the writer finished last discarded the run.
    bool runFailed_ = false;
    bool discarded_ = false;
    bool discardNotice_ = false;
    // The first row of the item whose Write returned, and whether there is one.
    TRowOrigin firstWritten_;
    bool wroteAny_ = false;
    // The cell of the current column, reused so that records cost no allocation here.
    TCellValue cell_;
    // What the writer takes of each column's number texts, asked when the writer started.
    std::vector<TTextNeed> textNeeds_;

    // The item's run started (its status counts), and the writer's tally when it did.
    bool started_ = false;
    bool tallyKnown_ = false;
    TWriteTally startTally_;
    // Rows whose Write returned: the count of a writer that keeps no tally.
    int accepted_ = 0;
    // The current record's origin, and that of the first row the writer has not settled.
    TRowOrigin origin_;
    TRowOrigin pendingFrom_;
    bool pending_ = false;
    // The storage stopped the writer during the item.
    bool storageStopped_ = false;
    // The position of the first row the item did not process; empty while there is none.
    std::string haltedAt_;
};
