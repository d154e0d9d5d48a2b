// UOutputer.h — where a running conversion reports: an outputer receives the executor's lines
// (and copies them into its log file when it has one); a convert outputer also listens to the
// converter's status events. TLogConvertOutputer is the command line's, writing the run log.
#pragma once
#include <string>

#include "UConvertStatus.h"

class TOutputer : public TObject {
public:
    // The run log; empty means no file.
    void SetLogFile(const std::string& fileName) { logFile_ = fileName; }
    const std::string& LogFile() const { return logFile_; }

    virtual void Connect() = 0;
    virtual void Clear() {}
    // Appends "[time] " + text to the log file when one is set.
    virtual void Output(const std::string& text);

private:
    std::string logFile_;
};

class TConvertOutputer : public TOutputer {
public:
    // The status to listen to (not owned); Connect hooks its events.
    void SetStatus(TConvertStatus* status) { status_ = status; }
    TConvertStatus* Status() const { return status_; }
    // Each of the status's five events calls the matching Do… operation of this outputer.
    void Connect() override;

    virtual void DoMessage() = 0;
    virtual void DoNotify() = 0;
    virtual void DoStart() = 0;
    virtual void DoEnd() = 0;
    virtual void DoProgress() = 0;

protected:
    TConvertStatus* status_ = nullptr;
};

class TLogConvertOutputer : public TConvertOutputer {
public:
    void DoMessage() override { Output(status_->MessageText); }
    void DoNotify() override { Output(status_->NoticeText); }
    void DoStart() override {}
    void DoProgress() override {}
    // The source and target descriptions (when both are set), then rows done, the elapsed
    // time and the count of rows that could not be converted.
    void DoEnd() override;
};
