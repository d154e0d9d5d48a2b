// UProgressConvertOutputer.h — the run page's convert outputer: a progress monitor on the
// page's bar and labels, and the output memo that receives every line.
#pragma once
#include <memory>

#include "UGUIProgressMonitor.h"
#include "UOutputer.h"

class TProgressConvertOutputer : public TConvertOutputer {
public:
    TProgressConvertOutputer();

    // The page's controls (not owned; any may be nullptr).
    void Bind(IProgressBarControl* bar, ILabelControl* messageLabel, IMemoControl* memo, ILabelControl* percentLabel,
              ILabelControl* noticeLabel);
    // Step 1 below 100 rows, 10 below 1,000, 100 below 10,000, else a hundredth (rounded up),
    // never above the progress-step cap; a total of -1 gives 1.
    void SetStepByTotal(int total);
    TGUIProgressMonitor& Monitor() { return *monitor_; }

    // A new memo line, then the log file.
    void Output(const std::string& text) override;
    void Clear() override;
    void DoMessage() override { Output(status_->MessageText); }
    void DoNotify() override {}
    void DoStart() override;
    void DoEnd() override;
    void DoProgress() override { monitor_->Progress(status_->RowsDone); }

private:
    std::unique_ptr<TGUIProgressMonitor> monitor_;
    IMemoControl* memo_ = nullptr;
};
