// The Create Table dialog as the program shows it, offscreen: opened by the destination table
// page's "new table" button over a sheet's proposal, or fed directly; its grids edited through
// their cells, its SQL view, validation and message window. The tables it creates are read
// back by python3-dbf (dBase III), python3-dbfread (Visual FoxPro, whose varchar fields
// python3-dbf refuses; their layout bytes are also checked by hand) and the Perl XBase index
// reader.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "UConvertWizard.h"
#include "UCreateTableDlgIntf.h"
#include "UDBDictionary.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDBSettings.h"
#include "UEditGrid.h"
#include "UFileEdit.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "UNewTableCreator.h"
#include "UProcess.h"
#include "USqlExecutor.h"
#include "UStrUtils.h"
#include "UTableCreator.h"
#include "UTableDestController.h"
#include "UTableDestOptions.h"
#include "UTableFieldMapController.h"
#include "UDestTableView.h"
#include "UTextFile.h"
#include "UWizardDlg.h"
#include "TablePageWiring.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kPerlKeys = "/work/shared/corpus/index/tools/perl_keys.pl";

// The Orders sheet of the proposal: whole numbers, names and dates.
class TOrdersSheet : public TFileSourceOptions {
public:
    TOrdersSheet() {
        ColumnNames = {"Id", "Name", "Born"};
        SampleRows = {{"1", "Ann", "2001-02-03"}, {"2", "Bob", "1999-12-31"}};
    }
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
    std::string GetSourceItemName() override { return "Orders"; }
};

// Every file of the folder with its size and bytes, to show that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
}

std::string FileOf(const std::string& folder, const std::string& name) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (SameText(entry.path().filename().string(), name)) return entry.path().string();
    return folder + "/" + name;
}

// Runs a command in `folder`; its output, or the test skipped when a reader is missing (77).
std::string Reader(const std::string& command, const std::string& folder) {
    const TCaptureResult result = RunShellCapture(command, folder);
    if (result.ExitCode == 77) return "SKIP " + result.Output;
    EXPECT_EQ(result.ExitCode, 0) << command << "\n" << result.Output;
    return result.Output;
}

// The table page of a wizard over the Orders sheet, as the session's view configuration wires it.
struct TOrdersPage {
    std::string folder;
    std::unique_ptr<TWizardDlg> page = NewWizardPage("TSetTableDlg");
    TOrdersSheet sheet;
    TTableDestOptions options;
    TTablePageWiring wiring;
    TTableDestController& dest = wiring.dest;
    TTableFieldMapController& fields = wiring.fields;

    explicit TOrdersPage(const char* format) : folder(LogonToNewFolder(format)) {
        wiring.Wire(*page, sheet, options);
    }
    ~TOrdersPage() { DestDBFactory()->GetDBLogon().Logoff(); }
    QWidget* Window() const { return page->Window(); }
    // Presses "new table"; `act` runs in the Create Table dialog once it shows.
    void NewTable(std::function<void(QWidget*)> act) {
        auto* button = Child<QAbstractButton>(Window(), "btnNewTable");
        ASSERT_TRUE(button->isEnabled());
        bool acted = false;
        WhenModal([&, act](QWidget* dialog) {
            acted = true;
            act(dialog);
        });
        button->click();
        EXPECT_TRUE(acted);
    }
};

TEditGrid* Columns(QWidget* dialog) { return Child<TEditGrid>(dialog, "grdColumns"); }
TEditGrid* Indexes(QWidget* dialog) { return Child<TEditGrid>(dialog, "grdIndexes"); }

// The grid's column `column` as "a,b,c"; for a check column "1" and "0".
std::string ColumnText(TEditGrid* grid, int column) {
    std::string text;
    for (int row = 0; row < grid->rowCount(); ++row)
        text += (row ? "," : "") + (grid->Kind(column) == TEditGrid::ckCheck ? std::string(grid->Checked(column, row) ? "1" : "0")
                                                                            : grid->Cell(column, row));
    return text;
}

// The user types into a cell, or clicks a check box.
void Type(TEditGrid* grid, int row, int column, const char* text) { grid->item(row, column)->setText(text); }
void Click(TEditGrid* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// The user opens the list cell's editor and picks the item.
void PickInCell(TEditGrid* grid, int row, int column, const char* text) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(editor, nullptr);
    const int index = editor->findText(text);
    ASSERT_GE(index, 0) << text;
    editor->setCurrentIndex(index);
    emit editor->activated(index);
    QApplication::processEvents();
}

void Trigger(QWidget* dialog, const char* action) {
    auto* found = dialog->findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

std::string SqlShown(QWidget* dialog) { return Child<QPlainTextEdit>(dialog, "synSql")->toPlainText().toStdString(); }

// Presses OK; the message window that follows is read and closed.
struct TMessage {
    bool shown = false;
    std::string text, sql;
};
TMessage PressOk(QWidget* dialog) {
    TMessage message;
    WhenModal(
        [&](QWidget* window) {
            message.shown = true;
            message.text = Child<QLabel>(window, "txtMessage")->text().toStdString();
            message.sql = Child<QPlainTextEdit>(window, "edtSql")->toPlainText().toStdString();
            window->close();
        },
        dialog);
    Child<QPushButton>(dialog, "OKBtn")->click();
    return message;
}

// Runs the statements it is given on the destination and keeps their texts.
class TRecordingExecutor : public TSqlExecutor {
public:
    explicit TRecordingExecutor(TSqlExecutor& inner) : inner_(inner) {}
    bool Execute(const std::string& sql) override {
        Ran.push_back(sql);
        return inner_.Execute(sql);
    }
    TDrvConnection* Connection() const override { return inner_.Connection(); }
    std::vector<std::string> Ran;

private:
    TSqlExecutor& inner_;
};

// The dialog fed directly, as the command feeds it, over a new folder of `format`.
struct TDirectDialog {
    std::string folder;
    TRecordingExecutor executor{DestDBFactory()->GetSqlExecutor()};
    std::unique_ptr<TTableCreator> creator;
    std::unique_ptr<ICreateTableDlg> dialog = NewCreateTableDlg();
    TStringList columns;
    TDirectDialog(const char* format, TStringList proposed) : folder(LogonToNewFolder(format)), columns(std::move(proposed)) {
        creator = TDBObjectFactory::CreateTableCreator("DBF");
        creator->SetExecutor(&executor);
        dialog->SetTableCreator(creator.get());
        dialog->SetDictionary(&DestDBFactory()->GetDBDictionary());
        dialog->SetTableName("Orders");
        dialog->SetColumns(&columns);
        dialog->LoadColumns();
    }
    ~TDirectDialog() { DestDBFactory()->GetDBLogon().Logoff(); }
    bool Show(std::function<void(QWidget*)> act) {
        bool acted = false;
        WhenModal([&, act](QWidget* window) {
            acted = true;
            act(window);
            // Whatever the act left open is closed as Cancel closes it.
            if (window->isVisible()) Child<QPushButton>(window, "CancelBtn")->click();
        });
        const bool created = dialog->ShowModal();
        EXPECT_TRUE(acted);
        return created;
    }
};

}  // namespace

// The Orders sheet proposes its table in the folder's format; cancelling leaves the folder as
// it was and the page as it was.
TEST(CreateTableDialog, TheOrdersSheetIsProposedInTheFolderFormatAndCancelChangesNothing) {
    TDialogsScope scope;
    TDBImportSettings::SetDefaultFieldType("");
    const struct {
        const char* format;
        const char* types;
        bool indexes;
    } cases[] = {{"dfVisualFoxPro", "integer,varchar(254),datetime", true},
                 {"dfdBaseIII", "numeric,char(254),date", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TOrdersPage p(c.format);
        const auto before = Snapshot(p.folder);
        p.NewTable([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Create Table");
            EXPECT_EQ(Child<QLineEdit>(dialog, "edtTableName")->text().toStdString(), "Orders");
            EXPECT_FALSE(Child<QWidget>(dialog, "cbbSchema")->isVisible()) << "DBF has no schemas";
            EXPECT_EQ(ColumnText(Columns(dialog), 0), "Id,Name,Born");
            EXPECT_EQ(ColumnText(Columns(dialog), 1), c.types);
            // DBF: no default, not-null or auto-increment columns; a key and indexes.
            for (int column : {2, 3, 5}) EXPECT_TRUE(Columns(dialog)->isColumnHidden(column)) << column;
            EXPECT_FALSE(Columns(dialog)->isColumnHidden(4));
            auto* tabs = Child<QTabWidget>(dialog, "pcTable");
            EXPECT_EQ(tabs->isTabVisible(1), c.indexes);
            EXPECT_EQ(tabs->currentWidget()->objectName().toStdString(), "tsColumns");
            auto* mode = Child<QComboBox>(dialog, "cbbFieldTypeMode");
            EXPECT_EQ(mode->currentText().toStdString(), "Auto Detect");
            EXPECT_EQ(mode->count(), 3);
            EXPECT_EQ(mode->itemText(1).toStdString(), "varchar(254)");
            EXPECT_EQ(mode->itemText(2).toStdString(), "memo");
            EXPECT_FALSE(Child<QWidget>(dialog, "pnlSql")->isVisible());
            Child<QPushButton>(dialog, "CancelBtn")->click();
        });
        EXPECT_EQ(Snapshot(p.folder), before);
        EXPECT_EQ(Child<QComboBox>(p.Window(), "cbbDestTable")->currentText().toStdString(), "");
        EXPECT_TRUE(scope.Dialogs.Messages.empty());
    }
}

// Names edited, a key and an index added: the SQL the dialog shows is the SQL that runs, the
// table is there with those fields (python3-dbfread; the varchar layout by hand) and its
// index tag holds the keys (Perl XBase).
TEST(CreateTableDialog, EditedNamesAKeyAndAnIndexGiveTheTableAndIndexShown) {
    TDialogsScope scope;
    TDirectDialog d("dfVisualFoxPro", {"Id=integer", "Name=varchar(254)", "Born=datetime"});
    std::string shown;
    TMessage message;
    const bool created = d.Show([&](QWidget* dialog) {
        TEditGrid* grid = Columns(dialog);
        Type(grid, 1, 0, "CUSTOMER");
        Type(grid, 1, 1, "Varchar(40)");
        Type(grid, 2, 0, "ORDERED");
        Click(grid, 0, 4);
        Child<QToolButton>(dialog, "btnInsertIndex")->click();
        TEditGrid* indexes = Indexes(dialog);
        ASSERT_EQ(indexes->rowCount(), 1);
        Type(indexes, 0, 0, "BYCUST");
        Type(indexes, 0, 1, "CUSTOMER");
        PickInCell(indexes, 0, 2, "NON_UNIQUE");
        EXPECT_EQ(indexes->ListIndex(2, 0), 1);
        Trigger(dialog, "pmiViewSQL");
        EXPECT_TRUE(Child<QWidget>(dialog, "pnlSql")->isVisible());
        EXPECT_FALSE(Child<QWidget>(dialog, "pnlDesign")->isVisible());
        EXPECT_EQ(Child<QToolButton>(dialog, "btnChangeView")->text().toStdString(), "View Form");
        shown = SqlShown(dialog);
        Trigger(dialog, "pmiViewForm");
        EXPECT_TRUE(Child<QWidget>(dialog, "pnlDesign")->isVisible());
        message = PressOk(dialog);
        EXPECT_FALSE(dialog->isVisible());
    });
    ASSERT_TRUE(created) << message.text;
    EXPECT_EQ(shown,
              "create table Orders (\n"
              "[Id] integer,\n"
              "[CUSTOMER] Varchar(40),\n"
              "[ORDERED] datetime,\n"
              "CONSTRAINT pk_Orders PRIMARY KEY([Id])\n"
              ")\n"
              "create index BYCUST on Orders (CUSTOMER)");
    EXPECT_TRUE(message.shown);
    EXPECT_EQ(message.text, "Table created.");
    EXPECT_EQ(message.sql, shown);
    // What ran is what was shown, statement by statement.
    std::string ran;
    for (const auto& statement : d.executor.Ran) ran += (ran.empty() ? "" : "\n") + ReplaceAll(statement, "\r\n", "\n");
    EXPECT_EQ(ran, shown);
    EXPECT_EQ(d.dialog->GetTableName(), "Orders");
    EXPECT_TRUE(scope.Dialogs.Messages.empty()) << scope.Dialogs.Messages.front();

    DestDBFactory()->GetDBLogon().Logoff();
    const std::string table = FileOf(d.folder, "orders.dbf");
    const std::string bytes = ReadFileBytes(table);
    ASSERT_GT(bytes.size(), 32u * 5);
    EXPECT_EQ(uint8_t(bytes[0]), 0x30) << "a Visual FoxPro table";
    // The field descriptors: name, type, width; the varchar field has its null-flag bit and
    // the hidden _NullFlags field its length in bits.
    struct Descriptor {
        std::string name;
        char type;
        int width;
        uint8_t flags;
    };
    std::vector<Descriptor> fields;
    for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32)
        fields.push_back({std::string(bytes.c_str() + at), bytes[at + 11], uint8_t(bytes[at + 16]), uint8_t(bytes[at + 18])});
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "ID");
    EXPECT_EQ(fields[0].type, 'I');
    EXPECT_EQ(fields[0].width, 4);
    EXPECT_EQ(fields[1].name, "CUSTOMER");
    EXPECT_EQ(fields[1].type, 'V');
    EXPECT_EQ(fields[1].width, 40);
    EXPECT_EQ(fields[1].flags & 0x02, 0x02) << "varchar: its length is kept in the null flags";
    EXPECT_EQ(fields[2].name, "ORDERED");
    EXPECT_EQ(fields[2].type, 'T');
    EXPECT_EQ(fields[2].width, 8);
    EXPECT_EQ(fields[3].name, "_NullFlags");
    EXPECT_EQ(fields[3].type, '0');

    const std::string read = Reader(
        "/usr/bin/python3 -c 'import sys\ntry:\n import dbfread\nexcept ImportError:\n sys.exit(77)\n"
        "t = dbfread.DBF(sys.argv[1])\nprint(\",\".join(f.name + \":\" + f.type + str(f.length) for f in t.fields))' " +
            ShellQuote(table),
        d.folder);
    if (read.rfind("SKIP", 0) != 0) {
        EXPECT_EQ(read, "ID:I4,CUSTOMER:V40,ORDERED:T8,_NullFlags:01\n");
    }

    // The index tag, as the Perl reader lists it (no rows yet: an empty tag).
    const std::string index = FileOf(d.folder, "orders.cdx");
    ASSERT_TRUE(fs::exists(index));
    const std::string keys = Reader("perl " + ShellQuote(kPerlKeys) + " " + ShellQuote(index) + " " + ShellQuote(table), d.folder);
    EXPECT_NE(keys.find("\tBYCUST\t0 keys"), std::string::npos) << keys;
}

// dBase III: the proposal created as it stands, read back by python3-dbf.
TEST(CreateTableDialog, ADBaseThreeProposalIsCreatedAsPythonDbfReadsIt) {
    TDialogsScope scope;
    TDirectDialog d("dfdBaseIII", {"Id=numeric(8,0)", "Name=char(30)", "Born=date", "Paid=logical", "Note=memo"});
    TMessage message;
    EXPECT_TRUE(d.Show([&](QWidget* dialog) { message = PressOk(dialog); }));
    EXPECT_EQ(message.text, "Table created.");
    DestDBFactory()->GetDBLogon().Logoff();
    const std::string table = FileOf(d.folder, "orders.dbf");
    const std::string read = Reader(
        "/usr/bin/python3 -c 'import sys\ntry:\n import dbf\nexcept ImportError:\n sys.exit(77)\n"
        "t = dbf.Table(sys.argv[1])\nt.open()\nprint(hex(ord(open(sys.argv[1], \"rb\").read(1))), "
        "\"; \".join(t.structure()))' " + ShellQuote(table),
        d.folder);
    if (read.rfind("SKIP", 0) != 0) {
        EXPECT_EQ(read, "0x83 id N(8,0); name C(30); born D; paid L; note M\n");
    }
}

// The names of a load are cleaned and made unique within the field name limit; the field type
// mode gives every column one type and "Auto Detect" brings back what was proposed.
TEST(CreateTableDialog, LoadedNamesAreUniqueAndTheFieldTypeModeSwitchesTypes) {
    TDialogsScope scope;
    TDirectDialog d("dfVisualFoxPro",
                    {"Customer Name=varchar(254)", "Customer Number=integer", "Customer.Note=memo", "Born=datetime"});
    d.Show([&](QWidget* dialog) {
        TEditGrid* grid = Columns(dialog);
        EXPECT_EQ(ColumnText(grid, 0), "Customer_N,Custom_001,Custom_002,Born");
        auto* mode = Child<QComboBox>(dialog, "cbbFieldTypeMode");
        mode->setCurrentIndex(mode->findText("memo"));
        emit mode->activated(mode->currentIndex());
        EXPECT_EQ(ColumnText(grid, 1), "memo,memo,memo,memo");
        Type(grid, 3, 0, "BIRTH");
        mode->setCurrentIndex(0);
        emit mode->activated(0);
        EXPECT_EQ(ColumnText(grid, 1), "varchar(254),integer,memo,");
    });
}

// Validation keeps the dialog open, says what is wrong and selects where it lies.
TEST(CreateTableDialog, ValidationRefusesAndSelectsTheCell) {
    TDialogsScope scope;
    TDirectDialog d("dfVisualFoxPro", {"A=integer", "B=integer", "C=integer", "D=integer", "E=integer"});
    std::vector<std::string> messages;
    const bool created = d.Show([&](QWidget* dialog) {
        TEditGrid* grid = Columns(dialog);
        auto* name = Child<QLineEdit>(dialog, "edtTableName");
        const struct {
            std::function<void()> change;
            const char* message;
            int row, column;
        } cases[] = {
            {[&] { name->setText("  "); }, "Please input Table Name", -1, -1},
            {[&] { name->setText("my table"); }, "Table Name can not contain char \"    \".", -1, -1},
            {[&] {
                 name->setText("orders");
                 Type(grid, 4, 0, "B");
             },
             "Duplicate column name \"B\" at row 2 and row 5", 4, 0},
            {[&] {
                 Type(grid, 4, 0, "E");
                 Type(grid, 2, 1, "Memo");
                 Click(grid, 2, 4);
             },
             "can not set primary key to data type Memo", 2, 4},
            {[&] { Type(grid, 2, 1, "char(300)"); }, "Field C: size 300 of type char(300) is outside 1..254. Row: 3", 2, 1},
            {[&] {
                 Type(grid, 2, 1, "char(3)");
                 Child<QToolButton>(dialog, "btnInsertIndex")->click();
             },
             "Please input Index Name, Row: 1", 0, 0},
            {[&] {
                 Type(Indexes(dialog), 0, 0, "BYX");
                 Type(Indexes(dialog), 0, 1, "X");
             },
             "No column \"X\" for the index, Row: 1", 0, 1},
        };
        for (const auto& c : cases) {
            c.change();
            scope.Dialogs.Messages.clear();
            Child<QPushButton>(dialog, "OKBtn")->click();
            ASSERT_EQ(scope.Dialogs.Messages.size(), 1u) << c.message;
            EXPECT_EQ(scope.Dialogs.Messages[0], c.message);
            EXPECT_TRUE(dialog->isVisible());
            if (c.row < 0) continue;
            TEditGrid* where = std::string(c.message).find("Index") != std::string::npos ||
                                       std::string(c.message).find("index") != std::string::npos
                                   ? Indexes(dialog)
                                   : grid;
            EXPECT_EQ(where->currentRow(), c.row) << c.message;
            EXPECT_EQ(where->currentColumn(), c.column) << c.message;
        }
        // The indexes page is shown for an index's problem.
        EXPECT_EQ(Child<QTabWidget>(dialog, "pcTable")->currentWidget()->objectName().toStdString(), "tsIndexes");
    });
    EXPECT_FALSE(created);
    EXPECT_TRUE(d.executor.Ran.empty());
}

// Insert and delete: a new row after the selected one; delete asks for a selection first.
// Unchecking "Not Null" takes the key and the auto increment with it.
TEST(CreateTableDialog, RowsAreInsertedAndDeletedAndNotNullTakesTheKeyAlong) {
    TDialogsScope scope;
    TDirectDialog d("dfVisualFoxPro", {"A=integer", "B=integer"});
    d.Show([&](QWidget* dialog) {
        TEditGrid* grid = Columns(dialog);
        auto* insert = Child<QToolButton>(dialog, "btnInsertColumn");
        auto* remove = Child<QToolButton>(dialog, "btnDeleteColumn");
        grid->setCurrentCell(-1, -1);
        remove->click();
        EXPECT_EQ(scope.Dialogs.Messages, std::vector<std::string>{"Please select the COLUMN you want to delete."});
        grid->setCurrentCell(0, 0);
        insert->click();
        EXPECT_EQ(ColumnText(grid, 0), "A,,B");
        EXPECT_EQ(grid->currentRow(), 1);
        remove->click();
        EXPECT_EQ(ColumnText(grid, 0), "A,B");
        Child<QToolButton>(dialog, "btnDeleteIndex")->click();  // an empty grid: nothing
        EXPECT_EQ(scope.Dialogs.Messages.size(), 1u);
        grid->SetChecked(3, 1, true);
        grid->SetChecked(4, 1, true);
        grid->SetChecked(5, 1, true);
        Click(grid, 1, 3);
        EXPECT_EQ(ColumnText(grid, 4), "0,0");
        EXPECT_EQ(ColumnText(grid, 5), "0,0");
    });
}

// A creation that fails shows "Table create failed." with the database's message and the
// statement, and the dialog stays open for corrections.
TEST(CreateTableDialog, AFailedCreationKeepsTheDialogOpen) {
    TDialogsScope scope;
    TDirectDialog d("dfdBaseIII", {"A=numeric(5,0)"});
    d.dialog->SetTableName("alpha");  // a table of the folder already
    TMessage message;
    bool open = false;
    EXPECT_FALSE(d.Show([&](QWidget* dialog) {
        message = PressOk(dialog);
        open = dialog->isVisible();
    }));
    EXPECT_TRUE(open);
    EXPECT_EQ(message.text.rfind("Table create failed.\n", 0), 0u) << message.text;
    EXPECT_EQ(message.sql, "create table alpha (\n[A] numeric(5,0)\n)");
}

// The database tree's "View Table Struct": the table's structure, read-only; OK only closes.
TEST(CreateTableDialog, TheStructureViewShowsTheTableReadOnly) {
    TDialogsScope scope;
    const std::string folder = LogonToNewFolder("dfVisualFoxPro");
    ASSERT_TRUE(DestDBFactory()->GetSqlExecutor().Execute(
        "create table people (ID integer, NAME varchar(20), BORN date);\ncreate index BYNAME on people (NAME)"));
    const auto before = Snapshot(folder);
    bool acted = false;
    WhenModal([&](QWidget* dialog) {
        acted = true;
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtTableName")->text().toStdString(), "people");
        EXPECT_EQ(ColumnText(Columns(dialog), 0), "ID,NAME,BORN");
        EXPECT_EQ(LowerCase(ColumnText(Columns(dialog), 1)), "integer,varchar(20),date");
        ASSERT_EQ(Indexes(dialog)->rowCount(), 1);
        EXPECT_EQ(ColumnText(Indexes(dialog), 1), "NAME");
        EXPECT_EQ(ColumnText(Indexes(dialog), 2), "NON_UNIQUE");
        for (const char* button : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
            EXPECT_FALSE(Child<QWidget>(dialog, button)->isVisible()) << button;
        Child<QPushButton>(dialog, "OKBtn")->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    ShowTableStructure(*DestDBFactory(), "", "people");
    EXPECT_TRUE(acted);
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_TRUE(scope.Dialogs.Messages.empty());
    DestDBFactory()->GetDBLogon().Logoff();
}

namespace {

template <class T>
T* In(TWizardDlg& page, const char* name) {
    return Child<T>(page.Window(), name);
}

// The table file's header record count, and whether the file holds exactly that many records.
std::pair<int, bool> Records(const std::string& file) {
    const std::string bytes = ReadFileBytes(file);
    if (bytes.size() < 12) return {-1, false};
    auto u = [&](size_t at, int n) {
        unsigned v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const size_t body = size_t(u(8, 2)) + size_t(u(4, 4)) * u(10, 2);
    return {int(u(4, 4)), bytes.size() == body || bytes.size() == body + 1};
}

}  // namespace

// A whole conversion made in the window alone: the workbook chosen, its sheet proposed as a new
// table by the "new table" button and created as proposed, the columns mapped onto it by the
// page, the run; then every value of the table compared with the workbook (python3-openpyxl
// against python3-dbf). No script is written by hand.
TEST(CreateTableDialog, AWholeWizardRunIntoAProposedTable) {
    TDialogsScope scope;
    const std::string folder = LogonToNewFolder("dfdBaseIII");
    const std::string book = folder + "/book.xlsx";
    fs::copy_file(std::string(QUILLMOOR_APP_TEST_DATA) + "/e2e_book.xlsx", book);
    auto kind = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
    kind->SourceStoreType = "File";
    auto wizard = TConvertWizard::Create<T1To1Wizard>(*kind);
    TWizardDlg& source = wizard->SourcePage();
    std::string proposed, message, tableChosen;
    std::vector<std::string> fields;
    bool ran = false;
    QTimer::singleShot(10, [&] {
        try {
            In<TFileEdit>(source, "edtDataFile")->Edit()->setText(QString::fromStdString(book));
            auto* sheets = In<QComboBox>(source, "cbbSheet");
            sheets->setCurrentIndex(sheets->findText("Mixed"));
            emit sheets->activated(sheets->currentIndex());
            In<QPushButton>(source, "btnNext")->click();
            TWizardDlg& dest = wizard->DestPage();
            ASSERT_TRUE(dest.IsShown());
            WhenModal([&](QWidget* dialog) {
                TEditGrid* grid = Columns(dialog);
                for (int row = 0; row < grid->rowCount(); ++row)
                    proposed += (row ? "," : "") + grid->Cell(0, row) + "=" + grid->Cell(1, row);
                // The sample rows show the money columns with their signs, and the flags as
                // TRUE and FALSE, so they are proposed as texts: the user makes them numbers
                // and a logical field.
                for (int row = 0; row < grid->rowCount(); ++row) {
                    const std::string name = grid->Cell(0, row);
                    if (name == "Dollars" || name == "Euros" || name == "Pounds" || name == "Kroner" || name == "Signed")
                        Type(grid, row, 1, "numeric(12,2)");
                    if (name == "Paid") Type(grid, row, 1, "logical");
                }
                message = PressOk(dialog).text;
            });
            In<QAbstractButton>(dest, "btnNewTable")->click();
            tableChosen = In<QComboBox>(dest, "cbbDestTable")->currentText().toStdString();
            auto* map = In<QTableWidget>(dest, "grdFields");
            for (int row = 0; row < map->rowCount(); ++row)
                fields.push_back(map->item(row, 2) ? map->item(row, 2)->text().toStdString() : std::string());
            In<QPushButton>(dest, "btnNext")->click();
            ASSERT_TRUE(wizard->SummaryPage().IsShown());
            In<QPushButton>(wizard->SummaryPage(), "btnNext")->click();
            ran = true;
            wizard->RunPage().Window()->close();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    });
    wizard->ShowWizard();
    ASSERT_TRUE(ran);
    EXPECT_EQ(message, "Table created.");
    EXPECT_EQ(proposed,
              "Name=char(254),Count=numeric,Ratio=numeric(20,6),Dollars=char(254),Euros=char(254),Pounds=char(254),"
              "Kroner=char(254),Signed=char(254),Day=date,Dated=date,Shown=date,Paid=char(254),Story=memo");
    EXPECT_TRUE(SameText(tableChosen, "Mixed")) << tableChosen;
    EXPECT_TRUE(scope.Dialogs.Errors.empty()) << scope.Dialogs.Errors.front();
    DestDBFactory()->GetDBLogon().Logoff();
    const std::string table = FileOf(folder, "mixed.dbf");
    EXPECT_EQ(Records(table), std::make_pair(24, true));
    std::string compare = "/usr/bin/python3 " + ShellQuote(QUILLMOOR_COMPARE_SCRIPT) + " " + ShellQuote(book) +
                          " Mixed " + ShellQuote(table) + " cp1252";
    for (const auto& field : fields) compare += " " + ShellQuote(field);
    const TCaptureResult compared = RunShellCapture(compare, folder);
    if (compared.ExitCode == 77) GTEST_SKIP() << "a reader is missing: " << compared.Output;
    EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
}
