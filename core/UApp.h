// UApp.h — the root of the application class chain: the one application object of the
// process (the singleton), its run sequence choosing the command-line road or the window,
// the exception log of the window road and the system information text.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "UException.h"
#include "UObject.h"

class TFileLogAppender;

// The silent abort: ends an operation without a message (a refused second application
// object, a construction that already reported its failure).
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class TApp : public TObject {
public:
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    // The singleton; throws Exception "TApp not create." when there is none.
    static TApp* GetInstance();
    // The singleton or nullptr.
    static TApp* Instance();

    // True when the process has one or more arguments.
    virtual bool HasCommandLine() const;
    // Process-wide run-time settings; nothing here.
    virtual void InitSettings() {}
    // Logs "Start " + the application name, then runs one road: the command line when there
    // are arguments, else the window. Returns the process exit code (see TRunOutcome).
    virtual int Run();
    // The unattended road; returns the exit code. Nothing here: 1.
    virtual int RunCommandLine();
    // The window road; returns when the main window has closed.
    virtual void RunGUI() = 0;
    // The operating system, the system language and the decimal separator, lines joined by
    // CR LF.
    virtual std::string GetSystemInfo() const;

    // The handler of exceptions that reach the window's message loop: logs the message at
    // level error on "Global", shows the exception report in GUI mode, clears the error log.
    void HandleException(TObject* sender, const std::exception& e);

    bool GUIMode() const { return guiMode_; }
    // The program file's name without a final ".exe" (exact case).
    const std::string& AppName() const { return appName_; }

protected:
    // Takes the application name and installs HandleException as the application-wide
    // handler. Throws EAbort when an application object exists already.
    TApp();
    static void SetInstance(TApp* app);

    void StartUpdateCheck();
    // Attaches the exception log ("exception.log" in the per-user folder, level error) and the
    // error memory log to "Global".
    void StartLogging();
    void StopLogging();

private:
    bool guiMode_ = false;
    bool loggingStarted_ = false;
    std::unique_ptr<TFileLogAppender> exceptionLog_;
    std::string appName_;
};

// True when the application object exists and runs the window road.
bool IsGUIMode();

// The application name for a program file: its file name without a final ".exe" (exact
// case: "Q.EXE" stays "Q.EXE").
std::string AppNameFromFile(const std::string& programFile);

// The application-wide handler of exceptions that reach the message loop (empty when no
// application object exists). The window's loop calls it.
using TExceptionHandler = std::function<void(TObject* sender, const std::exception& e)>;
const TExceptionHandler& ApplicationExceptionHandler();
