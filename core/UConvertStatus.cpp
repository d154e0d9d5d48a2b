#include "UConvertStatus.h"

#include <cmath>

#include "UProgressMonitor.h"

void TConvertStatus::Start() {
    RowsDone = 0;
    ErrorCount = 0;
    NoticeText.clear();
    MessageText.clear();
    StartTick = TickCountMs();
    Fire(OnStart);
}

void TConvertStatus::Finish() {
    EndTick = TickCountMs();
    Fire(OnEnd);
}

void TConvertStatus::SyncTotal() {
    if (ErrorCount == 0 && RowsDone != TotalRows) TotalRows = RowsDone;
}

int64_t TConvertStatus::GetElapsedTicks() const {
    return int64_t(std::llround(TickCountMs() - StartTick));
}
