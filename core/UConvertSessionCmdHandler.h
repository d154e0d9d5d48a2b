// UConvertSessionCmdHandler.h — runs one saved convert session unattended: loads it, runs it
// with the log outputer writing the run log, and tells how it went from the items' status
// words.
#pragma once
#include <string>

#include "UCmdLineProcessorIntf.h"
#include "USessionObjectFactory.h"

class TConvertSessionCmdHandler : public TObject {
public:
    // Not owned.
    explicit TConvertSessionCmdHandler(TSessionObjectFactory& factory) : factory_(factory) {}

    // Loads the session (EInvalidCast when it is no convert session) and runs it; the run's
    // lines go to the log file. roSucceeded when every item succeeded, roPartly when an item
    // ended "Partly", roFailed when an item failed or the run broke off. With no log file the
    // lines of a run that did not succeed go to standard error.
    TRunOutcome Execute(const std::string& sessionFile, const std::string& logFile);

private:
    TSessionObjectFactory& factory_;
};
