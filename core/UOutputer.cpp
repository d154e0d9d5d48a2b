#include "UOutputer.h"

#include "UFileLogAppender.h"
#include "UTimeHelpers.h"

void TOutputer::Output(const std::string& text) {
    if (!logFile_.empty()) AppendLogLine(logFile_, text);
}

void TConvertOutputer::Connect() {
    if (!status_) return;
    status_->OnMessage = [this](TConvertStatus&) { DoMessage(); };
    status_->OnNotify = [this](TConvertStatus&) { DoNotify(); };
    status_->OnStart = [this](TConvertStatus&) { DoStart(); };
    status_->OnEnd = [this](TConvertStatus&) { DoEnd(); };
    status_->OnProgress = [this](TConvertStatus&) { DoProgress(); };
}

void TLogConvertOutputer::DoEnd() {
    std::string text = std::to_string(status_->RowsDone) + " records" + "    Elapsed: " +
                       FormatElapsedTime(true, status_->GetElapsedTicks());
    if (status_->ErrorCount > 0) text += ".  " + std::to_string(status_->ErrorCount) + " rows can not convert.";
    if (!status_->SourceDescription.empty() && !status_->TargetDescription.empty()) {
        Output(status_->SourceDescription);
        Output(status_->TargetDescription);
    }
    Output(text);
}
