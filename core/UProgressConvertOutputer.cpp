#include "UProgressConvertOutputer.h"

#include "UDataApp.h"
#include "UTimeHelpers.h"

TProgressConvertOutputer::TProgressConvertOutputer() : monitor_(std::make_unique<TGUIProgressMonitor>()) {}

void TProgressConvertOutputer::Bind(IProgressBarControl* bar, ILabelControl* messageLabel, IMemoControl* memo,
                                    ILabelControl* percentLabel, ILabelControl* noticeLabel) {
    memo_ = memo;
    monitor_->Bind(bar, messageLabel, percentLabel, noticeLabel);
}

void TProgressConvertOutputer::SetStepByTotal(int total) {
    int step;
    if (total < 100)
        step = 1;
    else if (total < 1000)
        step = 10;
    else if (total < 10000)
        step = 100;
    else
        step = (total + 99) / 100;
    const int cap = ProgressStepCap();
    if (cap > 0 && step > cap) step = cap;
    monitor_->SetStep(step);
}

void TProgressConvertOutputer::Output(const std::string& text) {
    if (memo_) memo_->AddLine(text);
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::Clear() {
    if (memo_) memo_->Clear();
    monitor_->Reset();
}

void TProgressConvertOutputer::DoStart() {
    monitor_->SetStartTick(TickCountMs());
    monitor_->SetTotal(status_->TotalRows);
    SetStepByTotal(status_->TotalRows);
    monitor_->Progress(0);
}

void TProgressConvertOutputer::DoEnd() {
    monitor_->SetTotal(status_->TotalRows);
    monitor_->Done(status_->RowsDone);
    std::string text = std::to_string(status_->RowsDone) + " " + monitor_->UnitWord() +
                       ",    Elapsed: " + FormatElapsedTime(true, status_->GetElapsedTicks());
    if (!status_->SourceDescription.empty() && !status_->TargetDescription.empty())
        text += ".    " + status_->SourceDescription + ",    " + status_->TargetDescription;
    text += ".    ";
    if (status_->ErrorCount > 0) text += std::to_string(status_->ErrorCount) + " rows can not convert.";
    monitor_->Message(text);
    Output(text);
    std::string notice;
    if (!status_->MessageText.empty()) notice = "Error, please see log.    ";
    notice += status_->NoticeText;
    if (!notice.empty()) monitor_->Notify(notice);
}
