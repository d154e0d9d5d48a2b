#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TestTempDir.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "USpecialFolders.h"
#include "USystemInfo.h"
#include "UTextFile.h"
#include "UVersion.h"

TEST(SpecialFolders, FollowXdgConfigHomeAndHome) {
    TTestUserHome home;
    const std::string config = home.Dir().File("config");
    EXPECT_EQ(AppDataFolder(), config);
    EXPECT_EQ(PerUserFolder(), config + "/Quillmoor/");
    EXPECT_TRUE(DirectoryExists(config + "/Quillmoor"));
    EXPECT_EQ(DocumentsFolder(), home.Dir().File("home") + "/Documents");
    WriteFileBytes(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(DocumentsFolder(), home.Dir().File("home") + "/Docs");
    {
        TScopedEnv relative("XDG_CONFIG_HOME", "relative/path");  // ignored, as the XDG rules say
        EXPECT_EQ(AppDataFolder(), home.Dir().File("home") + "/.config");
    }
    WriteFileBytes(home.Dir().File("blocker"), "");
    TScopedEnv blocked("XDG_CONFIG_HOME", home.Dir().File("blocker"));
    EXPECT_THROW(PerUserFolder(), EFileError);
}

TEST(Process, RunsThroughTheShellAndCapturesBothStreams) {
    TTestTempDir dir;
    auto r = RunShellCapture("echo out; echo err 1>&2; pwd; exit 3", dir.Path());
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(r.Output, "out\nerr\n" + dir.Path() + "\n");
    r = RunShellCapture("true", dir.File("no-such-folder"));
    EXPECT_FALSE(r.Started);
    EXPECT_EQ(r.Output, "");
}

TEST(Process, ArgumentsAndProgramFile) {
    SetProgramArguments({"/usr/bin/quillmoor", "a=1", "b=2"});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(2), "b=2");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_TRUE(FileExists(ProgramFilePath()));
    SetProgramFilePath("/opt/Q.EXE");
    EXPECT_EQ(ProgramFilePath(), "/opt/Q.EXE");
    SetProgramFilePath("");
    SetProgramArguments({});
    EXPECT_EQ(ParamCount(), 0);
}

TEST(SystemInfo, DescribesTheSystemAndItsLanguage) {
    EXPECT_NE(OSVersionText().find("Linux"), std::string::npos);
    EXPECT_FALSE(MachineArchitecture().empty());
    EXPECT_EQ(BuildArchitecture(), MachineArchitecture());  // the tests run where they are built
    {
        TScopedEnv c("LC_ALL", "C");
        EXPECT_EQ(SystemLanguageName(), "English (United States)");
    }
    const auto v = ProgramVersionNumbers();
    EXPECT_EQ(ProgramVersion(), std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                                    std::to_string(v.Release) + "." + std::to_string(v.Build));
}

TEST(SystemInfo, PortProbeSeesAListeningSocket) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(s, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    EXPECT_TRUE(IsLocalPortInUse(port));
    ::close(s);
    EXPECT_FALSE(IsLocalPortInUse(port));
    EXPECT_FALSE(IsLocalPortInUse(0));
    EXPECT_FALSE(IsLocalPortInUse(70000));
}
