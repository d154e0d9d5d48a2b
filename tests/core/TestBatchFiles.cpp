#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../platform/TestTempDir.h"
#include "ScriptedSessionUI.h"
#include "UDBLogonServices.h"
#include "UFileUtils.h"
#include "UIniFile.h"
#include "UProcess.h"
#include "UTextFile.h"

namespace {

// A stand-in program that prints each argument in brackets, one a line.
void WriteEchoProgram(const std::string& path) {
    WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    ::chmod(path.c_str(), 0755);
}

// Stands for a logon option; the services below never look inside.
struct TDummyOption {
    int unused = 0;
};
TDBLogonOption* AsOption(TDummyOption& o) { return reinterpret_cast<TDBLogonOption*>(&o); }

}  // namespace

TEST(BatchFiles, ShellQuoteMakesOneWord) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$HOME `id` \"q\"", "'$HOME `id` \"q\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShellQuote(c.text), c.quoted);
    }
    EXPECT_EQ(CrontabLine("/a b/50%.sh"), "0 2 * * * '/a b/50\\%.sh'");
}

TEST(BatchFiles, ScriptsWithAwkwardPathsRunTheRightFiles) {
    TTestTempDir dir;
    const char* folders[] = {"plain", "with space", "dollar $HOME", "back `id` quote", "it's \"q\"",
                             "semi;colon & amp", "ütf-8 ü", "star *"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const std::string base = dir.File(folder);
        ForceDirectories(base);
        const std::string program = base + "/quill moor's";
        WriteEchoProgram(program);
        SetProgramFilePath(program);
        TBatchOptions options;
        options.SessionFile = base + "/my 'session'.xlf";
        options.LogFile = base + "/run $1.log";
        options.BatchFile = base + "/run me.sh";
        ASSERT_TRUE(options.Validate());
        options.Save();
        SetProgramFilePath("");

        const std::string script = ReadFileBytes(options.BatchFile);
        EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
        EXPECT_EQ(script.find('\r'), std::string::npos);
        struct stat st {};
        ASSERT_EQ(::stat(options.BatchFile.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);

        const std::string expected = "[session=" + options.SessionFile + "]\n[logfile=" + options.LogFile + "]\n";
        const auto bySh = RunShellCapture("sh " + ShellQuote(options.BatchFile), dir.Path());
        EXPECT_EQ(bySh.ExitCode, 0);
        EXPECT_EQ(bySh.Output, expected);
        const auto direct = RunShellCapture(ShellQuote(options.BatchFile), dir.Path());
        EXPECT_EQ(direct.Output, expected);
    }
}

TEST(BatchFiles, OptionsNameTheFirstMissingFile) {
    const struct {
        const char* session;
        const char* log;
        const char* batch;
        const char* message;
    } cases[] = {
        {"", "", "", "Please enter sessoin file name."},
        {"s.xlf", "", "", "Please enter log file name."},
        {"s.xlf", "s.log", "", "Please enter batch file name."},
        {"s.xlf", "s.log", "s.sh", ""},
    };
    for (const auto& c : cases) {
        TBatchOptions options;
        options.SessionFile = c.session;
        options.LogFile = c.log;
        options.BatchFile = c.batch;
        EXPECT_EQ(options.Validate(), *c.message == '\0');
        EXPECT_EQ(options.ErrorMessage, c.message);
    }
}

TEST(BatchFiles, NamesAreDerivedFromTheFinalExtensionOnly) {
    const struct {
        const char* session;
        const char* log;
        const char* batch;
    } cases[] = {
        {"/data/load.xlf", "/data/load.log", "/data/load.sh"},
        {"/data/x.xlf/load.xlf", "/data/x.xlf/load.log", "/data/x.xlf/load.sh"},  // folder keeps its name
        {"/data.xlf/load", "/data.xlf/load.log", "/data.xlf/load.sh"},              // no extension: added
        {"/d/LOAD.XLF", "/d/LOAD.log", "/d/LOAD.sh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        TLogonBatchFileCreateDlg dlg;
        dlg.SetSessionFile(c.session);
        EXPECT_EQ(dlg.SessionFileEdit, c.session);
        EXPECT_EQ(dlg.LogFileEdit, c.log);
        EXPECT_EQ(dlg.BatchFileEdit, c.batch);
    }
    TLogonBatchFileCreateDlg dlg;
    dlg.SetKind("other");
    EXPECT_EQ(dlg.SessionFileLabel, "Session File");
    EXPECT_EQ(dlg.Options().KeyWord, "session");
    dlg.SetKind("TASK");
    EXPECT_EQ(dlg.SessionFileLabel, "Task File");
    EXPECT_EQ(dlg.Options().KeyWord, "task");
}

TEST(BatchFiles, PasswordsAreMaskedOnce) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {" dbf_username=\"u\"", " dbf_username=\"u\""},
        {" dbf_password=\"secret\" dbf_database=\"/d\"", " dbf_password=\"******\" dbf_database=\"/d\""},
        {" password=\"a\" x_password=\"b\"", " password=\"******\" x_password=\"b\""},
        {" dbf_password=\"open", " dbf_password=\"******\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TLogonBatchOptions::MaskPassword(c.text), c.masked);
    }
}

TEST(BatchFiles, TheDialogMakesTheFileOrStaysOpen) {
    TTestTempDir dir;
    TScriptedSessionUI ui;
    TDummyOption target;
    std::vector<std::string> saved;
    DBLogonServices().ValidateOption = [](TDBLogonOption&, std::string&) { return true; };
    DBLogonServices().OptionTypeName = [](TDBLogonOption&) { return std::string("DBF"); };
    DBLogonServices().OptionCmdLineText = [](TDBLogonOption&) {
        return std::string(" dbf_password=\"pw\" dbf_database=\"/d\"");
    };
    DBLogonServices().SaveOptionToIni = [&](TDBLogonOption&, const std::string& file, const std::string& section) {
        TIniFile(file).WriteString(section, "Database", "/d");
        saved.push_back(section);
    };
    TLogonBatchFileCreator creator(nullptr, AsOption(target));
    const std::string session = dir.File("s.xlf");
    WriteFileBytes(session, "[Load]\r\nConvertType=ExcelToTable\r\n");

    // An empty batch name: the message, and the window stays open until cancelled.
    ui.OnBatchDlg = [](TLogonBatchFileCreateDlg& d) {
        d.BatchFileEdit.clear();
        d.OKClick();
        EXPECT_FALSE(d.Closed());
    };
    EXPECT_FALSE(creator.ExecuteForSession(session));
    EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Please enter batch file name."}));
    EXPECT_TRUE(saved.empty());

    // OK: the logon goes into the session file, the script is made, reported and shown.
    ui.Messages.clear();
    std::string typeLabel, optionLabel;
    ui.OnBatchDlg = [&](TLogonBatchFileCreateDlg& d) {
        typeLabel = d.DestDBTypeLabel;
        optionLabel = d.DestDBOptionLabel;
        d.OKClick();
    };
    EXPECT_TRUE(creator.ExecuteForSession(session));
    EXPECT_EQ(typeLabel, "DBF (Target DB)");
    EXPECT_EQ(optionLabel, " dbf_password=\"******\" dbf_database=\"/d\"");
    EXPECT_EQ(saved, (std::vector<std::string>{"TargetDB"}));
    EXPECT_EQ(TIniFile(session).ReadString("TargetDB", "Database", ""), "/d");
    EXPECT_EQ(ui.Messages, (std::vector<std::string>{"File " + dir.File("s.sh") + " Created."}));
    EXPECT_EQ(ui.Opened, (std::vector<std::string>{dir.File("s.sh")}));
    EXPECT_TRUE(FileExists(dir.File("s.sh")));

    // Scheduling shows a crontab line and claims nothing more.
    ui.OnBatchDlg = [](TLogonBatchFileCreateDlg& d) { d.ScheduleTaskClick(); };
    EXPECT_TRUE(creator.ExecuteForSession(session));
    EXPECT_EQ(ui.CrontabLines, (std::vector<std::string>{"0 2 * * * '" + dir.File("s.sh") + "'"}));

    // A target option that does not validate stops the file with its message.
    DBLogonServices().ValidateOption = [](TDBLogonOption&, std::string& m) {
        m = "Please choose DBF path.";
        return false;
    };
    ui.Messages.clear();
    ui.OnBatchDlg = [](TLogonBatchFileCreateDlg& d) { d.OKClick(); };
    EXPECT_FALSE(creator.ExecuteForSession(session));
    EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Please choose DBF path."}));
    DBLogonServices() = TDBLogonServices();
}
