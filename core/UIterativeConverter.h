// UIterativeConverter.h — the record-loop skeleton of a conversion: init, start, the loop over
// the records with its stop rules (stop flag, error limit, end of a known total), end and
// finish, with the error bookkeeping every converter shares. TGridDataConverter fills it in.
#pragma once
#include <exception>
#include <memory>
#include <string>

#include "UConvertStatus.h"

// The message of a caught exception: Exception's own text, else what().
std::string ExceptionMessage(const std::exception& e);

class TIterativeConverter : public TObject {
public:
    TIterativeConverter();
    // Stops the converter; frees the status.
    ~TIterativeConverter() override;

    // Init; unless ShouldSkip: StartConvert, RunLoop, EndConvert; Finish in every case.
    // Returns true; failures propagate.
    bool Execute();
    // Sets the stop flag; the loop ends at the next record boundary.
    void Stop() { stopped_ = true; }
    bool IsStopped() const { return stopped_; }

    TConvertStatus& Status() { return *status_; }
    int ErrorsToAllow() const { return errorsToAllow_; }
    void SetErrorsToAllow(int value) { errorsToAllow_ = value; }
    // Records the loop has passed in this item.
    int LoopCount() const { return loopCount_; }
    // The step of the loop that runs: "HasNext", "ConvertOneRecord", "DoAfterConvertSome",
    // "Next"; empty before the first loop.
    std::string StepText() const { return step_; }

protected:
    virtual void Init() {}
    virtual void StartConvert();
    virtual void AfterLoop() {}
    virtual void EndConvert();
    virtual void Finish() {}
    virtual bool ShouldSkip() { return false; }
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUnknown() { return status_->TotalRows == -1; }
    virtual void CalcTotalRows() = 0;
    virtual int GetCurrentIndex() = 0;

    // The record loop; afterwards the error limit is checked once more, so that rejections
    // of a last batch count as well.
    void RunLoop();
    bool ShouldStop();
    // Whether the error count passed a limit above 0; the first time the notice is set,
    // logged and raised, and the status marks the item as failed.
    bool ErrorLimitExceeded();
    // Rows done, the progress event, then the window's pending messages.
    void DoAfterConvertSome(bool final);
    void UpdateRowsDone(bool final);
    // "On record index " + index + ", " + message on the status and in the error log.
    void HandleException(const std::exception& e);
    // text + CR LF + message on the status; the first 5 per item also in the error log.
    void RecordError(const std::string& text, const std::exception& e);
    void RecordError(const std::string& text, const std::string& message);

    bool stopped_ = false;
    int errorsToAllow_ = 0;
    std::unique_ptr<TConvertStatus> status_;
    int loggedErrorCount_ = 0;
    int loopCount_ = 0;
    // A literal, so the loop never copies text per record.
    const char* step_ = "";
};
