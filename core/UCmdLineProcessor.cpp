#include "UCmdLineProcessor.h"

#include <cstdio>

#include "UConvertSessionCmdHandler.h"
#include "UDBLogonServices.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMyIniFile.h"
#include "UProcess.h"
#include "UStrUtils.h"

namespace {

// Where the errors of a run without a run log go.
class TStdErrLogAppender : public TLogAppender {
public:
    void Append(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

int Severity(TRunOutcome outcome) {
    switch (outcome) {
        case roFailed: return 2;
        case roPartly: return 1;
        default: return 0;
    }
}

}  // namespace

TCmdLineProcessor::TCmdLineProcessor() = default;

TCmdLineProcessor::~TCmdLineProcessor() {
    if (logAppender_) TLog::GetLogger("cmdline").RemoveAppender(logAppender_.get());
}

void TCmdLineProcessor::SetObjects(const TCmdLineObjects& objects) {
    sessionObjectFactory_ = dynamic_cast<TSessionObjectFactory*>(objects.SessionObjectFactory);
}

void TCmdLineProcessor::SetArguments(std::vector<std::string> args) {
    arguments_ = std::move(args);
    hasArguments_ = true;
}

TLogger& TCmdLineProcessor::Logger() { return TLog::GetLogger("cmdline"); }

void TCmdLineProcessor::NoteOutcome(TRunOutcome outcome) {
    if (Severity(outcome) > Severity(outcome_)) outcome_ = outcome;
}

bool TCmdLineProcessor::ParseParams() {
    if (!hasArguments_) {
        arguments_.clear();
        for (int i = 1; i <= ParamCount(); ++i) arguments_.push_back(ParamStr(i));
    }
    if (arguments_.empty()) return false;
    params_.Clear();
    for (const auto& a : arguments_) params_.Add(a);
    logFile_ = ParamValue("logfile");
    if (logAppender_) Logger().RemoveAppender(logAppender_.get());
    if (logFile_.empty()) {
        logAppender_ = std::make_unique<TStdErrLogAppender>();
        logAppender_->SetErrorLevel();
    } else {
        logAppender_ = std::make_unique<TFileLogAppender>(logFile_);
        logAppender_->SetInfoLevel();
    }
    Logger().AddAppender(logAppender_.get());
    return true;
}

std::string TCmdLineProcessor::ParamValue(const std::string& name) const {
    for (const auto& entry : params_.Items()) {
        const size_t eq = entry.find('=');
        // An entry without "=" has no name and never matches.
        if (eq == std::string::npos) continue;
        if (SameText(entry.substr(0, eq), name)) return Trim(entry.substr(eq + 1));
    }
    return std::string();
}

TRunOutcome TCmdLineProcessor::Execute() {
    outcome_ = roSucceeded;
    if (!CanExecute() || !ParseParams()) return roFailed;
    try {
        if (!Process()) NoteOutcome(roFailed);
    } catch (const std::exception& e) {
        Logger().Error(e.what());
        // Without a run log the error appender has written it there already.
        if (!logFile_.empty()) std::fprintf(stderr, "[error]\t%s\n", e.what());
        NoteOutcome(roFailed);
    }
    return outcome_;
}

void TDBConvertCmdLineProcessor::SetObjects(const TCmdLineObjects& objects) {
    TCmdLineProcessor::SetObjects(objects);
    sourceDB_ = objects.SourceDBObjectFactory;
    targetDB_ = objects.DestDBObjectFactory;
    sourceConvert_ = objects.SourceDBConvertObjectFactory;
    targetConvert_ = objects.DestDBConvertObjectFactory;
}

bool TDBConvertCmdLineProcessor::Process() {
    sessionFile_ = ParamValue("session");
    if (!Logon()) return false;
    workspaceFile_ = ParamValue("workspace");
    if (!workspaceFile_.empty()) {
        RunWorkspace();
    } else if (!sessionFile_.empty()) {
        RunSession();
    } else {
        sqlFile_ = ParamValue("source_sql");
        sqlTarget_ = "source";
        if (sqlFile_.empty()) {
            sqlFile_ = ParamValue("dest_sql");
            sqlTarget_ = "dest";
        }
        if (sqlFile_.empty()) {
            sqlFile_ = ParamValue("sql");
            sqlTarget_ = "check";
        }
        if (sqlFile_.empty()) {
            sqlTarget_.clear();
            Logger().Info("Nothing to run: no workspace, session, source_sql, dest_sql or sql argument.");
        } else {
            RunSql();
        }
    }
    return true;
}

bool TDBConvertCmdLineProcessor::HasDBParams() const {
    for (int i = 0; i < Params().Count(); ++i) {
        const std::string& entry = Params()[i];
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = LowerCase(entry.substr(0, eq));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
    if (sessionFile_.empty() || !FileExists(sessionFile_)) return false;
    TMyIniFile ini(sessionFile_);
    TStringList sections;
    ini.ReadSections(sections);
    for (const auto& s : sections.Items())
        if (SameText(s, section)) return true;
    return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
    if (!sourceDB_ && !targetDB_) return true;
    const TDBLogonServices& services = DBLogonServices();
    auto byCmd = [&](IDBObjectFactory& f) {
        if (!services.LogonByCmd) throw Exception("Database logon is not available in this build");
        return services.LogonByCmd(f, Params());
    };
    auto byIni = [&](IDBObjectFactory& f, const char* section) {
        if (!services.LogonByIni) throw Exception("Database logon is not available in this build");
        return services.LogonByIni(f, sessionFile_, section);
    };
    const bool dbParams = HasDBParams();
    bool result = false;
    try {
        if (sourceDB_) {
            if (dbParams)
                result = byCmd(*sourceDB_);
            else if (SessionHasSection("SourceDB"))
                result = byIni(*sourceDB_, "SourceDB");
            else if (targetDB_ == sourceDB_ && SessionHasSection("TargetDB"))
                result = byIni(*sourceDB_, "TargetDB");
            else {
                Logger().Error("Can not logon Source DB, no cmd params, no ini values.");
                result = false;
            }
            if (!result) return false;
            if (targetDB_ == sourceDB_) return result;
        }
        if (targetDB_) {
            result = false;
            if (dbParams)
                result = byCmd(*targetDB_);
            else if (SessionHasSection("TargetDB"))
                result = byIni(*targetDB_, "TargetDB");
            else
                Logger().Error("Can not logon Target DB, no cmd params, no ini values.");
        }
    } catch (const std::exception& e) {
        Logger().Error(e.what());
        return false;
    }
    return result;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!FileExists(workspaceFile_)) {
        Logger().Error("workspace file: " + workspaceFile_ + " not exists.");
        NoteOutcome(roFailed);
        return;
    }
    Logger().Info(workspaceFile_);
    TStringList lines;
    lines.SetText(ReadFileText(workspaceFile_));
    for (const auto& line : lines.Items()) {
        // Trimmed, so a CR LF file or a blank line never names a file that cannot exist.
        const std::string file = Trim(line);
        if (file.empty()) continue;
        sessionFile_ = file;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession() {
    if (!FileExists(sessionFile_)) {
        Logger().Error("session file: " + sessionFile_ + " not exists.");
        NoteOutcome(roFailed);
        return;
    }
    Logger().Info(sessionFile_);
    TSessionObjectFactory* factory = SessionObjectFactory();
    if (!factory) throw Exception("No session object factory");
    if (!factory->IsSessionFile(sessionFile_)) {
        Logger().Error("invalid session file: " + sessionFile_);
        NoteOutcome(roFailed);
        return;
    }
    TConvertSessionCmdHandler handler(*factory);
    NoteOutcome(handler.Execute(sessionFile_, LogFile()));
}

void TDBConvertCmdLineProcessor::RunSql() {
    IDBObjectFactory* factory = nullptr;
    if (sqlTarget_ == "source")
        factory = sourceDB_;
    else if (sqlTarget_ == "dest")
        factory = targetDB_;
    else
        factory = sourceDB_ ? sourceDB_ : targetDB_;
    if (!factory) {
        Logger().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        NoteOutcome(roFailed);
        return;
    }
    Logger().Info("start execute sql.");
    try {
        const std::string text = ReadFileText(sqlFile_);
        Logger().Info(text);
        if (!DBLogonServices().ExecuteSql) throw Exception("SQL scripts are not available in this build");
        // A script that reported an error fails the run.
        if (!DBLogonServices().ExecuteSql(*factory, text)) NoteOutcome(roFailed);
    } catch (const std::exception& e) {
        Logger().Error(std::string("exception: ") + e.what());
        NoteOutcome(roFailed);
    }
    Logger().Info("end execute sql.");
}
