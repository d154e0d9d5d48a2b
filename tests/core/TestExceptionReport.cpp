#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UAppUI.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UExceptionReport.h"
#include "UExceptionStat.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "UJpegWriter.h"
#include "ULog.h"
#include "UOfficeVersionSolution.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "USessionExecutor.h"
#include "USystemHelpers.h"
#include "UTextFile.h"
#include "WebTestSupport.h"

namespace {

struct TRecordingAppUI : IAppUI {
    std::vector<std::string> reports;
    void NotifyUpdate() override {}
    void ShowExceptionReport(const std::string& message) override { reports.push_back(message); }
};

std::vector<std::string> Names(const std::vector<TExceptionReport::TField>& fields) {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.first);
    return names;
}

// A picture of `width` x `height` with a colour ramp, as RGB samples.
std::vector<uint8_t> Ramp(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / width), p[1] = uint8_t(y * 255 / height), p[2] = 128;
        }
    return pixels;
}

// Advice from the driver rules for a 32-bit program on a machine with a 32-bit Access 2003.
void InstallOfficeAdviser() {
    TExceptionReport::SetAdviser(DriverAdviser({"x64", "x86", "x86", "v11.0.8166 build 0"}));
}

}  // namespace

TEST(ExceptionReport, TheDialogNamesTheKindOfAMessage) {
    const struct { const char* message; const char* shown; } cases[] = {
        {"Assertion failure (UDBFData.cpp, line 12)", "Assertion failure"},
        {"Access violation at address 0040A1B2", "Memory Error"},
        {"access violation at address 0040A1B2", "access violation at address 0040A1B2"},  // case-sensitive
        {"DAC: connection lost", "Database Error"},
        {"dac: connection lost", "dac: connection lost"},
        {"Table \"orders\" is in use", "Table \"orders\" is in use"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(TExceptionReport::DisplayText(c.message), c.shown);
    }
}

TEST(ExceptionReport, FieldsKeepTheirOrderAndEmptyOnesAreDropped) {
    TExceptionReport report;
    report.SetField("a", "1");
    report.SetField("b", "2");
    report.SetField("c", "");
    report.SetField("a", "one");  // keeps its place
    EXPECT_EQ(Names(report.Fields()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(report.Field("a"), "one");
    report.SetField("a", "");
    EXPECT_EQ(Names(report.Fields()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(report.Field("a"), "");
}

TEST(ExceptionReport, FactsAreFilledInTheirOrder) {
    TTestUserHome home;
    TExceptionReport report;
    report.SetMessage("Access violation at address 0040A1B2");
    report.FillReportFields();
    // No Access and no Excel is known here, so those two fields stay away.
    EXPECT_EQ(Names(report.Fields()),
              (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg"}));
    EXPECT_EQ(report.Field("app_name"), "Quillmoor");
    EXPECT_EQ(report.Field("os_version"), GetOSVersionText());
    EXPECT_EQ(report.Field("app_version"), GetAppVersionText());
    EXPECT_EQ(report.Field("msg"), "Access violation at address 0040A1B2");  // the full message
    EXPECT_EQ(report.Field("info").rfind("Exception: Access violation at address 0040A1B2\r\n\r\nSystem Info: ", 0),
              0u);

    // A recorded Access program: its version and architecture.
    const std::string key = "Software\\Harrowell\\" + ExtractFileBaseName(ProgramFilePath());
    WriteRegistryString(key, "AccessPath", ProgramFilePath());
    report.FillReportFields();
    EXPECT_EQ(Names(report.Fields()), (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg",
                                                                "access_version"}));
    EXPECT_EQ(report.Field("access_version"), GetAccessVersion() + " (" + GetAccessArch() + ")");
}

TEST(ExceptionReport, AdviceIsSoughtInTheMessageThenInTheLog) {
    TExceptionReport report;
    report.SetMessage("Cannot open /data/stock.accdb");
    EXPECT_EQ(report.FindSolution("a log"), "");  // no adviser on this system
    EXPECT_EQ(report.Field("keyword"), "");
    InstallOfficeAdviser();
    EXPECT_EQ(report.FindSolution("a log").rfind("If you can not open Office 2007", 0), 0u);
    EXPECT_EQ(report.Field("keyword"), "office_engine");
    TExceptionReport fromLog;
    fromLog.SetMessage("Convert Has Exception.");
    EXPECT_NE(fromLog.FindSolution("[error]\tCannot open /data/stock.accdb\r\n"), "");
    EXPECT_EQ(fromLog.Field("keyword"), "office_engine");
    TExceptionReport none;
    none.SetMessage("Convert Has Exception.");
    EXPECT_EQ(none.FindSolution("[error]\tTable is in use\r\n"), "");
    EXPECT_EQ(none.Field("keyword"), "");
    TExceptionReport::SetAdviser(nullptr);
}

TEST(ExceptionReport, TheLogFieldTakesTheDebugLogOnlyWhenIncluded) {
    TDebugHelper::InitializeClass();
    TDebugHelper::Clear();
    TLog::GlobalLogger().Debug("TGridDataConverter.Init DataReader.Open");
    TExceptionReport report;
    report.AddLogField(false);
    EXPECT_EQ(report.Field("log"), "");
    EXPECT_NE(TDebugHelper::GetLogText().find("DataReader.Open"), std::string::npos);  // kept
    report.AddLogField(true);
    EXPECT_NE(report.Field("log").find("[debug]\tTGridDataConverter.Init DataReader.Open"), std::string::npos);
    EXPECT_EQ(TDebugHelper::GetLogText(), "");  // sent, so emptied
    report.AddScreenshotField(true, "/tmp/screenshot.jpg");
    EXPECT_EQ(report.Field("screenshot"), "/tmp/screenshot.jpg");
    report.AddScreenshotField(false, "/tmp/screenshot.jpg");
    EXPECT_EQ(report.Field("screenshot"), "");
}

TEST(ExceptionReport, TheUploadIsAFormWithTheScreenshotAsAFile) {
    TTestUserHome home;
    const std::vector<uint8_t> pixels = Ramp(64, 48);
    const std::string shot = home.Dir().File("screenshot.jpg");
    SaveJpeg({pixels.data(), 64, 48, 64 * 3}, 70, shot);
    TTestHttpServer server([](const TTestRequest& r) {
        return r.Target == "/site/report_exception.php" ? TTestHttpServer::Response(200, "<html>Known: reinstall</html>")
                                                        : TTestHttpServer::Response(500, "down");
    });
    ASSERT_GT(server.Port(), 0);
    RecordProperty("port", server.Port());
    TExceptionReport report;
    report.SetMessage("Table \"orders\" is in use");
    report.FillReportFields();
    report.SetField("keyword", "arch");
    report.AddScreenshotField(true, shot);
    report.SetField("log", "[error]\tTable \"orders\" is in use\r\n");
    EXPECT_EQ(report.Upload(server.Url() + "site"), "<html>Known: reinstall</html>");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::vector<TFormBodyPart> parts = ParseFormBody(server.Requests()[0]);
    std::vector<std::string> names;
    for (const auto& p : parts) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg", "keyword",
                                               "screenshot", "log"}));
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[4].Data, "Table \"orders\" is in use");
    EXPECT_EQ(parts[6].FileName, "screenshot.jpg");
    EXPECT_EQ(parts[6].ContentType, "mime/jpeg");
    const TDecodedJpeg jpeg = DecodeJpeg(parts[6].Data);
    ASSERT_TRUE(jpeg.Ok) << jpeg.Error;
    EXPECT_EQ(jpeg.Width, 64);
    EXPECT_EQ(jpeg.Height, 48);
    // A site that fails is a failure, never an empty success.
    EXPECT_THROW(report.Upload(server.Url() + "elsewhere"), Exception);
    EXPECT_EQ(TExceptionReport::ScreenshotContentType("/a/shot.PNG"), "mime/png");
    EXPECT_EQ(TExceptionReport::ScreenshotContentType("/a/shot.gif"), "mime/gif");
    EXPECT_EQ(TExceptionReport::ScreenshotContentType("/a/shot.bmp"), "");
}

TEST(ExceptionReport, WithoutAnAddressTheReportIsSavedAsAFolder) {
    TTestUserHome home;
    EXPECT_EQ(TExceptionReport::ConfiguredAddress(), "");
    const std::vector<uint8_t> pixels = Ramp(8, 8);
    const std::string shot = home.Dir().File("screenshot.jpg");
    SaveJpeg({pixels.data(), 8, 8, 24}, 70, shot);
    TExceptionReport report;
    report.SetMessage("Table \"orders\" is in use");
    report.FillReportFields();
    report.AddScreenshotField(true, shot);
    report.SetField("log", "[error]\tline\r\n");
    const std::string parent = TExceptionReport::ReportsFolder();
    EXPECT_EQ(parent, home.Dir().File("config/Quillmoor/reports/"));
    const std::string folder = report.SaveToFolder(parent);
    EXPECT_EQ(folder.rfind(parent + "report-", 0), 0u) << folder;
    EXPECT_EQ(ReadFileBytes(folder + "message.txt"), "Table \"orders\" is in use\n");
    const std::string facts = ReadFileBytes(folder + "facts.txt");
    EXPECT_NE(facts.find("app_name: Quillmoor\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("os_version: " + GetOSVersionText() + "\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("info: Exception: Table"), std::string::npos) << facts;
    EXPECT_EQ(ReadFileBytes(folder + "log.txt"), "[error]\tline\r\n");
    EXPECT_EQ(ReadFileBytes(folder + "screenshot.jpg"), ReadFileBytes(shot));
    // A second report in the same second gets a folder of its own.
    const std::string second = report.SaveToFolder(parent);
    EXPECT_NE(second, folder);
    EXPECT_TRUE(FileExists(second + "message.txt"));
}

TEST(ExceptionStat, AFinishedRunWithErrorsEndsWithAReport) {
    TRecordingAppUI ui;
    SetAppUI(&ui);
    TExceptionStat::Finish();
    TLog::GlobalLogger().Error("before the window");
    EXPECT_FALSE(TExceptionStat::HasError());  // nothing watches outside the window
    TExceptionStat::ReportIfError("Convert Has Exception.");
    EXPECT_TRUE(ui.reports.empty());

    TExceptionStat::Start();
    TExceptionStat::Start();  // one error log, however often started
    TLog::GlobalLogger().Info("an info line");
    TLog::GlobalLogger().Warn("a warning");
    EXPECT_FALSE(TExceptionStat::HasError());
    TExceptionStat::ReportIfError("Convert Has Exception.");
    EXPECT_TRUE(ui.reports.empty());  // a run without errors shows nothing
    TLog::GlobalLogger().Error("Write Data Error, at: 3");
    EXPECT_TRUE(TExceptionStat::HasError());
    TExceptionStat::ReportIfError("Convert Has Exception.");
    EXPECT_EQ(ui.reports, std::vector<std::string>{"Convert Has Exception."});
    EXPECT_FALSE(TExceptionStat::HasError());  // cleared after the report
    TLog::GlobalLogger().Error("again");
    TExceptionStat::Clear();
    EXPECT_FALSE(TExceptionStat::HasError());

    // The session executor reports after a run that logged an error.
    TConvertSessionExecutor executor;
    EXPECT_FALSE(executor.Execute());  // no session: logged as an error
    EXPECT_EQ(ui.reports.size(), 2u);
    EXPECT_EQ(ui.reports.back(), "Convert Has Exception.");

    TExceptionStat::Finish();
    TLog::GlobalLogger().Error("after the window");
    EXPECT_FALSE(TExceptionStat::HasError());
    SetAppUI(nullptr);
}

TEST(JpegWriter, WritesAPictureThatDecodesToItsSize) {
    const std::vector<uint8_t> pixels = Ramp(37, 21);  // odd sizes: rows are not multiples of 8
    const std::string bytes = EncodeJpeg({pixels.data(), 37, 21, 37 * 3}, 70);
    const TDecodedJpeg jpeg = DecodeJpeg(bytes);
    ASSERT_TRUE(jpeg.Ok) << jpeg.Error;
    EXPECT_EQ(jpeg.Width, 37);
    EXPECT_EQ(jpeg.Height, 21);
    EXPECT_EQ(jpeg.Components, 3);
    // Lossy, but close: the middle pixel keeps its colour within a few steps.
    const size_t middle = (size_t(10) * 37 + 18) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(jpeg.Pixels[middle + c]), int(pixels[middle + c]), 12) << c;

    TTestTempDir dir;
    WriteFileBytes(dir.File("screenshot.jpg"), "old");
    SaveJpeg({pixels.data(), 37, 21, 37 * 3}, 70, dir.File("screenshot.jpg"));
    EXPECT_EQ(ReadFileBytes(dir.File("screenshot.jpg")), bytes);  // replaced

    EXPECT_THROW(EncodeJpeg({nullptr, 37, 21, 111}, 70), Exception);
    EXPECT_THROW(EncodeJpeg({pixels.data(), 0, 21, 111}, 70), Exception);
    EXPECT_THROW(EncodeJpeg({pixels.data(), 37, 21, 100}, 70), Exception);  // rows shorter than the width
    EXPECT_THROW(EncodeJpeg({pixels.data(), 37, 21, 111}, 0), Exception);
}
