// UCmdLineProcessor.h — the unattended road: reads the program's name=value arguments, opens
// the run log of the logger "cmdline", logs on to the databases of the run and runs one of a
// workspace file (session files, one per line), one session file or an SQL script. Every
// outcome is a line in the run log, and the worst one is the exit code (TRunOutcome). Each
// session of a workspace is its own unit of failure: one that fails never stops the others.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UCmdLineProcessorIntf.h"
#include "UFileLogAppender.h"
#include "ULogger.h"
#include "USessionObjectFactory.h"
#include "UStringList.h"

class TCmdLineProcessor : public TObject, public ICmdLineProcessor {
public:
    TCmdLineProcessor();
    // Detaches the run log from "cmdline".
    ~TCmdLineProcessor() override;

    // Takes the session object factory; the database processor also takes its factories.
    void SetObjects(const TCmdLineObjects& objects) override;
    void SetSessionObjectFactory(TSessionObjectFactory* factory) { sessionObjectFactory_ = factory; }
    // The arguments to read instead of the program's (tests).
    void SetArguments(std::vector<std::string> args);

    // ParseParams, then Process; an exception from Process is logged at error level on
    // "cmdline" and on standard error. roFailed without arguments, when Process answers
    // false or throws; otherwise the worst outcome noted during the run. An argument "--help"
    // or "-h" prints Usage() on standard output instead, and the answer is roSucceeded.
    TRunOutcome Execute() override;
    // The text of "--help".
    virtual std::string Usage() const;
    bool CanExecute() const { return true; }
    // False without arguments. Otherwise fills Params, opens the run log on the "logfile"
    // value at level info (without one, warnings and errors go to standard error), writes
    // the environment's warnings into it and answers true.
    bool ParseParams();

    // The value after the first "=" of the first entry whose name (before that "=") matches
    // without regard to case, trimmed of blanks and control characters; empty when none.
    std::string ParamValue(const std::string& name) const;
    const TStringList& Params() const { return params_; }
    const std::string& LogFile() const { return logFile_; }
    TSessionObjectFactory* SessionObjectFactory() const { return sessionObjectFactory_; }

protected:
    // The run; the base runs nothing and answers false.
    virtual bool Process() { return false; }
    TLogger& Logger();
    // Keeps the worse of the outcome so far and `outcome`.
    void NoteOutcome(TRunOutcome outcome);

private:
    TStringList params_;
    std::string logFile_;
    TSessionObjectFactory* sessionObjectFactory_ = nullptr;
    std::unique_ptr<TLogAppender> logAppender_;
    bool hasArguments_ = false;
    std::vector<std::string> arguments_;
    TRunOutcome outcome_ = roSucceeded;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    // A session or workspace file is a small text file: larger ones are refused unread (a
    // device such as /dev/zero would otherwise be read until memory runs out).
    static constexpr uint64_t kMaxSessionFileSize = 16u << 20;

    // Why `file` cannot be a session file (missing, empty, over kMaxSessionFileSize, or
    // without a session section such as "[Load]"); "" when it can.
    static std::string CheckSessionFile(const std::string& file);
    std::string Usage() const override;

    void SetObjects(const TCmdLineObjects& objects) override;
    void SetSourceDBObjectFactory(IDBObjectFactory* f) { sourceDB_ = f; }
    void SetTargetDBObjectFactory(IDBObjectFactory* f) { targetDB_ = f; }
    void SetSourceConvertObjectFactory(IDBConvertObjectFactory* f) { sourceConvert_ = f; }
    void SetTargetConvertObjectFactory(IDBConvertObjectFactory* f) { targetConvert_ = f; }

    // Checks the "session" file, logs on; then "workspace", else "session", else
    // "source_sql", "dest_sql" or "sql". False when the session file is no session file or
    // the logon failed; a run that names nothing to run runs nothing.
    bool Process() override;
    // The databases of the run, from the arguments when any names a database setting, else
    // from the session file's "SourceDB"/"TargetDB" sections. False (logged) when a side
    // cannot log on.
    bool Logon();
    // True when any argument's name, in lower case, contains "database" or "server".
    bool HasDBParams() const;
    // Whether the session file has the section (letter case ignored); false without a file.
    bool SessionHasSection(const std::string& section) const;
    // Runs every non-empty trimmed line of the workspace file as a session file.
    void RunWorkspace();
    // Runs SessionFile; its failure is logged with the file and the reason and noted as the
    // run's outcome, never thrown.
    void RunSession();
    void RunSql();

    const std::string& SessionFile() const { return sessionFile_; }
    const std::string& WorkspaceFile() const { return workspaceFile_; }
    const std::string& SqlFile() const { return sqlFile_; }
    // "source", "dest" or "check".
    const std::string& SqlTarget() const { return sqlTarget_; }

private:
    std::string workspaceFile_, sessionFile_, sqlFile_, sqlTarget_;
    IDBObjectFactory* sourceDB_ = nullptr;
    IDBObjectFactory* targetDB_ = nullptr;
    IDBConvertObjectFactory* sourceConvert_ = nullptr;
    IDBConvertObjectFactory* targetConvert_ = nullptr;
};
