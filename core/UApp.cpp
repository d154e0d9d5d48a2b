#include "UApp.h"

#include <cstdio>

#include "UAppUI.h"
#include "UCmdLineProcessorIntf.h"
#include "UExceptionStat.h"
#include "UFileLogAppender.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UProcess.h"
#include "USystemHelpers.h"
#include "UVersion.h"

namespace {

TApp*& Singleton() {
    static TApp* app = nullptr;
    return app;
}

TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}

}  // namespace

std::string AppNameFromFile(const std::string& programFile) {
    const std::string name = ExtractFileName(programFile);
    const size_t n = name.size();
    if (n > 4 && name.compare(n - 4, 4, ".exe") == 0) return name.substr(0, n - 4);
    return name;
}

const TExceptionHandler& ApplicationExceptionHandler() { return Handler(); }

bool IsGUIMode() { return Singleton() && Singleton()->GUIMode(); }

TApp* TApp::Instance() { return Singleton(); }

TApp* TApp::GetInstance() {
    if (!Singleton()) throw Exception("TApp not create.");
    return Singleton();
}

void TApp::SetInstance(TApp* app) { Singleton() = app; }

TApp::TApp() {
    if (Singleton()) throw EAbort();
    appName_ = AppNameFromFile(ProgramFilePath());
    Handler() = [this](TObject* sender, const std::exception& e) { HandleException(sender, e); };
}

TApp::~TApp() {
    StopLogging();
    if (Singleton() == this) {
        Singleton() = nullptr;
        Handler() = nullptr;
    }
}

bool TApp::HasCommandLine() const { return ParamCount() > 0; }

int TApp::RunCommandLine() { return roFailed; }

int TApp::Run() {
    TLog::GlobalLogger().Debug("Start " + appName_);
    InitSettings();
    if (HasCommandLine()) {
        // Nothing is shown on this road: a failure goes to the logs and to standard error.
        try {
            return RunCommandLine();
        } catch (const std::exception& e) {
            TLog::GlobalLogger().Error(e.what());
            std::fprintf(stderr, "%s: %s\n", appName_.c_str(), e.what());
        } catch (...) {
            TLog::GlobalLogger().Error("Unknown exception on the command line");
            std::fprintf(stderr, "%s: unknown exception\n", appName_.c_str());
        }
        return roFailed;
    }
    StartUpdateCheck();
    guiMode_ = true;
    StartLogging();
    int result = roSucceeded;
    try {
        RunGUI();
    } catch (const std::exception& e) {
        HandleException(this, e);
        result = roFailed;
    }
    StopLogging();
    return result;
}

std::string TApp::GetSystemInfo() const {
    return GetOSVersionText() + "\r\nSystem Language: " + GetSystemLanguageName() +
           "\r\nSystem Decimal Separator: " + std::string(1, GetDecimalSeparator());
}

void TApp::HandleException(TObject*, const std::exception& e) {
    TLog::GlobalLogger().Error(e.what());
    if (guiMode_) AppUI().ShowExceptionReport(e.what());
    TExceptionStat::Clear();
}

void TApp::StartUpdateCheck() { AppUI().NotifyUpdate(); }

void TApp::StartLogging() {
    // The per-user folder is the product's, whatever the program file is called (file names
    // are case-sensitive here, so "quillmoor" would be a folder of its own).
    try {
        exceptionLog_ = std::make_unique<TFileLogAppender>(GetExceptionLogPath(kProductName));
        exceptionLog_->SetErrorLevel();
        TLog::GlobalLogger().AddAppender(exceptionLog_.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: no exception log: %s\n", appName_.c_str(), e.what());
    }
    TExceptionStat::Start();
    loggingStarted_ = true;
}

void TApp::StopLogging() {
    if (!loggingStarted_) return;
    loggingStarted_ = false;
    if (exceptionLog_) {
        TLog::GlobalLogger().RemoveAppender(exceptionLog_.get());
        exceptionLog_.reset();
    }
    TExceptionStat::Finish();
}
