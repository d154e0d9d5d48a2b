// UConvertStatus.h — the running state of one conversion item as its listeners see it: total
// and converted rows, the error count, start and end ticks, the last error report and notice,
// and five events (start, end, message, notice, progress) that each pass the status itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "UObject.h"

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus&)>;

class TConvertStatus : public TObject {
public:
    // Each event is called only when set.
    TConvertStatusEvent OnStart, OnEnd, OnMessage, OnNotify, OnProgress;

    // The records of the item, -1 when not known.
    int TotalRows = -1;
    int RowsDone = 0;
    // Failed records (a failed batch adds its count).
    int ErrorCount = 0;
    // Milliseconds of the monotonic clock (TickCountMs).
    double StartTick = 0, EndTick = 0;
    std::string NoticeText;
    // The last error report.
    std::string MessageText;
    std::string SourceDescription, TargetDescription;

    // Rows done and errors 0, texts cleared, start tick now, then OnStart.
    void Start();
    // End tick now, then OnEnd.
    void Finish();
    void RaiseMessage() { Fire(OnMessage); }
    void RaiseNotify() { Fire(OnNotify); }
    void RaiseProgress() { Fire(OnProgress); }
    // Without errors a total that differs from the rows done becomes the rows done.
    void SyncTotal();
    // Now minus the start tick, in milliseconds.
    int64_t GetElapsedTicks() const;

private:
    void Fire(const TConvertStatusEvent& event) {
        if (event) event(*this);
    }
};
