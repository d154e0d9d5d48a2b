// UConvertSessionExecuteController.h — the run page's controller: it binds the page's progress
// display to a convert outputer and runs the session's executor, which the page's Stop ends at
// the next record.
#pragma once
#include <memory>

#include "UConvertSession.h"
#include "UDataConvertController.h"
#include "UProgressConvertOutputer.h"
#include "USessionExecutor.h"

class TConvertExecuteUIPackage;

class TConvertSessionExecuteController : public TDataConvertController {
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    // The session to run (not owned).
    void SetSession(TConvertSession* session) { session_ = session; }
    TConvertSession* Session() const { return session_; }
    // The package must be a TConvertExecuteUIPackage; its controls go to the outputer.
    void InitUI() override;
    // Runs the session with the misc options' log file; true when the run completed.
    bool Execute();
    // Ends the run in progress at its next record; nothing when none runs.
    void Stop();
    bool Running() const { return running_; }
    TProgressConvertOutputer& Outputer() { return *outputer_; }

protected:
    // Before the run: lets descendants bind more outputers to the executor.
    virtual void PrepareExecutor(TConvertSessionExecutor& executor) { (void)executor; }
    TConvertExecuteUIPackage* ExecutePackage() const;

private:
    TConvertSession* session_ = nullptr;
    std::unique_ptr<TProgressConvertOutputer> outputer_;
    std::unique_ptr<TConvertSessionExecutor> executor_;
    bool running_ = false;
};
