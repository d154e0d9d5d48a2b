#include "UExceptionStat.h"

#include <memory>

#include "UAppUI.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"

namespace {

std::unique_ptr<TMemoryLogAppender>& ErrorLog() {
    static std::unique_ptr<TMemoryLogAppender> log;
    return log;
}

}  // namespace

void TExceptionStat::Start() {
    if (ErrorLog()) return;
    ErrorLog() = std::make_unique<TMemoryLogAppender>();
    ErrorLog()->SetErrorLevel();
    ErrorLog()->SetMaxLength(kMaxLogLength);
    TLog::GlobalLogger().AddAppender(ErrorLog().get());
}

void TExceptionStat::Finish() { ErrorLog().reset(); }  // its destructor detaches it

bool TExceptionStat::HasError() { return ErrorLog() && !ErrorLog()->GetText().empty(); }

void TExceptionStat::Clear() {
    if (ErrorLog()) ErrorLog()->Clear();
}

void TExceptionStat::ReportIfError(const std::string& message) {
    if (!HasError()) return;
    AppUI().ShowExceptionReport(message);
    Clear();
}
