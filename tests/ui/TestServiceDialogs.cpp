// The update check's and the exception report's windows, against web servers of the tests' own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <chrono>

#include "../core/WebTestSupport.h"
#include "UAboutBox.h"
#include "UAppUI.h"
#include "UDebugHelper.h"
#include "UExceptionReport.h"
#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMainForm.h"
#include "UNotifyUpdateDlg.h"
#include "UOfficeVersionSolution.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "USpecialFolders.h"
#include "USystemHelpers.h"
#include "UTextFile.h"
#include "UUpdateCheck.h"
#include "UWebBrowserForm.h"
#include "UiTestSupport.h"

namespace {

using TClock = std::chrono::steady_clock;

// Polls of a watcher for a window that comes after a request: ten seconds.
constexpr int kPatience = 2000;

double SecondsSince(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

// "config.ini" with the given text for one test; the old file comes back afterwards.
class TConfigScope {
public:
    explicit TConfigScope(const std::string& text) : file_(PerUserFolder() + "config.ini") {
        existed_ = FileExists(file_);
        if (existed_) old_ = ReadFileBytes(file_);
        WriteFileBytes(file_, text);
    }
    ~TConfigScope() {
        if (existed_)
            WriteFileBytes(file_, old_);
        else
            DeleteFile(file_);
    }

private:
    std::string file_, old_;
    bool existed_ = false;
};

// The registry as on a first run, and the checks' time-out back to normal afterwards.
class TUpdateScope {
public:
    TUpdateScope() {
        WriteRegistryString(kProductRegistryKey, "NotNotifyUpdate", "");
        WriteRegistryString(kProductRegistryKey, "CheckUpdateDate", "");
    }
    ~TUpdateScope() {
        TNotifyUpdateDlg::EndCheck();
        TNotifyUpdateDlg::SetTimeoutMs(10000);
    }
};

std::string Stored(const char* name) { return ReadRegistryString(kProductRegistryKey, name); }

// What an update window showed.
struct TSeenUpdate {
    bool Seen = false;
    std::string Title, Header, Notify, Link, LinkUrl;
    bool NotShowChecked = false;
};

// Records the next update window and closes it, first clicking "Do not remind me again"
// when asked.
void RecordUpdateWindow(TSeenUpdate& seen, bool clickNotShow = false, const QWidget* notThis = nullptr) {
    WhenModal(
        [&seen, clickNotShow](QWidget* window) {
            seen.Seen = true;
            seen.Title = window->windowTitle().toStdString();
            seen.Header = Child<QLabel>(window, "lblHeader")->text().toStdString();
            seen.Notify = Child<QLabel>(window, "lblNotify")->text().toStdString();
            auto* link = Child<THyperLink>(window, "lblLink");
            seen.Link = link->text().toStdString();
            seen.LinkUrl = link->URL();
            auto* box = Child<QCheckBox>(window, "chkNotShow");
            seen.NotShowChecked = box->isChecked();
            if (clickNotShow) box->click();
            link->Click();
            Child<QPushButton>(window, "btnClose")->click();
        },
        notThis, kPatience);
}

bool WaitUntil(const std::function<bool()>& done, int ms = 10000) { return QTest::qWaitFor(done, ms); }

// The driver advice of a 32-bit program with a 32-bit Access 2003, for the tests that need advice.
class TAdviceScope {
public:
    TAdviceScope() { TExceptionReport::SetAdviser(DriverAdviser({"x64", "x86", "x86", "v11.0.8166 build 0"})); }
    ~TAdviceScope() { TExceptionReport::SetAdviser(nullptr); }
};

// An Excel and an Access program recorded for the test (the test program itself), so that a
// report carries their versions; the records are taken away afterwards.
class TOfficeProgramsScope {
public:
    TOfficeProgramsScope() {
        WriteRegistryString(Key(), "ExcelPath", ProgramFilePath());
        WriteRegistryString(Key(), "AccessPath", ProgramFilePath());
    }
    ~TOfficeProgramsScope() {
        WriteRegistryString(Key(), "ExcelPath", "");
        WriteRegistryString(Key(), "AccessPath", "");
    }

private:
    static std::string Key() { return "Software\\Harrowell\\" + ExtractFileBaseName(ProgramFilePath()); }
};

std::vector<std::string> PartNames(const std::vector<TFormBodyPart>& parts) {
    std::vector<std::string> names;
    for (const auto& p : parts) names.push_back(p.Name);
    return names;
}

const TFormBodyPart* Part(const std::vector<TFormBodyPart>& parts, const std::string& name) {
    for (const auto& p : parts)
        if (p.Name == name) return &p;
    return nullptr;
}

}  // namespace

TEST(UpdateWindow, TheAutomaticCheckSpeaksOnlyOfANewerVersion) {
    TDialogsScope scope;
    TUpdateScope update;
    TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(200, "99.0\r\n"); });
    ASSERT_GT(server.Port(), 0);
    RecordProperty("port", server.Port());
    TConfigScope config("[Web]\nUpdateUrl=" + server.Url() + "site\n");

    TSeenUpdate seen;
    RecordUpdateWindow(seen, true);
    TNotifyUpdateDlg::NotifyUpdate();
    ASSERT_TRUE(WaitUntil([&] { return seen.Seen; }));
    EXPECT_EQ(seen.Title, "Upgrade Notify");
    EXPECT_EQ(seen.Header, "Updates are available for Quillmoor, version 99.0");
    EXPECT_EQ(seen.Notify, "Please download and install latest version from ");
    EXPECT_EQ(seen.Link, server.Url() + "site");  // the product page: no "Homepage" is set
    EXPECT_EQ(seen.LinkUrl, server.Url() + "site");
    EXPECT_FALSE(seen.NotShowChecked);
    ASSERT_FALSE(scope.Dialogs.Opened.empty());
    EXPECT_EQ(scope.Dialogs.Opened.back(), server.Url() + "site");
    EXPECT_EQ(Stored("NotNotifyUpdate"), "-1");  // the click
    EXPECT_EQ(Stored("CheckUpdateDate"), TUpdateCheck::DateText(Now()));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Target.rfind("/site/versioncheck.php?product=Quillmoor&version=", 0), 0u);

    // Switched off: no request, no window.
    TNotifyUpdateDlg::NotifyUpdate();
    EXPECT_EQ(TNotifyUpdateDlg::RunningCheck(), nullptr);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(UpdateWindow, TheAutomaticCheckIsSilentAboutTheSameVersion) {
    TDialogsScope scope;
    TUpdateScope update;
    const std::string current = TUpdateCheck::ReadCurrentVersion();
    TTestHttpServer server([&](const TTestRequest&) { return TTestHttpServer::Response(200, current); });
    ASSERT_GT(server.Port(), 0);
    TConfigScope config("[Web]\nUpdateUrl=" + server.Url() + "\n");
    TSeenUpdate seen;
    RecordUpdateWindow(seen);
    TNotifyUpdateDlg::NotifyUpdate();
    ASSERT_NE(TNotifyUpdateDlg::RunningCheck(), nullptr);
    ASSERT_TRUE(WaitUntil([] { return TNotifyUpdateDlg::RunningCheck() == nullptr; }));
    QTest::qWait(300);
    EXPECT_FALSE(seen.Seen);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(Stored("CheckUpdateDate"), TUpdateCheck::DateText(Now()));
}

TEST(UpdateWindow, TheManualCheckAlwaysAnswers) {
    const std::string current = TUpdateCheck::ReadCurrentVersion();
    const struct {
        const char* name;
        std::string response;
        std::string header;  // empty: an error box instead
        const char* notify;
        const char* link;  // the path of the link after the site's address
    } cases[] = {
        {"newer", TTestHttpServer::Response(200, "99.0"), "Updates are available for Quillmoor, version 99.0",
         "Please download and install latest version from ", ""},
        {"same", TTestHttpServer::Response(200, current), "This is the latest version (" + current + ") of Quillmoor",
         "You can see update news on this page: ", "update_news.php?product=Quillmoor"},
        {"older", TTestHttpServer::Response(200, "0.0.1"), "This is the latest version (" + current + ") of Quillmoor",
         "You can see update news on this page: ", "update_news.php?product=Quillmoor"},
        {"server error", TTestHttpServer::Response(500, "99.0"), "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDialogsScope scope;
        TUpdateScope update;
        TTestHttpServer server([&](const TTestRequest&) { return c.response; });
        ASSERT_GT(server.Port(), 0);
        TConfigScope config("[Web]\nUpdateUrl=" + server.Url() + "\n");
        TSeenUpdate seen;
        RecordUpdateWindow(seen);
        TMainForm main(nullptr);
        main.Action("mniCheckUpdate")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return seen.Seen || !scope.Dialogs.Errors.empty(); }));
        if (c.header.empty()) {
            EXPECT_FALSE(seen.Seen);
            EXPECT_EQ(scope.Dialogs.Errors.front(),
                      "Check Update: Cannot check for updates: The update server answered with status 500.");
            continue;
        }
        EXPECT_EQ(seen.Title, "Check Update");
        EXPECT_EQ(seen.Header, c.header);
        EXPECT_EQ(seen.Notify, c.notify);
        EXPECT_EQ(seen.LinkUrl, server.Url() + c.link);
    }
}

TEST(UpdateWindow, ASilentServerNeitherDelaysTheStartNorHoldsTheExit) {
    TDialogsScope scope;
    TUpdateScope update;
    TTestHttpServer silent([](const TTestRequest&) { return std::string(); });
    ASSERT_GT(silent.Port(), 0);
    RecordProperty("port", silent.Port());
    TConfigScope config("[Web]\nUpdateUrl=" + silent.Url() + "\n");
    TSeenUpdate seen;
    RecordUpdateWindow(seen);
    TNotifyUpdateDlg::SetTimeoutMs(700);
    auto start = TClock::now();
    TNotifyUpdateDlg::NotifyUpdate();
    EXPECT_LT(SecondsSince(start), 0.3);
    ASSERT_NE(TNotifyUpdateDlg::RunningCheck(), nullptr);
    ASSERT_TRUE(WaitUntil([] { return TNotifyUpdateDlg::RunningCheck() == nullptr; }));
    EXPECT_GE(SecondsSince(start), 0.6);  // it gave up at its time-out, without a word
    EXPECT_FALSE(seen.Seen);
    EXPECT_TRUE(scope.Dialogs.Errors.empty());
    EXPECT_EQ(Stored("CheckUpdateDate"), TUpdateCheck::DateText(Now()));

    // Quitting while a request hangs takes far less than its ten-second time-out.
    TNotifyUpdateDlg::SetTimeoutMs(10000);
    TNotifyUpdateDlg::CheckUpdate();
    ASSERT_NE(TNotifyUpdateDlg::RunningCheck(), nullptr);
    QTest::qWait(100);
    start = TClock::now();
    TNotifyUpdateDlg::EndCheck();
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(TNotifyUpdateDlg::RunningCheck(), nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(seen.Seen);
    EXPECT_TRUE(scope.Dialogs.Errors.empty());
}

TEST(UpdateWindow, TheAnswerWaitsForAnOpenDialog) {
    TDialogsScope scope;
    TUpdateScope update;
    TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(200, "99.0"); });
    ASSERT_GT(server.Port(), 0);
    TConfigScope config("[Web]\nUpdateUrl=" + server.Url() + "\n");
    QDialog logon;
    logon.setObjectName("logon");
    bool answeredWhileOpen = false;
    TSeenUpdate seen;
    WhenModal([&](QWidget* window) {
        // The request has long ended by now, but the answer stays away while the logon is open.
        QTimer::singleShot(600, [&, window] {
            answeredWhileOpen = seen.Seen;
            EXPECT_TRUE(TNotifyUpdateDlg::RunningCheck() && TNotifyUpdateDlg::RunningCheck()->Finished());
            window->close();
        });
    });
    TNotifyUpdateDlg::NotifyUpdate();
    RecordUpdateWindow(seen, false, &logon);
    logon.exec();
    ASSERT_TRUE(WaitUntil([&] { return seen.Seen; }));
    EXPECT_FALSE(answeredWhileOpen);
    EXPECT_EQ(seen.Title, "Upgrade Notify");
}

TEST(ReportWindow, TheReportCarriesTheActiveWindowAndShowsTheReply) {
    TDialogsScope scope;
    TAdviceScope advice;
    TOfficeProgramsScope office;
    TTestHttpServer server([](const TTestRequest&) {
        return TTestHttpServer::Response(200, "  <HTML><body><p>Known problem: install the engine.</p></body></HTML>\n",
                                         "text/html; charset=utf-8");
    });
    ASSERT_GT(server.Port(), 0);
    RecordProperty("port", server.Port());
    TConfigScope config("[Web]\nReportUrl=" + server.Url() + "\n");
    QWidget target;
    target.setWindowTitle("Orders");
    target.setStyleSheet("background: #3070c0;");
    target.resize(320, 200);
    target.show();
    target.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    const QSize size = target.grab().size();
    TDebugHelper::Clear();
    TLog::GlobalLogger().Debug("TGridDataConverter.Init DataReader.Open");

    const std::string message = "Cannot open /data/stock.accdb: the file is locked";
    bool reportSeen = false, browserSeen = false, browserMaximized = false;
    std::string browserText;
    WhenModal([&](QWidget* dialog) {
        reportSeen = true;
        EXPECT_EQ(dialog->objectName(), "frmExceptionReport");
        EXPECT_EQ(dialog->windowTitle(), "Error Message");
        EXPECT_EQ(Child<QLabel>(dialog, "lblMessage")->text().toStdString(), message);
        const std::string advice = Child<QLabel>(dialog, "lblNotify")->text().toStdString();
        EXPECT_EQ(advice.rfind("If you can not open Office 2007", 0), 0u) << advice;
        EXPECT_TRUE(Child<QCheckBox>(dialog, "chkScreenshot")->isChecked());
        EXPECT_FALSE(Child<QLabel>(dialog, "imgScreenshot")->pixmap().isNull());
        EXPECT_TRUE(Child<QCheckBox>(dialog, "chkLog")->isChecked());
        EXPECT_NE(Child<QPlainTextEdit>(dialog, "memLog")->toPlainText().indexOf("DataReader.Open"), -1);
        EXPECT_FALSE(Child<QLabel>(dialog, "lblSaveTo")->isVisible());
        auto* ok = Child<QPushButton>(dialog, "OKBtn");
        EXPECT_EQ(ok->text(), "Send Report");
        WhenModal(
            [&](QWidget* browser) {
                browserSeen = true;
                EXPECT_EQ(browser->windowTitle(), "Web Browser");
                browserMaximized = browser->isMaximized();
                browserText = Child<QTextBrowser>(browser, "WebBrowser")->toPlainText().toStdString();
                browser->close();
            },
            dialog, kPatience);
        ok->click();
    });
    TExceptionReportDlg::ShowReport(message);
    EXPECT_TRUE(reportSeen);
    EXPECT_TRUE(browserSeen);
    EXPECT_TRUE(browserMaximized);  // advice was found
    EXPECT_EQ(browserText, "Known problem: install the engine.");

    ASSERT_EQ(server.Requests().size(), 1u);
    const TTestRequest request = server.Requests()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Target, "/report_exception.php");
    const std::vector<TFormBodyPart> parts = ParseFormBody(request);
    EXPECT_EQ(PartNames(parts),
              (std::vector<std::string>{"app_name", "os_version", "app_version", "access_version", "excel_version",
                                        "info", "msg", "keyword", "screenshot", "log"}));
    ASSERT_EQ(parts.size(), 10u);
    EXPECT_EQ(Part(parts, "app_name")->Data, "Quillmoor");
    EXPECT_EQ(Part(parts, "os_version")->Data, GetOSVersionText());
    EXPECT_EQ(Part(parts, "app_version")->Data, GetAppVersionText());
    EXPECT_EQ(Part(parts, "access_version")->Data, GetAccessVersion() + " (" + GetAccessArch() + ")");
    EXPECT_EQ(Part(parts, "excel_version")->Data, GetExcelVersion() + " (" + GetExcelArch() + ")");
    EXPECT_FALSE(GetExcelVersion().empty());
    EXPECT_EQ(Part(parts, "msg")->Data, message);
    // Text parts go as UTF-8 text, unencoded.
    EXPECT_NE(Part(parts, "msg")->Headers.find("text/plain; charset=UTF-8"), std::string::npos);
    EXPECT_EQ(Part(parts, "keyword")->Data, "office_engine");
    EXPECT_EQ(Part(parts, "info")->Data.rfind("Exception: " + message + "\r\n\r\nSystem Info: ", 0), 0u);
    EXPECT_NE(Part(parts, "log")->Data.find("[debug]\tTGridDataConverter.Init DataReader.Open"), std::string::npos);
    const TFormBodyPart* shot = Part(parts, "screenshot");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->FileName, "screenshot.jpg");
    EXPECT_EQ(shot->ContentType, "mime/jpeg");
    const TDecodedJpeg jpeg = DecodeJpeg(shot->Data);
    ASSERT_TRUE(jpeg.Ok) << jpeg.Error;
    EXPECT_EQ(jpeg.Width, size.width());
    EXPECT_EQ(jpeg.Height, size.height());
    EXPECT_EQ(size, target.size());
    // The window's blue, give or take the compression.
    const size_t middle = (size_t(jpeg.Height / 2) * size_t(jpeg.Width) + size_t(jpeg.Width / 2)) * 3;
    EXPECT_NEAR(int(jpeg.Pixels[middle]), 0x30, 12);
    EXPECT_NEAR(int(jpeg.Pixels[middle + 2]), 0xc0, 12);
    EXPECT_EQ(TDebugHelper::GetLogText().find("DataReader.Open"), std::string::npos);  // sent, so emptied
}

TEST(ReportWindow, UncheckedBoxesLeaveOutTheLogAndTheScreenshot) {
    TDialogsScope scope;
    TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(200, "  \n"); });
    ASSERT_GT(server.Port(), 0);
    TConfigScope config("[Web]\nReportUrl=" + server.Url() + "\n");
    QWidget target;
    target.resize(200, 100);
    target.show();
    target.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    TDebugHelper::Clear();
    TLog::GlobalLogger().Debug("kept in the debug log");

    const std::string message = "Access violation at address 00401A2B in module 'quillmoor'";
    std::vector<std::string> later;
    WhenModal([&](QWidget* dialog) {
        EXPECT_EQ(Child<QLabel>(dialog, "lblMessage")->text().toStdString(), "Memory Error");
        EXPECT_EQ(Child<QLabel>(dialog, "lblMessage")->toolTip().toStdString(), message);
        auto* notify = Child<QLabel>(dialog, "lblNotify");
        EXPECT_EQ(notify->text().toStdString(), "Report error and search the solution");
        Child<QCheckBox>(dialog, "chkLog")->click();
        Child<QCheckBox>(dialog, "chkScreenshot")->click();
        EXPECT_FALSE(Child<QPlainTextEdit>(dialog, "memLog")->isVisible());
        EXPECT_FALSE(Child<QLabel>(dialog, "imgScreenshot")->isVisible());
        WhenModal([&](QWidget* other) {
            later.push_back(other->objectName().toStdString());
            other->close();
        }, dialog);
        QTest::mouseClick(notify, Qt::LeftButton);  // the link sends too
    });
    TExceptionReportDlg::ShowReport(message);
    QTest::qWait(200);
    EXPECT_TRUE(later.empty()) << later.front();  // a blank reply opens no browser window
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::vector<TFormBodyPart> parts = ParseFormBody(server.Requests()[0]);
    EXPECT_EQ(PartNames(parts), (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg"}));
    EXPECT_EQ(Part(parts, "msg")->Data, message);  // the whole message, not the caption
    EXPECT_EQ(Part(parts, "info")->Data.rfind("Exception: " + message, 0), 0u);
    EXPECT_NE(TDebugHelper::GetLogText().find("kept in the debug log"), std::string::npos);
    EXPECT_TRUE(scope.Dialogs.Messages.empty());
    EXPECT_TRUE(scope.Dialogs.Errors.empty());
}

TEST(ReportWindow, AReportThatCannotBeSentIsSavedAndTheWindowSaysWhere) {
    const struct { const char* name; bool withAddress; } cases[] = {{"no address", false}, {"a failing site", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDialogsScope scope;
        TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(500, "down"); });
        ASSERT_GT(server.Port(), 0);
        TConfigScope config(c.withAddress ? "[Web]\nReportUrl=" + server.Url() + "\n" : "[Web]\n");
        const std::string folder = TExceptionReport::ReportsFolder();
        WhenModal([&](QWidget* dialog) {
            auto* ok = Child<QPushButton>(dialog, "OKBtn");
            auto* saveTo = Child<QLabel>(dialog, "lblSaveTo");
            if (c.withAddress) {
                EXPECT_EQ(ok->text(), "Send Report");
                EXPECT_FALSE(saveTo->isVisible());
            } else {
                EXPECT_EQ(ok->text(), "Save Report");
                EXPECT_TRUE(saveTo->isVisible());
                EXPECT_NE(saveTo->text().toStdString().find(folder), std::string::npos) << saveTo->text().toStdString();
                EXPECT_FALSE(Child<QLabel>(dialog, "lblNotify")->isVisible());
            }
            ok->click();
        });
        TExceptionReportDlg::ShowReport("Table \"orders\" is in use");
        ASSERT_EQ(scope.Dialogs.Messages.size(), 1u);
        const std::string said = scope.Dialogs.Messages[0];
        if (c.withAddress) {
            EXPECT_EQ(said.rfind("The report could not be sent: The report site answered with status 500.\n", 0), 0u)
                << said;
        }
        const size_t at = said.find("The report was saved in \"" + folder + "report-");
        ASSERT_NE(at, std::string::npos) << said;
        const std::string saved = said.substr(at + 25, said.size() - at - 25 - 2);
        EXPECT_EQ(ReadFileBytes(saved + "message.txt"), "Table \"orders\" is in use\n");
        EXPECT_TRUE(FileExists(saved + "facts.txt"));
    }
}

TEST(ReportWindow, ARunThatLoggedErrorsOpensTheReport) {
    TDialogsScope scope;
    TConfigScope config("[Web]\n");
    TExceptionStat::Start();
    TLog::GlobalLogger().Error("Write Data Error, at: 3");
    std::string shown;
    WhenModal([&](QWidget* dialog) {
        shown = Child<QLabel>(dialog, "lblMessage")->text().toStdString();
        // A report asked for while one is open is a plain error box.
        AppUI().ShowExceptionReport("a second failure");
        Child<QPushButton>(dialog, "CancelBtn")->click();
    });
    TExceptionStat::ReportIfError("Convert Has Exception.");
    TExceptionStat::Finish();
    EXPECT_EQ(shown, "Convert Has Exception.");
    EXPECT_EQ(scope.Dialogs.Errors, std::vector<std::string>{"Error Message: a second failure"});
    EXPECT_TRUE(scope.Dialogs.Messages.empty());  // closed without saving
}

TEST(ReportWindow, TheReplyPageIsShownAsHtml) {
    const struct { const char* reply; const char* document; } cases[] = {
        {"  <HTML><p>x</p></HTML>\n", "<html><HTML><p>x</p></HTML>"},  // the test is case-sensitive
        {"<html><p>x</p></html>", "<html><p>x</p></html>"},
        {"\r\n plain words ", "<html>plain words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(HtmlDocumentText(c.reply), c.document);
    }
    TDialogsScope scope;
    TWebBrowserForm form;
    form.LoadHtml("<p>See <a href=\"https://example.org/fix\">the fix</a>.</p>");
    EXPECT_EQ(form.WebBrowser->toPlainText(), "See the fix.");
    emit form.WebBrowser->anchorClicked(QUrl("https://example.org/fix"));
    EXPECT_EQ(scope.Dialogs.Opened, std::vector<std::string>{"https://example.org/fix"});
    form.LoadHtml("<p>second</p>");
    EXPECT_EQ(form.WebBrowser->toPlainText(), "second");
}
