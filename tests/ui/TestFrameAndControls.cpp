// The frame of the window: the guard around handlers and the adapters that let the pages'
// controllers find and drive Qt controls by name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "UConvertUIPackages.h"
#include "UException.h"
#include "UGuard.h"
#include "UQtForm.h"
#include "UWizardDlg.h"
#include "UiTestSupport.h"

namespace {

// A window with one control of each kind.
struct TControls {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QComboBox* combo = new QComboBox(&window);
    QCheckBox* check = new QCheckBox("Header", &window);
    QSpinBox* spin = new QSpinBox(&window);
    QPushButton* button = new QPushButton("Go", &window);
    QLabel* label = new QLabel(&window);
    TQtForm form{&window, "frmControls"};
    TControls() {
        edit->setObjectName("edtName");
        combo->setObjectName("cbbSheet");
        combo->addItems({"A", "B"});
        check->setObjectName("chkHeader");
        spin->setObjectName("edtSkipRows");
        button->setObjectName("btnGo");
        label->setObjectName("lblRows");
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, combo, check, spin, button, label}) layout->addWidget(w);
    }
};

}  // namespace

TEST(Guard, AnExceptionInASlotReachesTheHandlerAndTheWindowCarriesOn) {
    std::vector<std::string> reported;
    SetGuardHandler([&](const std::exception& e) { reported.push_back(e.what()); });
    TControls c;
    int clicks = 0;
    c.form.FindControl("btnGo")->SetEvent("OnClick", [&](IControl*) {
        ++clicks;
        if (clicks == 1) throw Exception("first click fails");
    });
    c.window.show();
    QTest::mouseClick(c.button, Qt::LeftButton);
    QTest::mouseClick(c.button, Qt::LeftButton);
    SetGuardHandler({});
    EXPECT_EQ(clicks, 2);  // the second click was still handled
    EXPECT_EQ(reported, std::vector<std::string>{"first click fails"});
    EXPECT_TRUE(c.window.isVisible());
}

TEST(QtControls, KeepTheEventSemanticsThePagesRelyOn) {
    TControls c;
    std::vector<std::string> fired;
    auto record = [&](IControl* sender) { fired.push_back(sender->Name()); };
    c.form.FindControl("edtName")->SetEvent("OnChange", record);
    c.form.FindControl("cbbSheet")->SetEvent("OnChange", record);
    c.form.FindControl("chkHeader")->SetEvent("OnClick", record);
    c.form.FindControl("edtSkipRows")->SetEvent("OnChange", record);

    // Changes made by the program: the edit, check box and spin edit fire, the combo does not.
    dynamic_cast<ITextControl*>(c.form.FindControl("edtName"))->SetText("x");
    dynamic_cast<IComboBoxControl*>(c.form.FindControl("cbbSheet"))->SetItemIndex(1);
    dynamic_cast<ICheckBoxControl*>(c.form.FindControl("chkHeader"))->SetChecked(true);
    dynamic_cast<ISpinEditControl*>(c.form.FindControl("edtSkipRows"))->SetValue(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"edtName", "chkHeader", "edtSkipRows"}));

    // The user's choice in the combo fires.
    fired.clear();
    c.window.show();
    c.combo->setFocus();
    QTest::keyClick(c.combo, Qt::Key_Up);
    EXPECT_EQ(fired, std::vector<std::string>{"cbbSheet"});
    EXPECT_EQ(dynamic_cast<IComboBoxControl*>(c.form.FindControl("cbbSheet"))->Text(), "A");

    // Taking a handler away and giving it back, as a view does while it fills its page.
    IControl* edit = c.form.FindControl("edtName");
    TControlEvent saved = edit->Event("OnChange");
    edit->SetEvent("OnChange", {});
    dynamic_cast<ITextControl*>(edit)->SetText("quiet");
    edit->SetEvent("OnChange", saved);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(c.form.FindControl("nothing"), nullptr);
}

TEST(QtControls, ALabelShowsTheColoursOfTheStatusLine) {
    TControls c;
    auto* label = dynamic_cast<ILabelPageControl*>(c.form.FindControl("lblRows"));
    ASSERT_NE(label, nullptr);
    label->SetText("Connected.");
    label->SetFontColor(0x008000);
    EXPECT_NE(c.label->styleSheet().indexOf("#008000"), -1);
    label->SetFontColor(0x0000FF);  // blue-green-red order: red
    EXPECT_NE(c.label->styleSheet().indexOf("#ff0000"), -1);
    label->SetFontColor(clWindowText);
    EXPECT_TRUE(c.label->styleSheet().isEmpty());
    EXPECT_EQ(label->Text(), "Connected.");
}

TEST(WizardPages, TheAreaPackagesFindTheirControlsOnThePageForms) {
    auto summary = NewWizardPage("TPreviewSummaryDlg");
    TConvertRowsSelectUIPackage rows;
    rows.Bind(summary.get());
    EXPECT_NE(rows.edtSkipRows, nullptr);
    TConvertMiscUIPackage misc;
    misc.Bind(summary.get());
    EXPECT_NE(misc.edtLogFile, nullptr);
    TGridPreviewUIPackage preview;
    preview.Bind(summary.get());
    EXPECT_NE(preview.grdPreview, nullptr);
    // The summary without preview has no grid.
    auto simple = NewWizardPage("TSimpleSummaryDlg");
    TGridPreviewUIPackage none;
    try {
        none.Bind(simple.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find 'grdPreview' in 'SimpleSummaryDlg'");
    }
    // A run page without an item grid binds the second progress bar instead.
    auto runAll = NewWizardPage("TOutputAllDlg");
    TNItemConvertExecuteUIPackage execute;
    execute.Bind(runAll.get());
    EXPECT_FALSE(execute.UsesGrid());
    EXPECT_NE(execute.ProgressBatch().pbBatch, nullptr);
    EXPECT_NE(execute.Output().memOutput, nullptr);
    // The one-item run page has no second bar.
    auto run = NewWizardPage("TOutputDlg");
    TNItemConvertExecuteUIPackage batch;
    EXPECT_THROW(batch.Bind(run.get()), Exception);
}

TEST(WizardPages, StepsSelectTheirStepAndNameTheCaption) {
    auto page = NewWizardPage("TOpenExcelDlg");
    TStringList steps;
    for (const char* line : {"Url=Open Url", "Source=Config Source", "Target=Set Target", "Summary=Summary",
                             "Convert=Convert Data"})
        steps.Add(line);
    page->SetSteps(steps, 2);
    EXPECT_EQ(page->StepNames().size(), 5u);
    EXPECT_EQ(page->SelectedStep(), 2);
    EXPECT_EQ(page->Caption(), "Target");
    // The folder page has no Back button to hide.
    auto folder = NewWizardPage("TOpenFolderDlg");
    try {
        folder->HideBack();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find 'btnBack' in 'OpenFolderDlg'");
    }
}

TEST(WizardPages, TheRunPageStopsClosesOnlyWhenAllowedAndRefusesToCloseDuringARun) {
    TDialogsScope scope;
    auto made = NewWizardPage("TOutputDlg");
    auto* run = dynamic_cast<TConvertDlg*>(made.get());
    ASSERT_NE(run, nullptr);
    int stops = 0;
    bool allow = false;
    run->OnStop = [&](TWizardDlg*) { ++stops; };
    run->OnCloseQuery = [&](TWizardDlg*, bool& canClose) { canClose = allow; };
    run->Show();
    run->BeginConvert();
    EXPECT_TRUE(ConversionRunning());
    run->Window()->close();  // refused while the run lasts
    EXPECT_TRUE(run->IsShown());
    EXPECT_EQ(scope.Dialogs.Messages, std::vector<std::string>{kRunInProgressMessage});
    run->StopClick();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(run->Window()->findChild<QPushButton*>("btnClose")->isEnabled());
    EXPECT_NE(run->Window()->findChild<QPlainTextEdit*>("memOutput")->toPlainText().indexOf("Stopped"), -1);
    run->EndConvert();
    EXPECT_FALSE(ConversionRunning());
    run->CloseClick();  // the close query says no
    EXPECT_TRUE(run->IsShown());
    allow = true;
    run->CloseClick();
    EXPECT_FALSE(run->IsShown());
}
