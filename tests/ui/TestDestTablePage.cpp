// The destination table page as the program shows it: the table page form with its schema
// part, table part and field-map grid, filled through its widgets as a user would, over a
// folder of DBF tables; the session keys it saves are compared with a hand-written session.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UBatchFileCreator.h"
#include "UConvertSession.h"
#include "UConvertUIPackages.h"
#include "UExcelSourceOptions.h"
#include "ULogonOption.h"
#include "UProcess.h"
#include "USessionObjectFactory.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "USqlExecutor.h"
#include "UStrUtils.h"
#include "UDestTableView.h"
#include "UTableDestController.h"
#include "UTableDestOptions.h"
#include "UTableFieldMapController.h"
#include "UTextFile.h"
#include "UWizardDlg.h"
#include "TablePageWiring.h"
#include "UiTestSupport.h"

namespace {

class TSheetOptions : public TFileSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
    std::string GetSourceItemName() override { return "Sheet1"; }
};

// The page of one wizard run: its form, both control sets and both controllers, wired as
// the session's view configuration wires them (a table change reaches the field map). The
// options are the page's own, or a session's.
struct TTablePage {
    std::string folder;
    std::unique_ptr<TWizardDlg> page = NewWizardPage("TSetTableDlg");
    TSheetOptions sheet;
    TTableDestOptions ownOptions;
    TTableDestOptions& options;
    TTablePageWiring wiring;
    TTableDestController& dest = wiring.dest;
    TTableFieldMapController& fields = wiring.fields;

    TTablePage() : TTablePage("dfVisualFoxPro", "CREATE TABLE people (ID NUMERIC(5, 0), NAME CHAR(20), BORN DATE)") {
        sheet.ColumnNames = {"Id", "Name", "Born"};
        sheet.SampleRows = {{"1", "Ann", "2001-02-03"}, {"2", "Bob", "1999-12-31"}};
        Open(sheet, ownOptions);
    }
    TTablePage(const char* format, const std::string& createSql, TTableDestOptions* sessionOptions = nullptr)
        : folder(LogonToNewFolder(format, createSql)), options(sessionOptions ? *sessionOptions : ownOptions) {}

    void Open(TSourceOptions& source, TTableDestOptions& target) {
        wiring.Wire(*page, source, target);
    }
    ~TTablePage() { DestDBFactory()->GetDBLogon().Logoff(); }

    QWidget* Window() const { return page->Window(); }
    QTableWidget* Grid() const { return Child<QTableWidget>(Window(), "grdFields"); }
    // The user picks the item of that text in the box.
    void Pick(const char* box, const char* text) {
        auto* combo = Child<QComboBox>(Window(), box);
        const int index = combo->findText(text, Qt::MatchFixedString);  // letter case aside
        ASSERT_GE(index, 0) << box << ": " << text;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The user opens the editor of the row's destination field and picks the field.
    void PickField(int row, const char* field) {
        QTableWidget* grid = Grid();
        // The editor closed before is gone first, so that the one found is the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->setCurrentCell(row, 2);
        grid->editItem(grid->item(row, 2));
        auto* editor = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(editor, nullptr);
        const int index = editor->findText(field);
        ASSERT_GE(index, 0) << field;
        editor->setCurrentIndex(index);
        emit editor->activated(index);
        QApplication::processEvents();
    }
    std::string Saved() {
        dest.SaveSessionOptions();
        fields.SaveSessionOptions();
        const std::string file = folder + "/saved.xlf";
        std::filesystem::remove(file);
        options.SaveToFile(file, "Load");
        std::string text = ReadFileBytes(file);
        std::erase(text, '\r');
        return text;
    }
};

std::string Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string("(none)");
}

}  // namespace

TEST(DestTablePage, ATableChosenMapsTheColumnsByNameAndDetectsTheDate) {
    TDialogsScope scope;
    TTablePage p;
    EXPECT_FALSE(Child<QComboBox>(p.Window(), "cbbDestSchema")->isVisible()) << "DBF has no schemas";
    EXPECT_FALSE(Child<QComboBox>(p.Window(), "cbbUpdateKey")->isVisible());
    p.Pick("cbbDestTable", "people");
    QTableWidget* grid = p.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    const char* const expected[3][4] = {
        {"Id", "ID", "", "NULL"}, {"Name", "NAME", "", "NULL"}, {"Born", "BORN", "yyyy-mm-dd", "NULL"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid->item(row, 0)->checkState(), Qt::Checked);
        for (int column = 1; column < 5; ++column) EXPECT_EQ(Cell(grid, row, column), expected[row][column - 1]);
    }
    // Picked again in the editor, the date field finds its format anew.
    grid->item(2, 3)->setText("");
    p.PickField(2, "BORN");
    EXPECT_EQ(Cell(grid, 2, 3), "yyyy-mm-dd");
    // Unmapping a row through the editor's empty entry leaves the row without a field.
    p.PickField(1, "");
    EXPECT_EQ(Cell(grid, 1, 2), "");
    EXPECT_FALSE(p.fields.Validate());
    EXPECT_EQ(scope.Dialogs.Messages.back(), "please config field #2");
}

TEST(DestTablePage, FilledThroughItsWidgetsItSavesTheHandWrittenKeys) {
    TDialogsScope scope;
    TTablePage p;
    p.Pick("cbbDestTable", "people");
    // Unchecked before the rest of the page is set, the row stays unchecked.
    p.Grid()->item(1, 0)->setCheckState(Qt::Unchecked);
    p.Pick("cbbLoadType", "Update");
    EXPECT_TRUE(Child<QComboBox>(p.Window(), "cbbUpdateKey")->isVisible());
    EXPECT_FALSE(p.dest.Validate());
    EXPECT_EQ(scope.Dialogs.Messages.back(), "select update key");
    p.Pick("cbbUpdateKey", "ID");
    Child<QRadioButton>(p.Window(), "rbSqlFile")->click();
    EXPECT_TRUE(Child<QWidget>(p.Window(), "edtSqlFile")->isEnabled());
    EXPECT_TRUE(Child<QLabel>(p.Window(), "lblEncoding")->isEnabled());
    Child<QWidget>(p.Window(), "edtSqlFile")->findChild<QLineEdit*>()->setText("/home/user/people.sql");
    p.Pick("cbbEncoding", "UTF-8");
    EXPECT_TRUE(p.dest.Validate());
    EXPECT_TRUE(p.fields.Validate());
    EXPECT_EQ(p.Saved(),
              "[Load]\n"
              "DestSchema=\n"
              "DestTable=PEOPLE\n"
              "LoadType=2\n"
              "UpdateKey=ID\n"
              "SaveTo=SQL File\n"
              "SaveToSqlFile=/home/user/people.sql\n"
              "SqlToSqlEncoding=UTF-8\n"
              "DestFields=ID*integer**NULL|BORN*date*yyyy-mm-dd*NULL\n");
    EXPECT_EQ(p.sheet.SelectedColumnCount(), 2);
}

TEST(DestTablePage, ASavedSessionShowsAgainOnThePage) {
    TDialogsScope scope;
    TTablePage p;
    const std::string file = p.folder + "/hand.xlf";
    WriteFileBytes(file,
                   "[Load]\nDestTable=people\nLoadType=3\nUpdateKey=NAME\nSaveTo=Database Table\n"
                   "DestFields=ID*numeric(5,0)**NULL|NAME*char(20)**NULL\n");
    p.options.LoadFromFile(file, "Load");
    p.options.Refresh();
    p.sheet.SelectedNames = {"Id", "Name"};
    p.dest.LoadSessionOptions();
    p.fields.LoadSessionOptions();
    // The folder lists its tables in capitals; the session's name finds its table all the same.
    EXPECT_EQ(Child<QComboBox>(p.Window(), "cbbDestTable")->currentText().toStdString(), "PEOPLE");
    EXPECT_EQ(Child<QComboBox>(p.Window(), "cbbLoadType")->currentText().toStdString(), "Upsert");
    EXPECT_EQ(Child<QComboBox>(p.Window(), "cbbUpdateKey")->currentText().toStdString(), "NAME");
    EXPECT_FALSE(Child<QWidget>(p.Window(), "edtSqlFile")->isEnabled());
    QTableWidget* grid = p.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Cell(grid, 0, 2), "ID");
    EXPECT_EQ(Cell(grid, 1, 2), "NAME");
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(p.fields.Validate());
}

namespace {

const char* const kMixedColumns =
    "NAME CHAR(40), COUNT NUMERIC(11, 0), RATIO NUMERIC(14, 4), DOLLARS NUMERIC(12, 2), EUROS NUMERIC(12, 2), "
    "POUNDS NUMERIC(12, 2), KRONER NUMERIC(12, 2), SIGNED NUMERIC(12, 2), DAY DATE, DATED DATE, SHOWN DATE, "
    "PAID LOGICAL, STORY MEMO";

// The DBF file of the table, whatever the case of its name.
std::string TableFile(const std::string& folder, const std::string& table) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (SameText(entry.path().filename().string(), table + ".dbf")) return entry.path().string();
    return folder + "/" + table + ".dbf";
}

}  // namespace

// A session set up on the page alone (the workbook's columns mapped by name into a table of
// the folder) is saved with its logon, run by the program from the command line, and every
// value of the table compared with the workbook by independent readers.
TEST(DestTablePage, ASessionSetUpOnThePageRunsFromTheCommandLineIntoEachFormat) {
    TDialogsScope scope;
    const std::string book = std::string(QUILLMOOR_APP_TEST_DATA) + "/e2e_book.xlsx";
    for (const char* format : {"dfdBaseIII", "dfVisualFoxPro"}) {
        SCOPED_TRACE(format);
        auto session = ConvertSessionObjectFactory().NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelToTable"));
        auto& source = dynamic_cast<TExcelSourceOptions&>(session->SourceSetOptions().SourceOptions());
        auto& target = dynamic_cast<TTableDestOptions&>(session->DestSetOptions().DestOptions());
        // The source page's part: the workbook, its sheet and the header row.
        source.SetSourceFile(book);
        source.Header = true;
        source.SetSheet("Mixed");
        source.Refresh();
        ASSERT_EQ(source.ColumnNames.Count(), 13);
        TTablePage p(format, std::string("CREATE TABLE mixed (") + kMixedColumns + ")", &target);
        p.Open(source, target);
        p.Pick("cbbDestTable", "mixed");
        ASSERT_TRUE(p.dest.Validate());
        ASSERT_TRUE(p.fields.Validate());
        p.dest.SaveSessionOptions();
        p.fields.SaveSessionOptions();
        const std::string file = p.folder + "/mixed.xlf";
        session->SaveToFile(file);
        DestDBFactory()->GetLogonOption()->SaveToIni(file, "TargetDB");
        DestDBFactory()->GetDBLogon().Logoff();

        const auto run = RunShellCapture("XDG_CONFIG_HOME=" + ShellQuote(p.folder + "/config") +
                                             " QUILLMOOR_ANSI_CODEPAGE=1252 " + ShellQuote(QUILLMOOR_EXE) +
                                             " session=" + ShellQuote(file) + " logfile=" + ShellQuote(p.folder + "/run.log"),
                                         p.folder);
        ASSERT_EQ(run.ExitCode, 0) << run.Output << ReadFileBytes(file);
        std::string compare = "/usr/bin/python3 " + ShellQuote(QUILLMOOR_COMPARE_SCRIPT) + " " + ShellQuote(book) +
                              " Mixed " + ShellQuote(TableFile(p.folder, "mixed")) + " cp1252";
        for (const char* field : {"NAME", "COUNT", "RATIO", "DOLLARS", "EUROS", "POUNDS", "KRONER", "SIGNED", "DAY",
                                  "DATED", "SHOWN", "PAID", "STORY"})
            compare += std::string(" ") + field;
        const auto compared = RunShellCapture(compare, p.folder);
        if (compared.ExitCode == 77) GTEST_SKIP() << "a reader is missing: " << compared.Output;
        EXPECT_EQ(compared.ExitCode, 0) << compared.Output << ReadFileBytes(file);
    }
}

// The update key may be typed instead of picked: the typed text is the key the page checks and
// saves; choosing another table empties it, as it empties the picked one.
TEST(DestTablePage, AnUpdateKeyTypedIntoTheBoxIsTheKeySaved) {
    TDialogsScope scope;
    TTablePage p;
    p.Pick("cbbDestTable", "people");
    p.Pick("cbbLoadType", "Update");
    auto* key = Child<QComboBox>(p.Window(), "cbbUpdateKey");
    ASSERT_TRUE(key->isEditable());
    EXPECT_FALSE(p.dest.Validate());
    key->lineEdit()->setFocus();
    QTest::keyClicks(key->lineEdit(), "ID");
    EXPECT_EQ(key->count(), 3) << "a typed key is not added to the offered ones";
    EXPECT_TRUE(p.dest.Validate()) << (scope.Dialogs.Messages.empty() ? "" : scope.Dialogs.Messages.back());
    const std::string saved = p.Saved();
    EXPECT_NE(saved.find("\nLoadType=2\nUpdateKey=ID\n"), std::string::npos) << saved;
    p.Pick("cbbDestTable", "alpha");
    EXPECT_EQ(key->currentText().toStdString(), "");
}
