#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UDebugHelper.h"
#include "UFileLogAppender.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UTextFile.h"

TEST(Logging, LevelsReachOnlyAppendersAtOrBelowThem) {
    TTestTempDir dir;
    TFileLogAppender runLog(dir.File("run.log"));
    runLog.SetInfoLevel();
    TFileLogAppender exceptionLog(dir.File("exception.log"));
    exceptionLog.SetErrorLevel();
    TMemoryLogAppender memory;
    TLogger& logger = TLog::GetLogger("LevelTest");
    logger.AddAppender(&runLog);
    logger.AddAppender(&exceptionLog);
    logger.AddAppender(&memory);
    logger.Info("info line");
    logger.Log(7, "level seven");
    logger.Log(llWarn, "warned");
    logger.Error("error line");

    const std::string run = ReadFileBytes(dir.File("run.log"));
    EXPECT_NE(run.find("] [info]\tinfo line\r\n"), std::string::npos);
    // The filter compares the raw value (7 passes every minimum); the tag says debug.
    EXPECT_NE(run.find("] [debug]\tlevel seven\r\n"), std::string::npos);
    EXPECT_NE(run.find("] [warn]\twarned\r\n"), std::string::npos);
    EXPECT_NE(run.find("] [error]\terror line\r\n"), std::string::npos);
    const std::string exc = ReadFileBytes(dir.File("exception.log"));
    EXPECT_EQ(exc.find("info line"), std::string::npos);
    EXPECT_NE(exc.find("[error]\terror line"), std::string::npos);
    const std::string mem = memory.GetText();
    EXPECT_NE(mem.find("\t[debug]\tlevel seven\r\n"), std::string::npos);  // 7 is tagged as debug
    EXPECT_EQ(memory.LineCount(), 4);
}

namespace {

// True when `s` has the shape of a time stamp "yyyy-mm-dd hh:mm:ss:zzz".
bool IsStamp(std::string_view s) {
    const std::string_view shape = "dddd-dd-dd dd:dd:dd:ddd";
    if (s.size() != shape.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i]) return false;
    return true;
}

}  // namespace

TEST(Logging, LineFormats) {
    TFormatSettings us = TFormatSettings::UsEnglish();
    TLog::SetFormatSettings(us);
    TTestTempDir dir;
    const std::string file = dir.File("sub.log");
    AppendLogLine(file, "text");
    const std::string line = ReadFileBytes(file);
    ASSERT_EQ(line.size(), 32u);
    EXPECT_EQ(line[0], '[');
    EXPECT_TRUE(IsStamp(line.substr(1, 23)));
    EXPECT_EQ(line.substr(24), "] text\r\n");
    TMemoryLogAppender memory;
    memory.Append("[info]\tx");
    const std::string kept = memory.GetText();
    EXPECT_TRUE(IsStamp(kept.substr(0, 23)));
    EXPECT_EQ(kept.substr(23), "\t[info]\tx\r\n");
    EXPECT_EQ(TLogger::AddLevelPrefix(llFatal, "f"), "[fatal]\tf");
    EXPECT_EQ(TLogger::AddLevelPrefix(200, "d"), "[debug]\td");
    us.TimeSeparator = '.';  // the stamp's colons are the locale's time separator
    TLog::SetFormatSettings(us);
    memory.Clear();
    memory.Append("y");
    const std::string dotted = memory.GetText();
    EXPECT_EQ(std::string() + dotted[13] + dotted[16] + dotted[19], "...");
    TLog::SetFormatSettings(TFormatSettings::UsEnglish());
}

TEST(Logging, FileAppenderWithoutNameOrWritableFile) {
    TFileLogAppender none("");
    none.Append("nothing happens");
    TTestTempDir dir;
    TFileLogAppender blocked(dir.File("no/such/folder/x.log"));
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(blocked.Append("[error]\tstill seen"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[error]\tstill seen"), std::string::npos);
    // Outside a UTF-8 locale a text the ANSI page cannot hold is written with "?" in its place;
    // under one (C.UTF-8 too) the log is UTF-8.
    TScopedEnv page("QUILLMOOR_ANSI_CODEPAGE", "1252");
    TScopedEnv ctype("LC_CTYPE", "");
    {
        TScopedEnv all("LC_ALL", "C");
        AppendLogLine(dir.File("ansi.log"), "caf\xC3\xA9 \xD0\x96");
        EXPECT_NE(ReadFileBytes(dir.File("ansi.log")).find("] caf\xE9 ?\r\n"), std::string::npos);
    }
    TScopedEnv all("LC_ALL", "C.UTF-8");
    AppendLogLine(dir.File("utf8.log"), "caf\xC3\xA9 \xD0\x96");
    EXPECT_NE(ReadFileBytes(dir.File("utf8.log")).find("] caf\xC3\xA9 \xD0\x96\r\n"), std::string::npos);
}

TEST(Logging, MemoryLogTrimsOnEvery1001stAppend) {
    TMemoryLogAppender memory;
    memory.SetMaxLength(1024);
    for (int i = 1; i <= 1000; ++i) memory.Append("line " + std::to_string(i));
    EXPECT_EQ(memory.LineCount(), 1000);  // no check yet, far beyond the maximum
    const std::string before = memory.GetText();
    memory.Append("line 1001");
    const std::string after = memory.GetText();
    ASSERT_EQ(after.size(), 1024u);
    EXPECT_EQ(after.substr(0, 6), "......");
    EXPECT_EQ(after.substr(after.size() - 11), "line 1001\r\n");
    // Between the dots and the newest line: the tail of what was kept before.
    const size_t newest = after.rfind("\r\n", after.size() - 3) + 2;
    const std::string kept = after.substr(6, newest - 6);
    EXPECT_EQ(before.substr(before.size() - kept.size()), kept);
    memory.Append("line 1002");  // the counter starts again: no check for 1000 appends
    EXPECT_GT(memory.GetText().size(), 1024u);
}

TEST(Logging, RegistryFindsLoggersWithoutCase) {
    EXPECT_EQ(&TLog::GetLogger("GLOBAL"), &TLog::GlobalLogger());
    EXPECT_EQ(&TLog::GetLogger("CmdLine"), &TLog::GetLogger("cmdline"));
    EXPECT_NE(&TLog::GetLogger("cmdline"), &TLog::GlobalLogger());
}

TEST(Logging, AFreedAppenderLeavesItsLoggers) {
    TLogger& logger = TLog::GetLogger("FreedTest");
    auto memory = std::make_unique<TMemoryLogAppender>();
    logger.AddAppender(memory.get());
    EXPECT_TRUE(logger.HasAppender(memory.get()));
    TMemoryLogAppender* raw = memory.get();
    memory.reset();
    EXPECT_FALSE(logger.HasAppender(raw));
    logger.Info("no appender receives this");
}

TEST(Logging, DebugHelperKeepsEverythingLoggedOnGlobalAndRemembersKeys) {
    TDebugHelper::InitializeClass();
    TDebugHelper::Clear();
    TLog::GlobalLogger().Debug("TGridDataConverter.Init DataReader.Open");
    EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tTGridDataConverter.Init DataReader.Open"), std::string::npos);
    EXPECT_EQ(TDebugHelper::MemoryLog()->MaxLength(), 524288);
    TDebugHelper::AddKey("/data/Book1.XLS");
    EXPECT_TRUE(TDebugHelper::HasKey("/DATA/book1.xls"));
    TDebugHelper::Clear();
    EXPECT_FALSE(TDebugHelper::HasKey("/data/Book1.XLS"));
    EXPECT_EQ(TDebugHelper::GetLogText(), "");
}
