#include "UConvertSessionCmdHandler.h"

#include <cstdio>
#include <vector>

#include "USessionExecutor.h"

namespace {

// The run log; without a file its lines are kept for standard error.
class TCmdLineOutputer : public TLogConvertOutputer {
public:
    std::vector<std::string> Kept;
    void Output(const std::string& text) override {
        if (LogFile().empty())
            Kept.push_back(text);
        else
            TLogConvertOutputer::Output(text);
    }
};

// Keeps the worst status word of the run's items.
class TOutcomeBatchOutputer : public TBatchOutputer {
public:
    TRunOutcome Outcome = roSucceeded;
    void BeginItem(const std::string&) override {}
    void SetStatus(const std::string& word) override {
        if (word == "Failed")
            Outcome = roFailed;
        else if (word == "Partly" && Outcome == roSucceeded)
            Outcome = roPartly;
    }
    void SetRows(int) override {}
    void SetInfo(const std::string&) override {}
    void Reset() override { Outcome = roSucceeded; }
    void SetTotal(int) override {}
    void ShowTotalRecords(int) override {}
    void Message(const std::string&) override {}
};

}  // namespace

TRunOutcome TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile) {
    std::unique_ptr<TTaskSession> loaded = factory_.LoadSession(sessionFile);
    auto* session = dynamic_cast<TConvertSession*>(loaded.get());
    if (!session) throw EInvalidCast();
    auto outputer = std::make_unique<TCmdLineOutputer>();
    outputer->SetLogFile(logFile);
    auto executor = std::make_unique<TConvertSessionExecutor>();
    TOutcomeBatchOutputer outcome;
    executor->SetSession(session);
    executor->SetOutputer(outputer.get());
    executor->SetBatchOutputer(&outcome);
    const bool completed = executor->Execute();
    const TRunOutcome result = completed ? outcome.Outcome : roFailed;
    if (result != roSucceeded)
        for (const auto& line : outputer->Kept) std::fprintf(stderr, "%s\n", line.c_str());
    executor.reset();
    outputer.reset();
    loaded.reset();
    return result;
}
