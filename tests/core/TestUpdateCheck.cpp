#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../platform/TestTempDir.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "URegistryStore.h"
#include "USystemHelpers.h"
#include "UTextFile.h"
#include "UUpdateCheck.h"
#include "UVersion.h"
#include "WebTestSupport.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

// Waits (at most 10 s) for the worker to end.
bool WaitFinished(const TUpdateCheck& check) {
    for (int i = 0; i < 1000 && !check.Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return check.Finished();
}

std::string Stored(const char* name) { return ReadRegistryString(kProductRegistryKey, name); }

void WriteConfig(const TTestUserHome& home, const std::string& text) {
    ForceDirectories(home.Dir().File("config/Quillmoor"));
    WriteFileBytes(home.Dir().File("config/Quillmoor/config.ini"), text);
}

const TDateTime kMarch15Noon = EncodeDateTime(2026, 3, 15, 12, 0, 0, 0);

}  // namespace

TEST(UpdateCheck, OnlyAHigherVersionIsNewer) {
    const struct { const char* server; const char* current; bool newer; } cases[] = {
        {"0.2", "0.1", true},
        {"1.0", "0.9", true},
        {"0.10", "0.9", true},        // numbers, not decimal fractions
        {"2", "1.7", true},
        {"0.1", "0.1", false},        // the same
        {"0.1.0", "0.1", false},      // the same, written longer
        {"0.0.9", "0.1", false},      // older: never offered as an update
        {"0.09", "0.1", true},        // 0.9 is above 0.1
        {"0", "0.1", false},          // zero is no version
        {"0.0", "x.x", false},
        {"", "0.1", false},
        {"1.2 beta", "0.1", false},   // not a version
        {"<html>", "0.1", false},
        {"1.2.3.4.5", "0.1", false},  // more than four numbers
        {"1234567890", "0.1", false}, // a number of ten digits
        {"1.2", "x.x", true},         // a program without a version is below every version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " against " + c.current);
        EXPECT_EQ(TUpdateCheck::IsNewerVersion(c.server, c.current), c.newer);
    }
}

TEST(UpdateCheck, ACheckIsDueAfterMoreThanADay) {
    const struct { const char* stored; TDateTime now; bool due; } cases[] = {
        {"20260315", EncodeDateTime(2026, 3, 15, 23, 59, 59, 0), false},  // the same day
        {"20260314", EncodeDateTime(2026, 3, 15, 0, 0, 0, 0), false},     // exactly one day
        {"20260314", EncodeDateTime(2026, 3, 15, 0, 0, 1, 0), true},      // yesterday, a second after midnight
        {"20250101", kMarch15Noon, true},
        {"20260316", kMarch15Noon, false},                                // tomorrow: half a day away
        {"20260317", kMarch15Noon, true},                                 // further ahead than a day
        {"2026031", kMarch15Noon, true},                                  // not a date: due, and rewritten
        {"20261315", kMarch15Noon, true},
        {"2026-3-15", kMarch15Noon, true},
        {"abcdefgh", kMarch15Noon, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(TUpdateCheck::IsDateDue(c.stored, c.now), c.due);
    }
    EXPECT_EQ(TUpdateCheck::DateText(kMarch15Noon), "20260315");
    EXPECT_EQ(TUpdateCheck::DateText(EncodeDateTime(987, 1, 2, 0, 0, 0, 0)), "09870102");
}

TEST(UpdateCheck, TheAddressAndTheProductPageAreSettings) {
    TTestUserHome home;
    EXPECT_EQ(TUpdateCheck::ConfiguredAddress(), "");
    WriteConfig(home, "[Web]\nUpdateUrl = https://example.org/quillmoor \n");
    EXPECT_EQ(TUpdateCheck::ConfiguredAddress(), "https://example.org/quillmoor");
    TUpdateCheck check(TUpdateCheck::ConfiguredAddress());
    EXPECT_EQ(check.VersionRequestUrl(), "https://example.org/quillmoor/versioncheck.php?product=Quillmoor&version=" +
                                             GetFileVersion(ProgramFilePath()) + "&username=");
    EXPECT_EQ(check.UpdateNewsUrl(), "https://example.org/quillmoor/update_news.php?product=Quillmoor");
    EXPECT_EQ(check.ProductPageUrl(), "https://example.org/quillmoor");
    WriteConfig(home, "[Web]\nUpdateUrl=https://example.org/quillmoor\n[Help]\nHomepage=https://example.org/product\n");
    EXPECT_EQ(check.ProductPageUrl(), "https://example.org/product");
    // Without an address the automatic check does nothing at all.
    TUpdateCheck none("");
    EXPECT_FALSE(none.StartAuto(kMarch15Noon));
    EXPECT_FALSE(TRegistryStore::Default().ValueExists(kProductRegistryKey, "NotNotifyUpdate"));
}

TEST(UpdateCheck, TheAutomaticCheckRunsOnceADayUntilSwitchedOff) {
    TTestUserHome home;
    TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(200, "9.9\r\n"); });
    ASSERT_GT(server.Port(), 0);
    RecordProperty("port", server.Port());
    const TDateTime day1 = kMarch15Noon;

    // First run: "False" is recorded and the request goes out at once, without a due test.
    {
        TUpdateCheck check(server.Url());
        ASSERT_TRUE(check.StartAuto(day1));
        EXPECT_EQ(Stored("NotNotifyUpdate"), "False");
        ASSERT_TRUE(WaitFinished(check));
        EXPECT_TRUE(check.Conclude(day1));
        EXPECT_EQ(check.ServerVersion(), "9.9");
        EXPECT_EQ(check.CurrentVersion(), GetMajorMinorVersion(ProgramFilePath()));
        EXPECT_EQ(Stored("CheckUpdateDate"), "20260315");
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Method, "GET");
    EXPECT_EQ(server.Requests()[0].Target,
              "/versioncheck.php?product=Quillmoor&version=" + GetFileVersion(ProgramFilePath()) + "&username=");

    // Later the same day: no request.
    EXPECT_FALSE(TUpdateCheck(server.Url()).StartAuto(day1 + 0.45));
    // The next day: a request.
    {
        TUpdateCheck check(server.Url());
        ASSERT_TRUE(check.StartAuto(day1 + 1.2));
        ASSERT_TRUE(WaitFinished(check));
        check.Conclude(day1 + 1.2);
        EXPECT_EQ(Stored("CheckUpdateDate"), "20260316");
    }
    EXPECT_EQ(server.Requests().size(), 2u);

    // An empty date counts as a check now: today is stored, nothing is asked.
    WriteRegistryString(kProductRegistryKey, "CheckUpdateDate", "");
    EXPECT_FALSE(TUpdateCheck(server.Url()).StartAuto(day1 + 5));
    EXPECT_EQ(Stored("CheckUpdateDate"), "20260320");
    // A damaged date does not stop the checks for good: the check runs and repairs it.
    WriteRegistryString(kProductRegistryKey, "CheckUpdateDate", "2026-03-20");
    {
        TUpdateCheck check(server.Url());
        ASSERT_TRUE(check.StartAuto(day1 + 5));
        ASSERT_TRUE(WaitFinished(check));
        check.Conclude(day1 + 5);
    }
    EXPECT_EQ(Stored("CheckUpdateDate"), "20260320");
    EXPECT_EQ(server.Requests().size(), 3u);

    // "Do not remind me again": no automatic request, in any spelling of true.
    TUpdateCheck::SetNotifyOff(true);
    EXPECT_EQ(Stored("NotNotifyUpdate"), "-1");
    for (const char* off : {"-1", "1", "TRUE", "true"}) {
        SCOPED_TRACE(off);
        WriteRegistryString(kProductRegistryKey, "NotNotifyUpdate", off);
        EXPECT_TRUE(TUpdateCheck::NotifyIsOff());
        EXPECT_FALSE(TUpdateCheck(server.Url()).StartAuto(day1 + 30));
    }
    EXPECT_EQ(server.Requests().size(), 3u);
    // The manual check still asks.
    {
        TUpdateCheck check(server.Url());
        check.StartManual();
        ASSERT_TRUE(WaitFinished(check));
        EXPECT_TRUE(check.Conclude(day1 + 30));
    }
    EXPECT_EQ(server.Requests().size(), 4u);
    TUpdateCheck::SetNotifyOff(false);
    EXPECT_EQ(Stored("NotNotifyUpdate"), "0");
    EXPECT_FALSE(TUpdateCheck::NotifyIsOff());
}

TEST(UpdateCheck, NewerSameAndOlderAnswers) {
    TTestUserHome home;
    const std::string current = TUpdateCheck::ReadCurrentVersion();
    const struct { const char* name; std::string response; bool newer; const char* version; bool failed; } cases[] = {
        {"newer", TTestHttpServer::Response(200, "99.0\n"), true, "99.0", false},
        {"same", TTestHttpServer::Response(200, current), false, current.c_str(), false},
        {"older", TTestHttpServer::Response(200, "0.0.1"), false, "0.0.1", false},
        {"zero", TTestHttpServer::Response(200, "0"), false, "0", false},
        {"not a version", TTestHttpServer::Response(200, "<html>busy</html>"), false, "<html>busy</html>", false},
        {"server error", TTestHttpServer::Response(500, "99.0"), false, current.c_str(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server([&](const TTestRequest&) { return c.response; });
        ASSERT_GT(server.Port(), 0);
        TUpdateCheck check(server.Url());
        check.StartManual();
        ASSERT_TRUE(WaitFinished(check));
        EXPECT_EQ(check.Conclude(kMarch15Noon), c.newer);
        EXPECT_EQ(check.ServerVersion(), c.version);
        EXPECT_EQ(check.Failure().empty(), !c.failed) << check.Failure();
    }
}

TEST(UpdateCheck, ASilentServerDelaysNeitherTheStartNorTheExit) {
    TTestUserHome home;
    TTestHttpServer silent([](const TTestRequest&) { return std::string(); });
    ASSERT_GT(silent.Port(), 0);
    RecordProperty("port", silent.Port());
    {
        TUpdateCheck check(silent.Url());
        check.SetTimeoutMs(800);
        const auto start = TClock::now();
        ASSERT_TRUE(check.StartAuto(kMarch15Noon));
        EXPECT_LT(SecondsSince(start), 0.3);  // the request runs on the worker
        EXPECT_FALSE(check.Finished());
        ASSERT_TRUE(WaitFinished(check));
        EXPECT_GE(SecondsSince(start), 0.7);  // it gave up at its time-out
        EXPECT_FALSE(check.Conclude(kMarch15Noon));
        EXPECT_EQ(check.ServerVersion(), check.CurrentVersion());
        EXPECT_NE(check.Failure().find("imed out"), std::string::npos) << check.Failure();
        EXPECT_EQ(Stored("CheckUpdateDate"), "20260315");
    }
    // Quitting while the request hangs: the worker ends well within the ten-second time-out.
    const auto start = TClock::now();
    {
        TUpdateCheck check(silent.Url());
        check.StartManual();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(SecondsSince(start), 3.0);
}
