#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UBatchFileCreator.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UTextFile.h"

namespace {

// The built program's environment: the per-user folders inside `home`.
std::string Env(const TTestUserHome& home) {
    return "XDG_CONFIG_HOME=" + ShellQuote(home.Dir().File("config")) + " HOME=" + ShellQuote(home.Dir().File("home")) +
           " ";
}

}  // namespace

TEST(CmdLineRun, AMadeBatchFileRunsTheProgramWithAwkwardNames) {
    TTestUserHome home;
    const std::string folder = home.Dir().File("it's a $HOME `x`");
    ForceDirectories(folder);
    // A session that cannot run (its file does not exist): the run fails, says so in its log,
    // and the script passes the exit code on.
    SetProgramFilePath(QUILLMOOR_EXE);
    TBatchOptions options;
    options.SessionFile = folder + "/night \"load\".xlf";
    options.LogFile = folder + "/night load.log";
    options.BatchFile = folder + "/night load.sh";
    options.Save();
    SetProgramFilePath("");
    const auto r = RunShellCapture(Env(home) + "sh " + ShellQuote(options.BatchFile), home.Dir().Path());
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_EQ(r.Output, "");
    const std::string log = ReadFileBytes(options.LogFile);
    EXPECT_NE(log.find("] [error]\tsession file: " + options.SessionFile + " not exists.\r\n"), std::string::npos)
        << log;
}

TEST(CmdLineRun, ASessionThatCannotRunFailsWithItsReasonInTheLogAndOnStandardError) {
    TTestUserHome home;
    const std::string session = home.Dir().File("s.xlf");
    WriteFileBytes(session, "[Load]\r\nConvertType=ExcelToTable\r\n[TargetDB]\r\nDatabase=" + home.Dir().Path() +
                                "\r\nDBFFormat=dfdBaseIII\r\n");
    const auto r = RunShellCapture(Env(home) + ShellQuote(QUILLMOOR_EXE) + " session=" + ShellQuote(session) +
                                       " logfile=run.log",
                                   home.Dir().Path());
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_EQ(r.Output.rfind("[error]\t", 0), 0u) << r.Output;
    const std::string log = ReadFileBytes(home.Dir().File("run.log"));
    EXPECT_NE(log.find("] [info]\t" + session + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] [error]\t"), std::string::npos) << log;

    // Without a run log the errors go to standard error; a missing session file says so.
    const auto quiet = RunShellCapture(Env(home) + ShellQuote(QUILLMOOR_EXE) + " session=none.xlf", home.Dir().Path());
    EXPECT_EQ(quiet.ExitCode, 1);
    EXPECT_EQ(quiet.Output, "[error]\tsession file: none.xlf not exists.\n");
}
