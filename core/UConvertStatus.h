// UConvertStatus.h — the running state of one conversion item as its listeners see it: total
// and converted rows, the error count, start and end ticks, the last error report and notice,
// and five events (start, end, message, notice, progress) that each pass the status itself.
// When the item ends, also when it fails, its counts are settled from what reached the
// destination: rows written, rejected, left unmatched and never processed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "UObject.h"

// How a writer finds the record of a row: not at all (it adds every row), by key updating
// the records found, or by key inserting a row that matches none.
enum TKeyMatching { kmNone, kmUpdate, kmUpsert };

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus&)>;

class TConvertStatus : public TObject {
public:
    // Each event is called only when set.
    TConvertStatusEvent OnStart, OnEnd, OnMessage, OnNotify, OnProgress;

    // The records of the item, -1 when not known.
    int TotalRows = -1;
    // While the item runs, the records passed less the failed ones (for progress); once it
    // ended, the rows that reached the destination.
    int RowsDone = 0;
    // Failed records (a failed batch adds its count).
    int ErrorCount = 0;
    // Settled when the item ends: rows whose key matched no record and were left out
    // (Update) or inserted (Upsert), rows whose key matched more than one record, and rows
    // the item never processed (it failed or stopped), with the position texts of the first
    // of each (empty when not known).
    int RowsUnmatched = 0;
    int RowsInserted = 0;
    int RowsMultiMatched = 0;
    int RowsNotProcessed = 0;
    std::string FirstUnmatched, FirstMultiMatched, FirstNotProcessed;
    TKeyMatching KeyMatching = kmNone;
    // The rows rejected went past the item's error limit: the item has failed.
    bool LimitExceeded = false;
    // Milliseconds of the monotonic clock (TickCountMs).
    double StartTick = 0, EndTick = 0;
    std::string NoticeText;
    // The last error report.
    std::string MessageText;
    std::string SourceDescription, TargetDescription;

    // Every count 0 and every position text cleared.
    void ResetCounts();
    // ResetCounts, texts cleared, start tick now, then OnStart.
    void Start();
    // End tick now, then OnEnd.
    void Finish();
    void RaiseMessage() { Fire(OnMessage); }
    void RaiseNotify() { Fire(OnNotify); }
    void RaiseProgress() { Fire(OnProgress); }
    // Without errors a total that differs from the records the item passed becomes that
    // number (a source that announced more records than it had).
    void SyncTotal(int passed);
    // Now minus the start tick, in milliseconds.
    int64_t GetElapsedTicks() const;

private:
    void Fire(const TConvertStatusEvent& event) {
        if (event) event(*this);
    }
};
