#include "UIterativeConverter.h"

#include "UException.h"
#include "ULog.h"
#include "UMessagePump.h"

std::string ExceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

TIterativeConverter::TIterativeConverter() : status_(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() {
    Stop();
}

bool TIterativeConverter::Execute() {
    try {
        Init();
        if (!ShouldSkip()) {
            StartConvert();
            RunLoop();
            EndConvert();
        }
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return true;
}

void TIterativeConverter::RunLoop() {
    loopCount_ = 0;
    step_ = "HasNext";
    while (HasNext() && !ShouldStop()) {
        step_ = "ConvertOneRecord";
        ConvertOneRecord();
        step_ = "DoAfterConvertSome";
        DoAfterConvertSome(false);
        step_ = "Next";
        Next();
        ++loopCount_;
    }
    AfterLoop();
    // The rows of a last batch count toward the limit like any others.
    if (!stopped_) ErrorLimitExceeded();
}

bool TIterativeConverter::ShouldStop() {
    if (stopped_) return true;
    if (ErrorLimitExceeded()) return true;
    return !IsTotalUnknown() && GetCurrentIndex() > status_->TotalRows;
}

bool TIterativeConverter::ErrorLimitExceeded() {
    if (errorsToAllow_ <= 0 || status_->ErrorCount <= errorsToAllow_) return false;
    if (status_->LimitExceeded) return true;
    status_->LimitExceeded = true;
    status_->NoticeText = "Maxinum error count (" + std::to_string(errorsToAllow_) + ") exceeded. ";
    TLog::GlobalLogger().Info(status_->NoticeText);
    status_->RaiseNotify();
    return true;
}

void TIterativeConverter::DoAfterConvertSome(bool final) {
    UpdateRowsDone(final);
    status_->RaiseProgress();
    ProcessMessages();
}

void TIterativeConverter::UpdateRowsDone(bool final) {
    int done = GetCurrentIndex() - status_->ErrorCount - (final ? 1 : 0);
    status_->RowsDone = done < 0 ? 0 : done;
}

void TIterativeConverter::StartConvert() {
    stopped_ = false;
    loggedErrorCount_ = 0;
    CalcTotalRows();
    status_->Start();
}

void TIterativeConverter::EndConvert() {
    if (!stopped_) status_->SyncTotal(loopCount_);
    status_->Finish();
}

void TIterativeConverter::HandleException(const std::exception& e) {
    const std::string message = ExceptionMessage(e);
    status_->MessageText = "On record index " + std::to_string(GetCurrentIndex()) + ", " + message;
    status_->RaiseMessage();
    TLog::GlobalLogger().Error(message);
}

void TIterativeConverter::RecordError(const std::string& text, const std::exception& e) {
    RecordError(text, ExceptionMessage(e));
}

void TIterativeConverter::RecordError(const std::string& text, const std::string& message) {
    status_->MessageText = text + "\r\n" + message;
    status_->RaiseMessage();
    if (loggedErrorCount_ < 5) {
        TLog::GlobalLogger().Error(message);
        ++loggedErrorCount_;
    }
}
