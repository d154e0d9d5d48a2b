#include <gtest/gtest.h>

#include <functional>

#include "../platform/TestTempDir.h"
#include "UAppHooks.h"
#include "UAppUI.h"
#include "UDBConvertApp.h"
#include "UDebugHelper.h"
#include "UExceptionStat.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UProcess.h"
#include "URttiUtil.h"
#include "UTextFile.h"

namespace {

// Records what the application asks of the user interface.
struct TFakeUI : IAppUI {
    std::vector<std::string> calls;
    void NotifyUpdate() override { calls.push_back("NotifyUpdate"); }
    void ShowExceptionReport(const std::string& m) override {
        calls.push_back("Report:" + m);
        errorLoggedBeforeReport = TExceptionStat::HasError();
    }
    bool errorLoggedBeforeReport = false;
};

int gFactoriesAlive = 0;

struct TFakeDBObjectFactory : IDBObjectFactory {
    explicit TFakeDBObjectFactory(std::string kind) : kind(std::move(kind)) { ++gFactoriesAlive; }
    ~TFakeDBObjectFactory() override { --gFactoriesAlive; }
    std::string GetDBType() const override { return kind; }
    bool IsConnected() const override { return connected; }
    std::string GetServerVersion() const override { return "7.1"; }
    TDBLogonOption* GetLogonOption() const override { return reinterpret_cast<TDBLogonOption*>(const_cast<int*>(&tag)); }
    std::string kind;
    bool connected = true;
    int tag = 0;
};

struct TFakeConvertFactory : IDBConvertObjectFactory {
    void SetConnectionOf(IDBObjectFactory& f) override { boundTo = &f; }
    IDBObjectFactory* boundTo = nullptr;
};

struct TFakeProcessor : ICmdLineProcessor {
    explicit TFakeProcessor(std::function<TRunOutcome()> run) : run(std::move(run)) {}
    void SetObjects(const TCmdLineObjects& o) override { objects = o; }
    TRunOutcome Execute() override { return run(); }
    std::function<TRunOutcome()> run;
    TCmdLineObjects objects;
};

}  // namespace

// The product's chain with a workbook source: no source database, "Dbf" as destination.
class TTestApp : public TDBConvertApp {
public:
    std::unique_ptr<TObject> CreateSessionObjectFactory() override { return std::make_unique<TObject>(); }
    void RunGUI() override {
        if (onRunGUI) onRunGUI();
    }
    void InitSourceDBType() override {}
    std::string ProductKey() const override { return "ExcelToDbf"; }
    static inline std::function<void()> onRunGUI;
};

// A chain that keeps both kinds of its product key.
class TTwoDBApp : public TDBConvertApp {
public:
    std::unique_ptr<TObject> CreateSessionObjectFactory() override { return nullptr; }
    void RunGUI() override {}
    std::string ProductKey() const override { return "PGToMy"; }
};

// A conversion application without databases.
class TPlainConvertApp : public TConvertApp {
public:
    void CreateObjects() override {}
    void FreeObjects() override {}
    std::unique_ptr<TObject> CreateSessionObjectFactory() override { return nullptr; }
    TDBLogonOption* GetSourceLogon() const override { return nullptr; }
    TDBLogonOption* GetTargetLogon() const override { return nullptr; }
    void RunGUI() override {}
};

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        savedHooks_ = AppHooks();
        AppHooks() = TAppHooks();
        SetAppUI(&ui_);
        TLog::InitializeClass();
        TDebugHelper::InitializeClass();
        TDebugHelper::Clear();
        SetProgramFilePath("/opt/quillmoor/quillmoor");
        SetProgramArguments({"quillmoor"});
        TTestApp::onRunGUI = nullptr;
    }
    void TearDown() override {
        TConvertApp::FreeInstance();
        SetAppUI(nullptr);
        AppHooks() = savedHooks_;
        SetProgramFilePath("");
        SetProgramArguments({});
    }
    void InstallDBHooks() {
        AppHooks().NewDBObjectFactory = [](const std::string& kind) {
            return std::make_unique<TFakeDBObjectFactory>(kind);
        };
        AppHooks().NewDBConvertObjectFactory = [] { return std::make_unique<TFakeConvertFactory>(); };
    }

    TTestUserHome home_;
    TFakeUI ui_;
    TAppHooks savedHooks_;
};

TEST_F(AppTest, OneApplicationObjectAtATime) {
    EXPECT_THROW(TApp::GetInstance(), Exception);
    try {
        TConvertApp::CurrentApp();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TConvertApp not create.");
    }
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    EXPECT_EQ(TApp::GetInstance(), app);
    EXPECT_EQ(TDBConvertApp::CurrentApp(), app);
    EXPECT_EQ(app->AppName(), "quillmoor");
    EXPECT_THROW(TConvertApp::CreateInstance<TTestApp>(), EAbort);  // silently refused
    EXPECT_EQ(TApp::GetInstance(), app);
    EXPECT_FALSE(IsGUIMode());
    EXPECT_NE(GlobalSessionObjectFactory(), nullptr);
    EXPECT_FALSE(StandardDateTimeFormat());
    TConvertApp::FreeInstance();
    EXPECT_EQ(TApp::Instance(), nullptr);
    EXPECT_EQ(GlobalSessionObjectFactory(), nullptr);
    try {
        TDBConvertApp::CurrentApp();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TDBConvertApp not create.");
    }
}

TEST_F(AppTest, TheSingletonSeenAsAClassItIsNot) {
    TPlainConvertApp* app = TConvertApp::CreateInstance<TPlainConvertApp>();
    EXPECT_EQ(TConvertApp::CurrentApp(), app);
    EXPECT_THROW(TDBConvertApp::CurrentApp(), EInvalidCast);
}

TEST_F(AppTest, ApplicationNameDropsOnlyAFinalLowerCaseExe) {
    const struct { const char* file; const char* name; } cases[] = {
        {"/usr/bin/quillmoor", "quillmoor"},
        {"C/Quillmoor.exe", "Quillmoor"},
        {"/x/Q.EXE", "Q.EXE"},  // exact case
        {"/x/a.exe.tool", "a.exe.tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(AppNameFromFile(c.file), c.name);
    }
}

TEST_F(AppTest, WithoutHooksThePartsAreAbsentAndConstructionSucceeds) {
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    EXPECT_EQ(app->DestDBType(), "Dbf");
    EXPECT_EQ(app->SourceDBType(), "");
    EXPECT_EQ(app->DestDBObjectFactory(), nullptr);
    EXPECT_EQ(app->SessionManager(), nullptr);
    EXPECT_EQ(app->LogonBatchFileCreator(), nullptr);
    EXPECT_EQ(app->GetTargetLogon(), nullptr);
}

TEST_F(AppTest, DatabaseObjectsPerSideAndTheirTexts) {
    InstallDBHooks();
    TDBLogonOption* seenSource = reinterpret_cast<TDBLogonOption*>(1);
    TDBLogonOption* seenTarget = nullptr;
    TObject* seenCreator = nullptr;
    AppHooks().NewLogonBatchFileCreator = [&](TDBLogonOption* s, TDBLogonOption* t) {
        seenSource = s;
        seenTarget = t;
        return std::make_unique<TObject>();
    };
    AppHooks().NewSessionManager = [&](TObject* creator) {
        seenCreator = creator;
        return std::make_unique<TObject>();
    };
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    EXPECT_EQ(app->SourceDBObjectFactory(), nullptr);
    ASSERT_NE(app->DestDBObjectFactory(), nullptr);
    EXPECT_EQ(app->DestDBObjectFactory()->GetDBType(), "Dbf");
    EXPECT_EQ(GlobalDestDBObjectFactory(), app->DestDBObjectFactory());
    auto* sourceConvert = static_cast<TFakeConvertFactory*>(app->SourceDBConvertObjectFactory());
    auto* destConvert = static_cast<TFakeConvertFactory*>(app->DestDBConvertObjectFactory());
    ASSERT_NE(sourceConvert, nullptr);
    EXPECT_EQ(sourceConvert->boundTo, nullptr);  // exists, bound to nothing
    EXPECT_EQ(destConvert->boundTo, app->DestDBObjectFactory());
    EXPECT_EQ(seenSource, nullptr);
    EXPECT_EQ(seenTarget, app->GetTargetLogon());
    EXPECT_NE(seenTarget, nullptr);
    EXPECT_EQ(seenCreator, app->LogonBatchFileCreator());
    EXPECT_NE(app->SessionManager(), nullptr);

    const std::string info = app->GetSystemInfo();
    EXPECT_NE(info.find("\r\nSystem Language: "), std::string::npos);
    EXPECT_NE(info.find("\r\nSystem Decimal Separator: "), std::string::npos);
    EXPECT_EQ(info.find("Source DB Version: "), std::string::npos);
    EXPECT_NE(info.find("\r\nDest DB Version: 7.1"), std::string::npos);
    EXPECT_EQ(app->GetDestDBInfo(), "DB Type: Dbf\r\nVersion: 7.1");
    EXPECT_EQ(app->GetSourceDBInfo(), "");
    static_cast<TFakeDBObjectFactory*>(app->DestDBObjectFactory())->connected = false;
    EXPECT_EQ(app->GetDestDBInfo(), "");
    EXPECT_EQ(gFactoriesAlive, 1);
    TConvertApp::FreeInstance();
    EXPECT_EQ(gFactoriesAlive, 0);
    EXPECT_EQ(GlobalDestDBObjectFactory(), nullptr);
}

TEST_F(AppTest, ProductKeyWordsBecomeDatabaseKinds) {
    InstallDBHooks();
    TTwoDBApp* app = TConvertApp::CreateInstance<TTwoDBApp>();
    EXPECT_EQ(app->SourceDBType(), "Postgres");
    EXPECT_EQ(app->DestDBType(), "Mysql");
    EXPECT_NE(app->GetSystemInfo().find("Source DB Version: 7.1"), std::string::npos);
}

TEST_F(AppTest, AFailingPartIsReportedAndTheObjectIsFreed) {
    InstallDBHooks();
    AppHooks().NewSessionManager = [](TObject*) -> std::unique_ptr<TObject> { throw Exception("no session manager"); };
    EXPECT_THROW(TConvertApp::CreateInstance<TTestApp>(), EAbort);
    EXPECT_EQ(TApp::Instance(), nullptr);
    EXPECT_EQ(gFactoriesAlive, 0);
    ASSERT_FALSE(ui_.calls.empty());
    EXPECT_EQ(ui_.calls.back(), "Report:no session manager");
}

TEST_F(AppTest, ArgumentsTakeTheCommandLineRoad) {
    SetProgramArguments({"quillmoor", "a=1"});
    TTestApp::onRunGUI = [] { ADD_FAILURE() << "window road taken"; };
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    EXPECT_EQ(app->Run(), 0);  // the processor stand-in runs nothing and succeeds
    EXPECT_EQ(TApp::Instance(), nullptr);  // freed by Run
    EXPECT_TRUE(ui_.calls.empty());        // no update check, no error log
    EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tStart quillmoor"), std::string::npos);
    EXPECT_FALSE(FileExists(home_.Dir().File("config/Quillmoor/exception.log")));
    EXPECT_EQ(ProgressStepCap(), 1000);
}

TEST_F(AppTest, TheProcessorsOutcomeIsTheExitCode) {
    SetProgramArguments({"quillmoor", "session=x.xlf"});
    InstallDBHooks();
    TFakeProcessor* made = nullptr;
    AppHooks().NewCmdLineProcessor = [&made] {
        auto p = std::make_unique<TFakeProcessor>([] { return roPartly; });
        made = p.get();
        return p;
    };
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    IDBObjectFactory* dest = app->DestDBObjectFactory();
    TObject* sessions = app->SessionObjectFactory();
    AppHooks().NewCmdLineProcessor = [&made, dest, sessions] {
        auto p = std::make_unique<TFakeProcessor>([] { return roPartly; });
        p->run = [raw = p.get(), dest, sessions] {
            EXPECT_EQ(raw->objects.DestDBObjectFactory, dest);
            EXPECT_EQ(raw->objects.SourceDBObjectFactory, nullptr);
            EXPECT_EQ(raw->objects.SessionObjectFactory, sessions);
            return roPartly;
        };
        made = p.get();
        return p;
    };
    EXPECT_EQ(app->Run(), 2);
    EXPECT_NE(made, nullptr);
}

TEST_F(AppTest, AnEscapingExceptionIsLoggedAndFailsTheRun) {
    SetProgramArguments({"quillmoor", "session=x.xlf"});
    AppHooks().NewCmdLineProcessor = [] {
        return std::make_unique<TFakeProcessor>([]() -> TRunOutcome { throw Exception("session exploded"); });
    };
    TMemoryLogAppender runLog;
    TLog::GetLogger("cmdline").AddAppender(&runLog);
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->Run(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("session exploded"), std::string::npos);
    EXPECT_NE(runLog.GetText().find("[error]\tsession exploded"), std::string::npos);
    EXPECT_NE(TDebugHelper::GetLogText().find("[error]\tsession exploded"), std::string::npos);
}

TEST_F(AppTest, WithoutArgumentsTheWindowRoadRunsWithTheExceptionLog) {
    const std::string exceptionLog = home_.Dir().File("config/Quillmoor/exception.log");
    bool ran = false;
    TTestApp::onRunGUI = [&] {
        ran = true;
        EXPECT_TRUE(IsGUIMode());
        TLog::GlobalLogger().Info("an info line");
        EXPECT_FALSE(TExceptionStat::HasError());
        TLog::GlobalLogger().Error("an error line");
        EXPECT_TRUE(TExceptionStat::HasError());  // the error memory log is on in the window
        ASSERT_TRUE(ApplicationExceptionHandler());
        ApplicationExceptionHandler()(nullptr, Exception("reached the loop"));
        EXPECT_TRUE(ui_.errorLoggedBeforeReport);
        EXPECT_FALSE(TExceptionStat::HasError());  // cleared after the report
    };
    TTestApp* app = TConvertApp::CreateInstance<TTestApp>();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(ran);
    const std::string log = ReadFileBytes(exceptionLog);
    EXPECT_EQ(log.find("an info line"), std::string::npos);
    EXPECT_NE(log.find("] [error]\tan error line\r\n"), std::string::npos);
    EXPECT_NE(log.find("] [error]\treached the loop\r\n"), std::string::npos);
    const std::vector<std::string> expected = {"NotifyUpdate", "Report:reached the loop"};
    EXPECT_EQ(ui_.calls, expected);
    TLog::GlobalLogger().Error("after the window");
    EXPECT_FALSE(TExceptionStat::HasError());  // the error memory log went with the window
    // Detached afterwards: later errors do not reach the file.
    TLog::GlobalLogger().Error("after the run");
    EXPECT_EQ(ReadFileBytes(exceptionLog).find("after the run"), std::string::npos);
}
