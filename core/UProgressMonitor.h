// UProgressMonitor.h — the receiver of a long operation's progress (a download, the rows of a
// conversion): a total, counts as they grow, the final count, a notice and a message. The
// window's monitor paints controls; TMockProgressMonitor is the silent one of unattended runs.
#pragma once
#include <string>

#include "UObject.h"

// Milliseconds of a monotonic clock, for start ticks and elapsed times.
double TickCountMs();

class TProgressMonitor : public TObject {
public:
    // The total; -1 means unknown.
    virtual void SetTotal(int total) = 0;
    virtual void Progress(int done) = 0;
    virtual void Done(int count) = 0;
    virtual void Reset() = 0;
    virtual void Notify(const std::string& text) = 0;
    virtual void Message(const std::string& text) = 0;

    // Stores n; 0 (or less) becomes 1.
    void SetStep(int n) { step_ = n > 0 ? n : 1; }
    int Step() const { return step_; }
    double StartTick() const { return startTick_; }
    void SetStartTick(double tick) { startTick_ = tick; }
    const std::string& UnitWord() const { return unitWord_; }
    void SetUnitWord(const std::string& word) { unitWord_ = word; }

protected:
    double startTick_ = 0;
    int step_ = 1;
    std::string unitWord_;
};

class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetTotal(int) override {}
    void Progress(int) override {}
    void Done(int) override {}
    void Reset() override {}
    void Notify(const std::string&) override {}
    void Message(const std::string&) override {}
};
