#include "UGUIProgressMonitor.h"

#include <cmath>

#include "UFormat.h"
#include "UTimeHelpers.h"

namespace {

void Show(ILabelControl* label, const std::string& text, bool withHint) {
    if (!label) return;
    label->SetText(text);
    if (withHint) label->SetHint(text);
    label->Repaint();
}

}  // namespace

void TGUIProgressMonitor::Bind(IProgressBarControl* bar, ILabelControl* messageLabel, ILabelControl* percentLabel,
                               ILabelControl* noticeLabel) {
    bar_ = bar;
    messageLabel_ = messageLabel;
    percentLabel_ = percentLabel;
    noticeLabel_ = noticeLabel;
    if (noticeLabel_) noticeLabel_->SetFontColor(0xFF0000);
    unitWord_ = "records";
    Reset();
}

void TGUIProgressMonitor::SetTotal(int total) {
    totalUnknown_ = total == -1;
    if (bar_) bar_->SetMax(totalUnknown_ ? 0 : total);
    total_ = total;
}

void TGUIProgressMonitor::SetPosition(int n) {
    if (!bar_) return;
    if (totalUnknown_) bar_->SetMax(n + 1);
    if (n > bar_->Max()) n = bar_->Max();
    if (n < 0) n = 0;
    bar_->SetPosition(n);
    bar_->Repaint();
}

void TGUIProgressMonitor::ShowPercent(int n) {
    if (total_ > 0) Show(percentLabel_, Format("%.0f %%", double(n) * 100.0 / total_), false);
}

void TGUIProgressMonitor::Progress(int done) {
    if (step_ <= 0) step_ = 1;
    if (done % step_ != 0) return;
    SetPosition(done);
    std::string totalText;
    if (total_ > 0) {
        ShowPercent(done);
        totalText = std::to_string(total_);
    } else {
        totalText = "> " + std::to_string(done);
    }
    const double elapsed = TickCountMs() - startTick_;
    const double remaining = EstimateRemainingTime(done, total_, elapsed);
    Message(std::to_string(done) + " " + unitWord_ + " / " + totalText + " " + unitWord_ +
            "    Elapsed: " + FormatElapsedTime(false, int64_t(std::llround(elapsed))) +
            "    Remaining: " + FormatElapsedTime(false, int64_t(std::llround(remaining))));
}

void TGUIProgressMonitor::Done(int count) {
    SetPosition(count);
    if (totalUnknown_ && bar_) bar_->SetMax(count);
    ShowPercent(count);
}

void TGUIProgressMonitor::Reset() {
    if (bar_) {
        bar_->SetPosition(0);
        bar_->Repaint();
    }
    Show(messageLabel_, "", true);
    Show(percentLabel_, "", false);
    Show(noticeLabel_, "", true);
}

void TGUIProgressMonitor::Notify(const std::string& text) {
    Show(noticeLabel_, text, true);
}

void TGUIProgressMonitor::Message(const std::string& text) {
    Show(messageLabel_, text, true);
}

void TGUIProgressMonitor::AppendMessage(const std::string& text) {
    Message((messageLabel_ ? messageLabel_->Text() : std::string()) + "    " + text);
}
