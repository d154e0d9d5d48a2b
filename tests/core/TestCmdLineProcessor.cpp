/*
 * Drives the command-line processor end to end on temporary files and checks its outcome, run log
 * and standard error. The CmdLine fixture installs a CSV session factory and a reset fault plan
 * before each test and removes both afterwards, because both are process-wide. Each test writes
 * sheets and sessions with WriteSheet and Session, then calls Run. Run rewrites the "<w>/"
 * placeholders, executes a TDBConvertCmdLineProcessor and returns the outcome together with the
 * masked log. Fake database factories and recording logon services turn the logons and SQL calls
 * of a run into text that the tests compare.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/TestTempDir.h"
#include "CmdLineTestModels.h"
#include "UCmdLineProcessor.h"
#include "UEnvironmentWarnings.h"
#include "ULog.h"
#include "UStrUtils.h"
#include "UTextFile.h"

namespace {

struct TRunResult {
    TRunOutcome outcome = roFailed;
    std::string log;     // the run log with time stamps and elapsed times masked
    std::string stderrText;
};

}  // namespace

class CmdLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed US English settings make the golden log text below come out the same in every
        // test.
        TLog::SetFormatSettings(TFormatSettings::UsEnglish());
        factory = TConvertSessionObjectFactory::Create<TCsvFileSessionObjectFactory>();
        // The factory is registered by raw pointer. TearDown unregisters it before the fixture's
        // unique_ptr member is destroyed, so no dangling registration outlives a test.
        SetConvertSessionObjectFactory(factory.get());
        // FaultPlan() is shared state that tests change. Resetting it here and in TearDown keeps a
        // fault planned by one test from reaching the next.
        FaultPlan() = TFaultPlan();
        // Every test starts from a clean three-row a.xls, which Session reads by default.
        WriteSheet("a.xls", false);
    }
    void TearDown() override {
        SetConvertSessionObjectFactory(nullptr);
        FaultPlan() = TFaultPlan();
    }

    // All work files live under the temporary home's "w/" folder. File("") gives that folder with
    // its trailing separator, which Run and Mask swap with "<w>/".
    std::string File(const std::string& name) const { return home.Dir().File("w/" + name); }
    // Rows a1..a3; with `bad` the second holds "BAD".
    void WriteSheet(const std::string& name, bool bad) {
        WriteTestFile(File(name), std::string("ID,Name\r\na1,Ann\r\na2,") + (bad ? "BAD" : "Bob") + "\r\na3,Cy\r\n");
    }
    // A session of sheet → CSV file out/<name>.csv, saved as <name>.xlf.
    std::string Session(const std::string& name, const std::string& sheet = "a.xls") {
        const std::string file = File(name + ".xlf");
        // The session reads the sheet and writes out/<name>.csv, so a test can tell which session
        // ran from which CSV exists.
        SaveCsvSession(*factory, file, File(sheet), File("out/" + name + ".csv"));
        return file;
    }

    // Runs the processor on the arguments ("<w>/" in them stands for the work folder).
    TRunResult Run(std::vector<std::string> args, IDBObjectFactory* source = nullptr,
                   IDBObjectFactory* dest = nullptr) {
        std::string logFile;
        for (auto& a : args) {
            // Each "<w>/" becomes the real work folder. The log file is found only from an
            // argument starting with lowercase "logfile=", and its name is the text after those 8
            // characters, trimmed.
            a = ReplaceAll(a, "<w>/", File(""));
            if (a.rfind("logfile=", 0) == 0) logFile = Trim(a.substr(8));
        }
        TRunResult r;
        // Standard error is captured around the whole inner block, including the processor's
        // destruction at its end, so anything written while it shuts down lands in stderrText.
        testing::internal::CaptureStderr();
        {
            TDBConvertCmdLineProcessor processor;
            // Source and destination are the database factories passed in, null by default; the
            // fixture's CSV factory fills the last slot.
            processor.SetObjects({source, dest, nullptr, nullptr, factory.get()});
            processor.SetArguments(args);
            r.outcome = processor.Execute();
        }
        r.stderrText = testing::internal::GetCapturedStderr();
        // The log is read only after the processor is gone. It stays empty when no logfile
        // argument was given or the file was never created, as in the help and unwritable-folder
        // runs.
        if (!logFile.empty() && FileExists(logFile)) r.log = Mask(ReadFileBytes(logFile));
        return r;
    }
    // Time stamps become "[T] ", elapsed times "E", the work folder "<w>/", CR LF "\n".
    std::string Mask(const std::string& text) const {
        TStringList lines;
        // The work folder is replaced first, so the time stamp and elapsed checks below work on
        // the short "<w>/" form.
        lines.SetText(ReplaceAll(text, File(""), "<w>/"));
        std::string out;
        // A time stamp is recognised by '[' at index 0 and ']' at index 24. Its 26-character
        // prefix, trailing blank included, becomes "[T] ", so "[yyyy-mm-dd hh:mm:ss:zzz] [info]"
        // turns into "[T] [info]".
        for (std::string line : lines.Items()) {
            // "[yyyy-mm-dd hh:mm:ss:zzz] "
            if (line.size() >= 26 && line[0] == '[' && line[24] == ']') line = "[T] " + line.substr(26);
            const size_t at = line.find("Elapsed: ");
            if (at != std::string::npos) {
                // The 9 characters of "Elapsed: " are kept, and the run of digits, colons and dots
                // after them becomes "E". For example, "3 records    Elapsed: 00:00:00.125" turns
                // into "3 records    Elapsed: E".
                size_t end = at + 9;
                while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ':' ||
                                             line[end] == '.'))
                    ++end;
                line = line.substr(0, at + 9) + "E" + line.substr(end);
            }
            out += line + "\n";
        }
        return out;
    }

    TTestUserHome home;
    // Owned by the fixture for the whole test; Run and Session hand it on by pointer or reference.
    std::unique_ptr<TCsvFileSessionObjectFactory> factory;
};

TEST_F(CmdLine, ArgumentsMatchByNameFirstWinsAndAreTrimmed) {
    const struct {
        std::vector<std::string> args;
        const char* name;
        const char* value;
    } cases[] = {
        {{"LOGFILE=/a.log", "logfile=/b.log"}, "logfile", "/a.log"},  // any case; the first wins
        {{"session", "session=/s.xlf"}, "session", "/s.xlf"},          // no "=": no name, never matches
        {{"Session= \t/s.xlf \t"}, "session", "/s.xlf"},                // blanks and tabs trimmed
        {{"sql=a=b"}, "sql", "a=b"},                                    // the text after the first "="
        {{"sql="}, "sql", ""},
        {{"sessionfile=/x"}, "session", ""},                           // whole names only
        {{"x=1"}, "logfile", ""},
    };
    // Every argument counts as a parameter, even "session" without "=". ParamValue returns "" for
    // a name that no argument carries.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        TCmdLineProcessor processor;
        processor.SetArguments(c.args);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(processor.ParseParams());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(processor.Params().Count(), int(c.args.size()));
        EXPECT_EQ(processor.ParamValue(c.name), c.value);
    }
    // With no arguments at all, parsing fails and Execute reports roFailed.
    TCmdLineProcessor none;
    none.SetArguments({});
    EXPECT_FALSE(none.ParseParams());
    EXPECT_EQ(none.Execute(), roFailed);
}

TEST_F(CmdLine, OneStartRunsOneThingInOrderOfPrecedence) {
    const std::string ws = File("ws.txt");
    WriteTestFile(ws, Session("s1") + "\n");
    Session("s2");
    WriteTestFile(File("a.sql"), "SELECT 1");
    WriteTestFile(File("b.sql"), "SELECT 2");
    TFakeDBObjectFactory dbf("dbf");
    const struct {
        std::vector<std::string> args;
        const char* ran;  // the output table that exists afterwards, or the SQL call
    } cases[] = {
        {{"session=<w>/s2.xlf", "workspace=<w>/ws.txt"}, "s1"},
        {{"dest_sql=<w>/b.sql", "session=<w>/s2.xlf"}, "s2"},
        {{"sql=<w>/b.sql", "dest_sql=<w>/a.sql"}, "sql:dbf:SELECT 1"},
        {{"sql=<w>/a.sql"}, "sql:dbf:SELECT 1"},  // no source database: the destination
        {{"SQL=<w>/b.sql", "dbf_database=/x"}, "sql:dbf:SELECT 2"},
    };
    // The cases fix the precedence: a workspace beats a session, a session beats dest_sql, and
    // dest_sql beats sql. The case without a source runs sql on the destination, and the parameter
    // name matches in any case ("SQL").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ran);
        // Both outputs are deleted each time, so the checks below see only what this case wrote.
        DeleteFile(File("out/s1.csv"));
        DeleteFile(File("out/s2.csv"));
        TRecordingLogonServices services;
        // Logons come from the arguments only when one names a database.
        std::vector<std::string> args = c.args;
        // Appended to every case, so each run's recorded calls begin with the logon "cmd:dbf".
        args.push_back("dbf_server=local");
        const TRunResult r = Run(args, nullptr, &dbf);
        EXPECT_EQ(r.outcome, roSucceeded) << r.stderrText;
        const std::string ran = c.ran;
        // An SQL case expects the logon followed by the script call, as in "cmd:dbf sql:dbf:SELECT
        // 1". A session case expects only the logon and exactly one of the two CSV files.
        if (ran.rfind("sql:", 0) == 0) {
            EXPECT_EQ(services.Joined(), "cmd:dbf " + ran);
        } else {
            EXPECT_EQ(services.Joined(), "cmd:dbf");
            EXPECT_TRUE(FileExists(File("out/" + ran + ".csv")));
            EXPECT_FALSE(FileExists(File(std::string("out/") + (ran == "s1" ? "s2" : "s1") + ".csv")));
        }
    }
}

TEST_F(CmdLine, LogonsComeFromArgumentsBeforeTheSessionFile) {
    // db.xlf carries both logon sections, t.xlf only TargetDB and plain neither, so the cases can
    // take away one source of settings at a time.
    const std::string withSections = File("db.xlf");
    SaveCsvSession(*factory, withSections, File("a.xls"), File("out/db.csv"));
    {
        TIniFile ini(withSections);
        ini.WriteString("SourceDB", "Database", "/s");
        ini.WriteString("targetdb", "Database", "/t");  // section names in any case
    }
    const std::string onlyTarget = File("t.xlf");
    SaveCsvSession(*factory, onlyTarget, File("a.xls"), File("out/t.csv"));
    TIniFile(onlyTarget).WriteString("TargetDB", "Database", "/t");
    const std::string plain = Session("plain");

    TFakeDBObjectFactory src("src"), dst("dst");
    const struct {
        const char* what;
        std::vector<std::string> args;
        IDBObjectFactory* source;
        IDBObjectFactory* dest;
        bool connects;
        const char* calls;
        TRunOutcome outcome;
        const char* logLine;
    } cases[] = {
        {"arguments win", {"session=" + withSections, "DBF_Database=/x"}, &src, &dst, true, "cmd:src cmd:dst",
         roSucceeded, ""},
        {"sections", {"session=" + withSections}, &src, &dst, true, "ini:src:SourceDB ini:dst:TargetDB", roSucceeded,
         ""},
        {"one database takes TargetDB", {"session=" + onlyTarget}, &src, &src, true, "ini:src:TargetDB", roSucceeded,
         ""},
        {"no source settings", {"session=" + onlyTarget}, &src, &dst, true, "", roFailed,
         "Can not logon Source DB, no cmd params, no ini values."},
        {"no target settings", {"session=" + plain}, nullptr, &dst, true, "", roFailed,
         "Can not logon Target DB, no cmd params, no ini values."},
        {"only logfile", {}, nullptr, &dst, true, "", roFailed,
         "Can not logon Target DB, no cmd params, no ini values."},
        {"not connected", {"session=" + withSections}, &src, &dst, false, "ini:src:SourceDB", roFailed, ""},
        {"no databases", {"session=" + plain}, nullptr, nullptr, true, "", roSucceeded, ""},
    };
    // The run log is deleted before each case so that lines from an earlier case cannot satisfy
    // the log check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingLogonServices services;
        // With Connects false, the "not connected" case stops after the source logon: no target
        // logon is recorded and the run fails.
        services.Connects = c.connects;
        std::vector<std::string> args = c.args;
        args.push_back("logfile=<w>/logon.log");
        DeleteFile(File("logon.log"));
        const TRunResult r = Run(args, c.source, c.dest);
        EXPECT_EQ(services.Joined(), c.calls);
        EXPECT_EQ(r.outcome, c.outcome) << r.log;
        // An empty logLine means no log text is checked. The others are searched for together with
        // the "[error]\t" level prefix.
        if (*c.logLine) {
            EXPECT_NE(r.log.find(std::string("[error]\t") + c.logLine), std::string::npos) << r.log;
        }
    }
}

TEST_F(CmdLine, AFailedTargetLogonAfterTheSourceFailsTheRun) {
    TFakeDBObjectFactory src("src"), dst("dst");
    TRecordingLogonServices services;
    services.LogonError = "Can not via cmd login database /x. No such folder";
    const TRunResult r = Run({"session=" + Session("s"), "dbf_database=/x", "logfile=<w>/r.log"}, &src, &dst);
    EXPECT_EQ(r.outcome, roFailed);
    // The log holds nothing but the logon error. No session line or convert lines follow, and no
    // CSV is written.
    EXPECT_EQ(r.log, "[T] [error]\tCan not via cmd login database /x. No such folder\n");
    EXPECT_FALSE(FileExists(File("out/s.csv")));
}

TEST_F(CmdLine, RunLogOfASessionMatchesTheGoldenText) {
    const std::string session = Session("s");
    const TRunResult r = Run({"session=" + session, "logfile=<w>/run.log"});
    EXPECT_EQ(r.outcome, roSucceeded);
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(r.log,
              "[T] [info]\t<w>/s.xlf\n"
              "[T] Start Convert\n"
              "[T] From File: <w>/a.xls\n"
              "[T] To File: <w>/out/s.csv\n"
              "[T] 3 records    Elapsed: E\n"
              "[T] Total Convert Records: 3\n"
              "[T] End Convert\n");
    // The CSV writer quotes every value, header included, and ends each row with CR LF.
    EXPECT_EQ(ReadFileBytes(File("out/s.csv")), "\"ID\",\"Name\"\r\n\"a1\",\"Ann\"\r\n\"a2\",\"Bob\"\r\n\"a3\",\"Cy\"\r\n");
}

TEST_F(CmdLine, ExitCodesTellHowTheRunWent) {
    const struct {
        const char* what;
        TFault fault;
        const char* session;  // "missing", "invalid" or a session name
        TRunOutcome outcome;
    } cases[] = {
        {"every item succeeded", TFault::None, "s", roSucceeded},
        {"rows rejected", TFault::Read, "s", roPartly},
        {"the item failed", TFault::Init, "s", roFailed},
        {"missing session file", TFault::None, "missing", roFailed},
        {"not a session file", TFault::None, "invalid", roFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The plan is reset per case so that only this case's fault applies. With a Read fault,
        // the sheet's second row holds "BAD", and that run ends as roPartly.
        FaultPlan() = TFaultPlan();
        FaultPlan().Fault = c.fault;
        FaultPlan().InitFile = File("a.xls");
        WriteSheet("a.xls", c.fault == TFault::Read);
        // "missing" names a file that is never written. "invalid" is x.txt holding only an empty
        // [Load] section; the assignment inside the call sets file before the write. Any other
        // name is saved as a session.
        std::string file = c.session;
        if (file == "missing") file = File("none.xlf");
        else if (file == "invalid") WriteTestFile(file = File("x.txt"), "[Load]\r\n");
        else file = Session(file);
        const TRunResult r = Run({"session=" + file, "logfile=<w>/codes.log"});
        EXPECT_EQ(r.outcome, c.outcome) << r.log;
    }
}

TEST_F(CmdLine, WorkspaceLinesAreTrimmedAndEmptyLinesSkipped) {
    const std::string s1 = Session("s1"), s2 = Session("s2");
    // The workspace puts blanks, a tab and empty lines around its three entries, of which gone.xlf
    // does not exist.
    WriteTestFile(File("ws.txt"), "\r\n  " + s1 + " \r\n\r\n" + File("gone.xlf") + "\r\n\t" + s2 + "\r\n\r\n");
    const TRunResult r = Run({"workspace=<w>/ws.txt", "logfile=<w>/ws.log"});
    // The missing file fails its line; the others run.
    EXPECT_EQ(r.outcome, roFailed);
    EXPECT_TRUE(FileExists(File("out/s1.csv")));
    EXPECT_TRUE(FileExists(File("out/s2.csv")));
    std::string heads;
    TStringList lines;
    lines.SetText(r.log);
    // Only info and error lines are kept, so the check sees which entries ran and in what order
    // without the convert details.
    for (const auto& line : lines.Items())
        if (line.find("[info]") != std::string::npos || line.find("[error]") != std::string::npos) heads += line + "\n";
    EXPECT_EQ(heads,
              "[T] [info]\t<w>/ws.txt\n"
              "[T] [info]\t<w>/s1.xlf\n"
              "[T] [error]\tsession file: <w>/gone.xlf not exists.\n"
              "[T] [info]\t<w>/s2.xlf\n");

    // Without failures, a CRLF workspace succeeds; a missing workspace fails.
    WriteTestFile(File("ok.txt"), s1 + "\r\n" + s2 + "\r\n\r\n");
    EXPECT_EQ(Run({"workspace=<w>/ok.txt"}).outcome, roSucceeded);
    // A missing workspace fails with a single error line, before any session is read.
    const TRunResult missing = Run({"workspace=<w>/none.txt", "logfile=<w>/m.log"});
    EXPECT_EQ(missing.outcome, roFailed);
    EXPECT_EQ(missing.log, "[T] [error]\tworkspace file: <w>/none.txt not exists.\n");
}

TEST_F(CmdLine, SqlScriptsRunOnTheChosenDatabase) {
    WriteTestFile(File("ok.sql"), "UPDATE t SET a = 1;\r\n");
    WriteTestFile(File("bad.sql"), "FAIL;\r\n");
    TFakeDBObjectFactory src("src"), dst("dst");
    const struct {
        std::vector<std::string> args;
        IDBObjectFactory* source;
        const char* calls;
        TRunOutcome outcome;
    } cases[] = {
        {{"source_sql=<w>/ok.sql"}, &src, "cmd:src cmd:dst sql:src:UPDATE t SET a = 1;", roSucceeded},
        {{"source_sql=<w>/ok.sql", "sql=<w>/ok.sql"}, nullptr, "cmd:dst", roFailed},  // "source" never falls back
        {{"sql=<w>/ok.sql"}, &src, "cmd:src cmd:dst sql:src:UPDATE t SET a = 1;", roSucceeded},
        {{"dest_sql=<w>/ok.sql"}, &src, "cmd:src cmd:dst sql:dst:UPDATE t SET a = 1;", roSucceeded},
        {{"sql=<w>/bad.sql"}, nullptr, "cmd:dst sql:dst:FAIL;", roFailed},     // the script reported an error
        {{"sql=<w>/none.sql"}, nullptr, "cmd:dst", roFailed},                 // its file cannot be read
    };
    // dbf_database=/x is appended so logons come from the arguments. The cases show that
    // source_sql runs on the source, that sql runs on the source when one is given, and that
    // dest_sql runs on the destination.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        TRecordingLogonServices services;
        std::vector<std::string> args = c.args;
        args.push_back("dbf_database=/x");
        args.push_back("logfile=<w>/sql.log");
        DeleteFile(File("sql.log"));
        const TRunResult r = Run(args, c.source, &dst);
        EXPECT_EQ(services.Joined(), c.calls);
        EXPECT_EQ(r.outcome, c.outcome) << r.log;
        // Whenever a script reached a database, the log must say it ended, even for bad.sql, whose
        // run fails.
        if (std::string(c.calls).find("sql:") != std::string::npos) {
            EXPECT_NE(r.log.find("[info]\tend execute sql."), std::string::npos) << r.log;
        }
    }
}

TEST_F(CmdLine, WithoutARunLogErrorsGoToStandardError) {
    const TRunResult missing = Run({"session=<w>/none.xlf"});
    EXPECT_EQ(missing.outcome, roFailed);
    // Without a logfile argument, an error line keeps its "[error]\t" prefix but gets no time
    // stamp.
    EXPECT_EQ(missing.stderrText, "[error]\tsession file: " + File("none.xlf") + " not exists.\n");

    // A failed item's report follows, since it has no file to go to.
    FaultPlan().Fault = TFault::Init;
    FaultPlan().InitFile = File("a.xls");
    const TRunResult failed = Run({"session=" + Session("s")});
    EXPECT_EQ(failed.outcome, roFailed);
    EXPECT_NE(failed.stderrText.find("Convert Failed\n"), std::string::npos) << failed.stderrText;
    EXPECT_NE(failed.stderrText.find("Can not open a.xls\n"), std::string::npos) << failed.stderrText;

    // A run log that cannot be written sends its lines to standard error.
    const TRunResult unwritable = Run({"session=<w>/none.xlf", "logfile=<w>/no/such/folder/r.log"});
    EXPECT_EQ(unwritable.outcome, roFailed);
    EXPECT_NE(unwritable.stderrText.find("session file: " + File("none.xlf") + " not exists."), std::string::npos)
        << unwritable.stderrText;

    // A successful run without a log stays silent.
    FaultPlan() = TFaultPlan();
    EXPECT_EQ(Run({"session=" + Session("s")}).stderrText, "");

    // An exception that ends the run goes to the run log and to standard error.
    WriteTestFile(File("broken.xlf"), "[Load]\r\nConvertType=NoSuchKind\r\n");
    const TRunResult broken = Run({"session=<w>/broken.xlf", "logfile=<w>/b.log"});
    EXPECT_EQ(broken.outcome, roFailed);
    EXPECT_NE(broken.stderrText.find("[error]\t"), std::string::npos);
    EXPECT_NE(broken.log.find("[error]\t"), std::string::npos) << broken.log;
}

TEST_F(CmdLine, AWorkspaceEndsWithItsWorstOutcome) {
    WriteSheet("bad.xls", true);
    const std::string good = Session("good"), partly = Session("partly", "bad.xls");
    const std::string missing = File("missing.xlf");
    const struct {
        std::vector<std::string> lines;
        TRunOutcome outcome;
    } cases[] = {
        {{good, good}, roSucceeded},
        {{good, partly, good}, roPartly},
        {{partly, missing, good}, roFailed},
        {{missing, partly}, roFailed},
    };
    // A workspace ends with the worst outcome among its lines, roFailed over roPartly over
    // roSucceeded, whatever their order.
    for (const auto& c : cases) {
        std::string text;
        for (const auto& l : c.lines) text += l + "\n";
        SCOPED_TRACE(text);
        FaultPlan() = TFaultPlan();
        // With the Read fault planned, a session on bad.xls ends partly, while one on the clean
        // a.xls succeeds.
        FaultPlan().Fault = TFault::Read;
        WriteTestFile(File("ws.txt"), text);
        EXPECT_EQ(Run({"workspace=<w>/ws.txt", "logfile=<w>/worst.log"}).outcome, c.outcome);
    }
}

TEST_F(CmdLine, HelpPrintsTheUsageAndRunsNothing) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        testing::internal::CaptureStdout();
        // A session and a log file are given as well, to show that help stops the run before
        // either is used.
        const TRunResult r = Run({"session=" + Session("s"), help, "logfile=<w>/help.log"});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.outcome, roSucceeded);
        // rfind at position 0 checks that the usage line is the very first output.
        EXPECT_EQ(out.rfind("Usage: quillmoor name=value ...\n", 0), 0u) << out;
        for (const char* argument : {"session=FILE", "workspace=FILE", "logfile=FILE", "dest_sql=FILE", "--help, -h"})
            EXPECT_NE(out.find(argument), std::string::npos) << argument;
        EXPECT_FALSE(FileExists(File("out/s.csv")));
        EXPECT_EQ(r.log, "");
    }
}

// A session file is refused before anything runs when it is missing, empty, over the size
// limit (a device never ends) or holds no session section.
TEST_F(CmdLine, WhatIsNotASessionFileSaysWhatItIs) {
    WriteTestFile(File("empty.xlf"), "");
    WriteTestFile(File("text.xlf"), "ConvertType=ExcelToTable\r\n");
    // binary.xlf has "[Load]" only after non-text bytes, yet it is refused for having no section,
    // like text.xlf, whose key has no section above it.
    WriteTestFile(File("binary.xlf"), std::string("PK\x03\x04\0\0[Load]", 12));
    WriteTestFile(File("big.xlf"), "[Load]\r\n");
    // Grown to one byte past the limit, so it is refused by size.
    std::filesystem::resize_file(File("big.xlf"), TDBConvertCmdLineProcessor::kMaxSessionFileSize + 1);
    // The file comes to exactly the limit: 8 bytes of "[Load]\r\n", 5 of "Note=", 2 of the closing
    // CR LF and kMaxSessionFileSize - 15 letters x. This shows the limit itself is accepted.
    WriteTestFile(File("limit.xlf"),
                  "[Load]\r\nNote=" + std::string(TDBConvertCmdLineProcessor::kMaxSessionFileSize - 15, 'x') + "\r\n");
    ASSERT_EQ(std::filesystem::file_size(File("limit.xlf")), TDBConvertCmdLineProcessor::kMaxSessionFileSize);
    // UTF-16 with its byte-order mark, as the INI reader accepts it.
    WriteTestFile(File("utf16.xlf"), std::string("\xFF\xFE[\0L\0o\0a\0d\0]\0\r\0\n\0", 18));
    const std::string section = " is not a session file: it has no [Load], [Unload], [Import], [Export] or [Convert] "
                                "section.";
    const struct { std::string file; std::string reason; } cases[] = {
        {File("none.xlf"), " not exists."},
        {File("empty.xlf"), " is empty."},
        {File("text.xlf"), section},
        {File("binary.xlf"), section},
        {File("big.xlf"), " is larger than 16 MB: not a session file, it is not read."},
        {"/dev/zero", " is larger than 16 MB: not a session file, it is not read."},
        {File("limit.xlf"), ""},
        {File("utf16.xlf"), ""},
        {Session("s"), ""},
    };
    // An empty reason means the file passes and CheckSessionFile returns "". Any other message
    // starts with "session file: " and the path as given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(TDBConvertCmdLineProcessor::CheckSessionFile(c.file),
                  c.reason.empty() ? "" : "session file: " + c.file + c.reason);
    }
    // Said before the logon, which would only find no settings.
    TFakeDBObjectFactory dst("dst");
    TRecordingLogonServices services;
    const TRunResult r = Run({"session=<w>/empty.xlf", "logfile=<w>/e.log"}, nullptr, &dst);
    EXPECT_EQ(r.outcome, roFailed);
    EXPECT_EQ(r.log, "[T] [error]\tsession file: <w>/empty.xlf is empty.\n");
    // No logon call is recorded, so the file check came first.
    EXPECT_EQ(services.Joined(), "");
}

// A session of a workspace that cannot even be loaded fails alone; the next one runs.
TEST_F(CmdLine, ASessionThatCannotLoadFailsAloneInItsWorkspace) {
    const std::string s1 = Session("s1"), s3 = Session("s3");
    WriteTestFile(File("broken.xlf"), "[Load]\r\nConvertType=NoSuchKind\r\n");
    WriteTestFile(File("ws.txt"), s1 + "\n" + File("broken.xlf") + "\n" + s3 + "\n");
    const TRunResult r = Run({"workspace=<w>/ws.txt", "logfile=<w>/ws.log"});
    EXPECT_EQ(r.outcome, roFailed);
    EXPECT_TRUE(FileExists(File("out/s1.csv")));
    EXPECT_TRUE(FileExists(File("out/s3.csv")));
    // The text after "failed: " comes from the load and is not fixed here; only its start is
    // checked.
    EXPECT_NE(r.log.find("[T] [error]\tsession file: <w>/broken.xlf failed: "), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("[T] [info]\t<w>/s3.xlf\n"), std::string::npos) << r.log;
    EXPECT_NE(r.stderrText.find("[error]\tsession file: " + File("broken.xlf") + " failed: "), std::string::npos);
}

// What the program worked around before the run (a locale, a per-user folder) opens the run
// log as warnings; without a log they go to standard error.
TEST_F(CmdLine, EnvironmentWarningsOpenTheRunLog) {
    // Environment warnings are process-wide, so they are cleared before and after this test.
    ClearEnvironmentWarnings();
    WarnEnvironment("The locale \"xx\" of LANG is not installed; \"C\" is used instead.");
    const TRunResult r = Run({"session=" + Session("s"), "logfile=<w>/env.log"});
    EXPECT_EQ(r.outcome, roSucceeded);
    EXPECT_EQ(r.log.rfind("[T] [warn]\tThe locale \"xx\" of LANG is not installed; \"C\" is used "
                          "instead.\n[T] [info]\t<w>/s.xlf\n",
                          0),
              0u)
        << r.log;
    // The run succeeds, so without a log the warning is the only text on standard error.
    const TRunResult quiet = Run({"session=" + Session("s")});
    EXPECT_EQ(quiet.stderrText,
              "[warn]\tThe locale \"xx\" of LANG is not installed; \"C\" is used instead.\n");
    ClearEnvironmentWarnings();
}
