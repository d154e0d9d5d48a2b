// UGUIProgressMonitor.h — progress drawn on a bar and three labels (message, percent,
// notice): counts every step-th update, the percentage of a known total, elapsed and remaining
// time, and a bar whose end follows the count when the total is unknown.
#pragma once
#include <string>

#include "UProgressMonitor.h"
#include "UUIControls.h"

class TGUIProgressMonitor : public TProgressMonitor {
public:
    // Keeps the controls (not owned; any may be nullptr); the notice label turns blue; the
    // unit word becomes "records"; then Reset.
    void Bind(IProgressBarControl* bar, ILabelControl* messageLabel, ILabelControl* percentLabel,
              ILabelControl* noticeLabel);
    // The bar shows n (its end grows with n while the total is unknown), repainted at once.
    void SetPosition(int n);
    // The message label's text + "    " + text.
    void AppendMessage(const std::string& text);

    void SetTotal(int total) override;
    // Only on multiples of the step: the bar, the percent label and the counts message.
    void Progress(int done) override;
    void Done(int count) override;
    void Reset() override;
    void Notify(const std::string& text) override;
    void Message(const std::string& text) override;

    int Total() const { return total_; }
    bool TotalUnknown() const { return totalUnknown_; }

private:
    void ShowPercent(int n);

    IProgressBarControl* bar_ = nullptr;
    ILabelControl* messageLabel_ = nullptr;
    ILabelControl* noticeLabel_ = nullptr;
    ILabelControl* percentLabel_ = nullptr;
    int total_ = -1;
    bool totalUnknown_ = true;
};
