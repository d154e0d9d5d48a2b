// The DBF logon dialog through its real window: a connection attempt, the form's checks,
// the recent databases and the format shown for the destination.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "UDBFDBLogonOption.h"
#include "UDBFLogonForm.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UFileEdit.h"
#include "UGuard.h"
#include "UiTestSupport.h"

namespace {

// A logon of its own, as the destination's database objects have one.
struct TLogonFixture {
    TDBObjectFactory factory{"DBF"};
    TDBLogon& Logon() { return factory.GetDBLogon(); }
    TDBFDBLogonOption& Option() { return static_cast<TDBFDBLogonOption&>(Logon().GetLogonOption()); }
};

void TypeFolder(QWidget* dialog, const std::string& folder) {
    Child<TFileEdit>(dialog, "edtDbfPath")->Edit()->setText(QString::fromStdString(folder));
}

QString Status(QWidget* dialog) { return Child<QLabel>(dialog, "lblConnect")->text(); }

// Keeps a history entry whose format is `format` as the last server.
void RememberFolder(TDBFDBLogonOption& option, const std::string& folder, const std::string& format) {
    option.Database = folder;
    option.DBFFormat = format;
    option.UseUnicode = "True";
    option.SaveToRegistry(folder);
    option.SetLastServer(folder, "");
}

}  // namespace

TEST(DBFLogonForm, ALogonThroughTheFormConnectsClosesAndRemembersTheFolder) {
    TDialogsScope scope;
    TLogonFixture f;
    const std::string folder = MakeDbfFolder(TestRunFolder());
    QString shownStatus, caption;
    WhenModal([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        TypeFolder(dialog, folder);
        Child<QComboBox>(dialog, "cbbDBFFormat")->setCurrentText("FoxPro2");
        Child<QPushButton>(dialog, "btnConnect")->click();
        shownStatus = Status(dialog);
    });
    EXPECT_TRUE(f.Logon().LogonByDialog(true));
    EXPECT_EQ(caption, "Logon - Quillmoor");
    EXPECT_EQ(shownStatus, "Connected.");
    EXPECT_EQ(f.Option().Database, folder);
    EXPECT_EQ(f.Option().DBFFormat, "dfFoxPro2");
    EXPECT_EQ(f.Option().UseUnicode, "True");
    EXPECT_EQ(f.Option().GetLastServer(""), folder);
    EXPECT_TRUE(scope.Dialogs.Messages.empty());
    f.Logon().Logoff();
}

TEST(DBFLogonForm, AFolderThatIsMissingOrEmptyIsRefusedWithItsMessage) {
    TDialogsScope scope;
    TLogonFixture f;
    const std::string missing = TestRunFolder() + "/no-such-folder";
    WhenModal([&](QWidget* dialog) {
        TypeFolder(dialog, "");
        Child<QPushButton>(dialog, "btnConnect")->click();
        TypeFolder(dialog, missing);
        Child<QPushButton>(dialog, "btnConnect")->click();
        dialog->close();
    });
    EXPECT_FALSE(f.Logon().LogonByDialog(true));
    EXPECT_EQ(scope.Dialogs.Messages,
              (std::vector<std::string>{"Please input DBF path.", "Path " + missing + " not exists."}));
}

TEST(DBFLogonForm, TheDestinationOpensWithVisualFoxProWhateverTheHistoryHolds) {
    TDialogsScope scope;
    TLogonFixture f;
    const std::string folder = MakeDbfFolder(TestRunFolder());
    RememberFolder(f.Option(), folder, "dfdBaseIII");
    QString format, shownFolder, recent;
    WhenModal([&](QWidget* dialog) {
        format = Child<QComboBox>(dialog, "cbbDBFFormat")->currentText();
        shownFolder = Child<TFileEdit>(dialog, "edtDbfPath")->Edit()->text();
        recent = Child<QComboBox>(dialog, "cbbRecentDatabases")->currentText();
        dialog->close();
    });
    f.Logon().LogonByDialog(true);
    EXPECT_EQ(format, "VisualFoxPro");
    EXPECT_EQ(shownFolder.toStdString(), folder);
    EXPECT_EQ(recent.toStdString(), folder);
}

TEST(DBFLogonForm, TheTestModeSaysSuccessfulAndStaysOpen) {
    TDialogsScope scope;
    TLogonFixture f;
    const std::string folder = MakeDbfFolder(TestRunFolder());
    TDBLogonForm& form = f.Logon().LogonForm();
    form.SetConnection(&f.Logon().Connection(), false);
    form.SetFormUseMode(fumConfig);
    QString button, status;
    bool stillOpen = false;
    WhenModal([&](QWidget* dialog) {
        button = Child<QPushButton>(dialog, "btnConnect")->text();
        TypeFolder(dialog, folder);
        Child<QPushButton>(dialog, "btnConnect")->click();
        status = Status(dialog);
        stillOpen = dialog->isVisible();
        dialog->close();
    });
    form.Window().ShowModal();
    EXPECT_EQ(button, "Test Connection");
    EXPECT_EQ(status, "Successful!");
    EXPECT_TRUE(stillOpen);
    f.Logon().Logoff();
}

TEST(DBFLogonForm, AFailedConnectSaysCannotConnectAndReportsTheError) {
    TDialogsScope scope;
    TLogonFixture f;
    std::vector<std::string> reported;
    SetGuardHandler([&](const std::exception& e) { reported.push_back(e.what()); });
    const std::string folder = MakeDbfFolder(TestRunFolder());
    QString status;
    WhenModal([&](QWidget* dialog) {
        TypeFolder(dialog, folder);
        // The tunnel has no server to go to: the attempt fails.
        f.Option().UseSSH = true;
        Child<QPushButton>(dialog, "btnConnect")->click();
        status = Status(dialog);
        dialog->close();
    });
    f.Option().UseSSH = false;
    EXPECT_FALSE(f.Logon().LogonByDialog(true));
    SetGuardHandler({});
    f.Option().UseSSH = false;
    EXPECT_EQ(status, "Cannot Connect.");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "No SSH server is set for the tunnel.");
}
