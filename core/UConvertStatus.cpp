#include "UConvertStatus.h"

#include <cmath>

#include "UProgressMonitor.h"

void TConvertStatus::ResetCounts() {
    RowsDone = 0;
    ErrorCount = 0;
    RowsUnmatched = RowsInserted = RowsMultiMatched = RowsNotProcessed = 0;
    FirstUnmatched.clear();
    FirstMultiMatched.clear();
    FirstNotProcessed.clear();
    KeyMatching = kmNone;
    LimitExceeded = false;
}

void TConvertStatus::Start() {
    ResetCounts();
    NoticeText.clear();
    MessageText.clear();
    StartTick = TickCountMs();
    Fire(OnStart);
}

void TConvertStatus::Finish() {
    EndTick = TickCountMs();
    Fire(OnEnd);
}

void TConvertStatus::SyncTotal(int passed) {
    if (ErrorCount == 0 && passed != TotalRows) TotalRows = passed;
}

int64_t TConvertStatus::GetElapsedTicks() const {
    return int64_t(std::llround(TickCountMs() - StartTick));
}
