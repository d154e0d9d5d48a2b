// The windows of session saving: "Save Session" and "Create Batch File", with the crontab
// line of a scheduled batch file and the made file opened through the desktop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "UDBFDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UFileEdit.h"
#include "UFileUtils.h"
#include "ULogonBatchFileCreator.h"
#include "USessionSaveDlg.h"
#include "UTextFile.h"
#include "UiTestSupport.h"

TEST(SessionSaveWindow, ABareNameIsCompletedIntoTheDocumentsFolderAndSaved) {
    TDialogsScope scope;
    TSessionSaveDlg dlg;
    dlg.FileNameEdit = "my session";
    dlg.DefaultExt = "xlf";
    dlg.Filter = "1 To 1 Excel Load Session (*.xlf)|*.xlf";
    dlg.Description = "Save Session (a book  to a table)";
    QString description, shown;
    WhenModal([&](QWidget* window) {
        description = Child<QLabel>(window, "lblSessionDesc")->text();
        Child<QPushButton>(window, "btnSave")->click();
        shown = Child<TFileEdit>(window, "edtSessionFile")->Edit()->text();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(description, "Save Session (a book  to a table)");
    EXPECT_TRUE(dlg.FileNameEdit.size() > 20);
    EXPECT_EQ(dlg.FileNameEdit.substr(dlg.FileNameEdit.size() - 24), "Quillmoor/my_session.xlf");
    EXPECT_EQ(shown.toStdString(), dlg.FileNameEdit);
    EXPECT_FALSE(dlg.MakeBatch());

    // An empty name keeps the window open with its message; closing it cancels.
    TSessionSaveDlg empty;
    WhenModal([&](QWidget* window) {
        Child<QPushButton>(window, "btnBatch")->click();
        EXPECT_TRUE(window->isVisible());
        window->close();
    });
    EXPECT_FALSE(empty.Execute());
    EXPECT_EQ(scope.Dialogs.Messages, std::vector<std::string>{"Please choose/enter Sessoin file."});
}

TEST(BatchFileWindow, ScheduleShowsAndCopiesTheCrontabLineAndOkOpensTheFile) {
    TDialogsScope scope;
    const std::string folder = TestRunFolder() + "/batch";
    ForceDirectories(folder);
    const std::string session = folder + "/run.xlf";
    WriteFileBytes(session, "[Load]\r\nConvertType=ExcelToTable\r\n");
    auto* target = static_cast<TDBFDBLogonOption*>(DestDBFactory()->GetLogonOption());
    target->Database = folder;  // the logon the batch file carries must be usable
    TLogonBatchFileCreator creator(nullptr, target);
    std::string line;
    QString destType;
    WhenModal([&](QWidget* window) {
        EXPECT_EQ(Child<TFileEdit>(window, "edtLogFile")->Edit()->text().toStdString(), folder + "/run.log");
        destType = Child<QLabel>(window, "lblDestDBType")->text();
        WhenModal(
            [&](QWidget* cron) {
                line = Child<QPlainTextEdit>(cron, "memCrontabLine")->toPlainText().toStdString();
                Child<QPushButton>(cron, "btnCopy")->click();
                cron->close();
            },
            window);
        Child<QPushButton>(window, "btnScheduleTask")->click();
    });
    EXPECT_TRUE(creator.ExecuteForSession(session));
    EXPECT_EQ(destType, "DBF (Target DB)");
    EXPECT_NE(line.find("run.sh"), std::string::npos) << line;
    EXPECT_EQ(scope.Dialogs.Clipboard, std::vector<std::string>{line});
    EXPECT_TRUE(FileExists(folder + "/run.sh"));

    WhenModal([&](QWidget* window) { Child<QPushButton>(window, "btnOK")->click(); });
    EXPECT_TRUE(creator.ExecuteForSession(session));
    EXPECT_EQ(scope.Dialogs.Opened, std::vector<std::string>{folder + "/run.sh"});
    EXPECT_EQ(scope.Dialogs.Messages, std::vector<std::string>{"File " + folder + "/run.sh Created."});
}
