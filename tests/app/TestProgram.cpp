#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UApp.h"
#include "UAppWiring.h"
#include "UDebugHelper.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UQuillmoor.h"
#include "UTextFile.h"

namespace {

// Runs the built program with the per-user folder in `home`.
// `prefix` goes before the command (an "env -u ..." that takes variables away).
TCaptureResult RunQuillmoor(const TTestUserHome& home, const std::string& args, const std::string& prefix = "") {
    return RunShellCapture(prefix + "XDG_CONFIG_HOME='" + home.Dir().File("config") + "' HOME='" + home.Dir().File("home") +
                               "' '" QUILLMOOR_EXE "' " + args,
                           home.Dir().Path());
}

}  // namespace

TEST(Program, AnArgumentTakesTheCommandLineRoadAndSucceeds) {
    TTestUserHome home;
    // The destination folder logs on from the arguments; there is nothing else to run.
    const auto r = RunQuillmoor(home, "a=1 dbf_database=.");
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(r.Output, "");
    // Without a logon for the destination the run cannot start.
    const auto noLogon = RunQuillmoor(home, "a=1");
    EXPECT_EQ(noLogon.ExitCode, 1);
    EXPECT_EQ(noLogon.Output, "[error]\tCan not logon Target DB, no cmd params, no ini values.\n");
    EXPECT_FALSE(FileExists(home.Dir().File("config/Quillmoor/exception.log")));
}

// Without arguments the program opens its window; without a display it says so and ends
// with exit code 1 before any window is attempted.
TEST(Program, NoArgumentsWithoutADisplayExplainAndFail) {
    TTestUserHome home;
    const auto r = RunQuillmoor(home, "", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_NE(r.Output.find("no display"), std::string::npos) << r.Output;
}

// The window is an executable of its own beside the program, so that unattended runs load no
// GUI library; a program copied without it says why the window cannot start.
TEST(Program, TheWindowIsItsOwnExecutable) {
    const auto needed = RunShellCapture("readelf -d '" QUILLMOOR_EXE "'", "");
    ASSERT_EQ(needed.ExitCode, 0) << needed.Output;
    EXPECT_NE(needed.Output.find("(NEEDED)"), std::string::npos) << needed.Output;
    EXPECT_EQ(needed.Output.find("libQt"), std::string::npos) << needed.Output;

    TTestUserHome home;
    const std::string alone = home.Dir().File("alone");
    ASSERT_EQ(RunShellCapture("mkdir '" + alone + "' && cp '" QUILLMOOR_EXE "' '" + alone + "/'", "").ExitCode, 0);
    const auto r = RunShellCapture("QT_QPA_PLATFORM=offscreen '" + alone + "/quillmoor'", "");
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_EQ(r.Output, "quillmoor: the window cannot start (" + alone + "/quillmoor-window: No such file or directory)\n");
}

TEST(Program, TheDebugLogSaysWhatStarted) {
    TTestUserHome home;
    SetProgramFilePath("/usr/bin/quillmoor");
    const std::string folder = "dbf_database=" + home.Dir().Path();
    const char* argv[] = {"quillmoor", "a=1", folder.c_str()};
    StartProgram(3, argv);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tStart quillmoor\r\n"), std::string::npos);
    EXPECT_EQ(TApp::Instance(), nullptr);
    StopProgram();
    SetProgramFilePath("");
}

TEST(Program, TheProductAppHasNoSourceDatabaseAndWritesDbf) {
    TTestUserHome home;
    const char* argv[] = {"quillmoor"};
    StartProgram(1, argv);
    TQuillmoor* app = TQuillmoor::GetInstance();
    EXPECT_EQ(TQuillmoor::GetInstance(), app);
    EXPECT_EQ(app->SourceDBType(), "");
    EXPECT_EQ(app->DestDBType(), "Dbf");
    EXPECT_EQ(app->GetSourceLogon(), nullptr);
    StopProgram();
    EXPECT_EQ(TApp::Instance(), nullptr);
}
