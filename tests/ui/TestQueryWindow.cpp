// The query window on a folder of DBF tables: SQL typed into its editor and run, the grid filled
// with the rows python3-dbf reads from the same table (50 at a time as the grid scrolls), the
// outcome of scripts and of failing statements, DEFINE values and macros, the viewers of a
// memo or binary cell, the grid's read-only commands and copying, SQL files and the recent
// list, and the query window as the main window opens it. Then the data viewers: View Data,
// Sql Message, the file viewer and the highlighting they share.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest/QTest>
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextLayout>
#include <tuple>

#include "UDBLogon.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UFileUtils.h"
#include "UMainForm.h"
#include "UPanDBGrid.h"
#include "UProcess.h"
#include "UQueryDataModel.h"
#include "UFileViewerForm.h"
#include "USqlForm.h"
#include "USqlMessageForm.h"
#include "USyntaxHighlighter.h"
#include "UViewDataForm.h"
#include "UException.h"
#include "USqlMruList.h"
#include "UStrUtils.h"
#include "UTextFile.h"
#include "UTextViewerForm.h"
#include "UiTestSupport.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// A folder holding "orders", written by python3-dbf, and a logon of its own to it.
struct TOrdersFolder {
    std::string Folder;
    std::vector<std::vector<std::string>> Expected;  // python3-dbf's reading, one row per record
    std::string Skip;                                // why the fixture could not be made
    TDBObjectFactory Factory{"DBF"};

    TOrdersFolder() {
        static int count = 0;
        Folder = TestRunFolder() + "/orders" + std::to_string(++count);
        ForceDirectories(Folder);
        const TCaptureResult made = RunShellCapture(
            std::string(kPython) + " '" + QUILLMOOR_TEST_SOURCE_DIR + "/query_fixture.py' '" + Folder + "'", "");
        if (made.ExitCode == 77 || !FileExists(kPython)) {
            Skip = "python3-dbf is missing";
            return;
        }
        EXPECT_EQ(made.ExitCode, 0) << made.Output;
        for (const std::string& line : SplitByChar(made.Output, '\n'))
            if (!line.empty()) Expected.push_back(SplitByChar(line, '\t'));
        TStringList logon{"dbf_database=" + Folder, "dbf_format=dfVisualFoxPro"};
        EXPECT_TRUE(Factory.GetDBLogon().LogonByCmd(logon));
    }
    ~TOrdersFolder() { Factory.GetDBLogon().Logoff(); }
};

// A shown query window over the folder's logon.
struct TQueryWindow {
    TSqlForm Form;
    explicit TQueryWindow(TOrdersFolder& folder) {
        Form.SetDBObjectFactory(&folder.Factory);
        Form.resize(900, 640);
        Form.show();
        Form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    // Types `lines` into the emptied editor and presses F8.
    void TypeAndRun(const std::vector<QString>& lines) {
        // A closed modal window leaves no window active, and F8 would go nowhere. The form itself
        // must be the active window: a window system counts it active while a hidden dialog of
        // its own still holds the focus, and F8 would then go to that dialog.
        Form.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Form; }));
        Form.Editor()->clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) QTest::keyClick(Form.Editor(), Qt::Key_Return);
            QTest::keyClicks(Form.Editor(), lines[i]);
        }
        QTest::keyClick(Form.Editor(), Qt::Key_F8);
    }
    TQueryDataModel& Model() { return *Form.Grid()->DataModel(); }
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }
    // Scrolls to the end of the rows read so far, which makes the grid read the next block.
    void ScrollToEnd() {
        QApplication::processEvents();
        QScrollBar* bar = Form.Grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    QStringList InfoLines() { return Form.Info()->toPlainText().split('\n'); }
    bool InfoIsRed() { return Form.Info()->palette().color(QPalette::Text) == QColor(255, 0, 0); }
};

#define SKIP_WITHOUT_PYTHON(folder) \
    if (!(folder).Skip.empty()) GTEST_SKIP() << (folder).Skip

// The message of the Exception that `f` raises, or "(no exception)".
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

bool Matches(const QString& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The "Text" window that opens next: its memo's text, after which it is closed.
void ReadTextViewer(QString& text) {
    WhenModal([&text](QWidget* viewer) {
        EXPECT_EQ(viewer->objectName(), "frmTextViewer");
        EXPECT_EQ(viewer->windowTitle(), "Text");
        text = Child<QPlainTextEdit>(viewer, "memLog")->toPlainText();
        viewer->close();
    });
}

void ClickCell(TPanDBGrid* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

}  // namespace

TEST(QueryWindow, AQueryFillsTheGridWithTheRowsPython3DbfReadsFiftyAtATime) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"  SELECT * FROM orders"});
    ASSERT_TRUE(window.Form.GridShown()) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_TRUE(Matches(window.Form.StatusText(), R"(130 record\(s\)  \d+(\.\d+)? second\(s\))"))
        << window.Form.StatusText().toStdString();
    TQueryDataModel& model = window.Model();
    ASSERT_EQ(model.columnCount(), 4);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), QString("ID,NAME,AMOUNT,NOTE").split(',')[column]);
    EXPECT_EQ(model.rowCount(), 50);
    window.ScrollToEnd();
    EXPECT_EQ(model.rowCount(), 100);
    window.ScrollToEnd();
    EXPECT_EQ(model.rowCount(), 130);
    EXPECT_TRUE(model.AtEnd());
    ASSERT_EQ(folder.Expected.size(), 130u);
    for (int row = 0; row < 130; ++row) {
        SCOPED_TRACE("record " + std::to_string(row + 1));
        const auto& expected = folder.Expected[size_t(row)];
        EXPECT_EQ(window.Cell(row, 0).toStdString(), expected[0]);
        EXPECT_EQ(TrimRight(window.Cell(row, 1).toStdString()), expected[1]);
        EXPECT_EQ(window.Cell(row, 2).toStdString(), expected[2]);  // with its field's two decimals
        EXPECT_EQ(ReplaceAll(model.ValueText(row, 3), "\n", "\\n"), expected.size() > 3 ? expected[3] : "");
        EXPECT_EQ(model.headerData(row, Qt::Vertical).toInt(), row + 1);
    }
    // No column is wider than 200 pixels, however long its texts.
    for (int column = 0; column < 4; ++column) EXPECT_LE(window.Form.Grid()->columnWidth(column), 200);
}

TEST(QueryWindow, OnlyTheSelectionRunsWhenThereIsOne) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.Form.SetSqlText("update orders set NAME = 'changed'\nselect ID, NAME from orders where ID < 3");
    QTextCursor cursor = window.Form.Editor()->textCursor();
    cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::StartOfLine);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    window.Form.Editor()->setTextCursor(cursor);
    EXPECT_EQ(window.Form.GetSqlText(), "select ID, NAME from orders where ID < 3");
    window.Form.Action("actRunSql")->trigger();
    ASSERT_TRUE(window.Form.GridShown());
    EXPECT_EQ(window.Model().rowCount(), 2);
    EXPECT_EQ(TrimRight(window.Cell(1, 1).toStdString()), "name 2");  // the update did not run

    // Selected across lines, the selection keeps its line breaks.
    window.Form.SetSqlText("select ID\nfrom orders\nwhere ID = 5");
    window.Form.Editor()->selectAll();
    EXPECT_EQ(window.Form.GetSqlText(), "select ID\nfrom orders\nwhere ID = 5");
}

TEST(QueryWindow, AScriptSaysItsSummedAffectedRowsAndSeconds) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"update orders set NAME = 'low' where ID <= 10;", "-- a comment; with a semicolon",
                       "delete from orders where ID > 125;"});
    EXPECT_FALSE(window.Form.GridShown());
    const QStringList lines = window.InfoLines();
    ASSERT_EQ(lines.size(), 2) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "15 Affected");
    EXPECT_TRUE(Matches(lines[1], R"(\d+(\.\d+)? seconds\. )")) << lines[1].toStdString();
    EXPECT_FALSE(window.InfoIsRed());
    EXPECT_EQ(window.Form.AffectedTotal(), 15);

    // A script whose last statement gives rows shows them; a common table expression is one.
    window.TypeAndRun({"with low as (select ID from orders where NAME = 'low')", "select count(*) from low"});
    ASSERT_TRUE(window.Form.GridShown());
    EXPECT_EQ(window.Cell(0, 0), "10");
    // "pragma" is a query whose rows are not counted.
    window.TypeAndRun({"pragma table_info(orders)"});
    ASSERT_TRUE(window.Form.GridShown());
    EXPECT_EQ(window.Form.StatusText().indexOf("record(s)"), -1);
    EXPECT_TRUE(window.Form.StatusText().endsWith(" second(s)"));
}

TEST(QueryWindow, AFailingStatementIsNamedInRedAndTheRestDoesNotRun) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"update orders set NAME = 'first' where ID <= 2;", "update nosuch set NAME = 'second';",
                       "update orders set NAME = 'third' where ID = 3"});
    EXPECT_FALSE(window.Form.GridShown());
    EXPECT_TRUE(window.InfoIsRed());
    const QStringList lines = window.InfoLines();
    ASSERT_GE(lines.size(), 5) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Statement 2 (line 2): update nosuch set NAME = 'second'");
    EXPECT_TRUE(lines[1].contains("nosuch")) << lines[1].toStdString();
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2], "2 Affected");
    EXPECT_TRUE(lines.back().endsWith(" seconds. "));

    // The next run starts black, and the third statement never ran.
    window.TypeAndRun({"select NAME from orders where ID = 3"});
    ASSERT_TRUE(window.Form.GridShown());
    EXPECT_EQ(TrimRight(window.Cell(0, 0).toStdString()), "name 3");
    EXPECT_FALSE(window.InfoIsRed());

    // A failing query shows its message alone.
    window.TypeAndRun({"select * from nosuch"});
    EXPECT_FALSE(window.Form.GridShown());
    EXPECT_TRUE(window.InfoIsRed());
    EXPECT_TRUE(window.Form.Info()->toPlainText().startsWith("Statement 1 (line 1): select * from nosuch\n"));
    EXPECT_FALSE(window.Form.Info()->toPlainText().contains("Affected"));
}

TEST(QueryWindow, DefinedValuesAndMacrosAreFilledInBeforeTheRun) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    scope.Dialogs.InputAnswers = {"3"};
    window.TypeAndRun({"DEFINE tab = orders", "select ID from &&tab where ID <= &top or ID = &TOP + 100"});
    ASSERT_TRUE(window.Form.GridShown()) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(window.Model().rowCount(), 4);
    EXPECT_EQ(scope.Dialogs.Inputs, std::vector<std::string>{"Set Value: Enter value for \"top\""});

    // Each run asks again; a cancelled box leaves the macro empty.
    window.Form.Run();
    EXPECT_EQ(scope.Dialogs.Inputs.size(), 2u);
    EXPECT_FALSE(window.Form.GridShown());
    EXPECT_TRUE(window.InfoIsRed());

    // Only whole names are replaced: &&tabx has no value and stays, which the database refuses.
    window.TypeAndRun({"DEFINE tab=ord", "select * from &&tabx"});
    EXPECT_TRUE(window.InfoIsRed());
    EXPECT_TRUE(window.Form.Info()->toPlainText().contains("&&tabx")) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(scope.Dialogs.Inputs.size(), 2u);  // "&&" is no macro
}

TEST(QueryWindow, AMemoCellShowsItsWholeTextAndABinaryCellItsBytesInHexadecimal) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"select ID, NOTE from orders where ID in (7, 18) order by ID"});
    ASSERT_TRUE(window.Form.GridShown());
    EXPECT_EQ(window.Cell(0, 1), "line one of 7 line two");  // a memo's lines on one line in the grid
    QString shown;
    ReadTextViewer(shown);
    ClickCell(window.Form.Grid(), 0, 1);
    EXPECT_EQ(shown, "line one of 7\nline two");
    ReadTextViewer(shown);
    ClickCell(window.Form.Grid(), 1, 1);
    EXPECT_EQ(ReplaceAll(shown.toStdString(), "\n", "\\n"), folder.Expected[17][3]);
    EXPECT_EQ(shown.size(), 3000);
    EXPECT_EQ(shown.count('\n'), 58);
    EXPECT_LT(window.Cell(1, 1).size(), 300);  // the grid shows the start only

    // Clicking a number opens nothing.
    shown.clear();
    ClickCell(window.Form.Grid(), 0, 0);
    QTest::qWait(30);
    EXPECT_TRUE(shown.isEmpty());

    // A binary column, written through the engine.
    window.TypeAndRun({"create table pics (NAME char(10), PHOTO blob);",
                       "insert into pics values ('dot', X'00FF10A5')"});
    ASSERT_FALSE(window.InfoIsRed()) << window.Form.Info()->toPlainText().toStdString();
    window.TypeAndRun({"select NAME, PHOTO from pics"});
    ASSERT_TRUE(window.Form.GridShown()) << window.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(window.Cell(0, 1), "00FF10A5");
    ReadTextViewer(shown);
    ClickCell(window.Form.Grid(), 0, 1);
    EXPECT_EQ(shown, "00FF10A5");
    // A long value goes on over lines of 32 bytes, so the viewer shows it without scrolling far.
    std::string line;
    for (int i = 0; i < 32; ++i) line += "01";
    EXPECT_EQ(HexLines(std::string(32, '\x01') + "\xAB"), line + "\nAB");
}

TEST(QueryWindow, TheGridIsReadOnlyAndCopiesWhatTheMouseSelected) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"select ID as A, NAME as B from orders where ID <= 3"});
    ASSERT_TRUE(window.Form.GridShown());
    TPanDBGrid* grid = window.Form.Grid();
    EXPECT_FALSE(window.Form.Action("actPasteGrid")->isEnabled());
    EXPECT_FALSE(window.Form.Action("actPasteGrid")->toolTip().isEmpty());
    auto* navigator = Child<TDBNavigator>(&window.Form, "dbnvgr1");
    for (const char* name : {"nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel"})
        EXPECT_FALSE(navigator->findChild<QAction*>(name)->isEnabled()) << name;
    for (const char* name : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbRefresh"})
        EXPECT_TRUE(navigator->findChild<QAction*>(name)->isEnabled()) << name;
    EXPECT_FALSE(window.Model().flags(window.Model().index(0, 0)) & Qt::ItemIsEditable);

    auto copy = [&] {
        scope.Dialogs.Clipboard.clear();
        window.Form.Action("actCopyGrid")->trigger();
        return scope.Dialogs.Clipboard.empty() ? std::string("(nothing)") : scope.Dialogs.Clipboard.back();
    };
    EXPECT_EQ(copy(), "(nothing)");  // nothing selected yet
    auto* corner = grid->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    corner->click();
    corner->click();
    EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smAll);
    EXPECT_EQ(copy(), "A\tB\r\n1\tname 1\r\n2\tname 2\r\n3\tname 3\r\n");
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 6);
    grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 3);
    EXPECT_TRUE(grid->selectionModel()->isColumnSelected(1, QModelIndex()));
    EXPECT_EQ(copy(), "B\r\nname 1\r\nname 2\r\nname 3\r\n");
    // A header marks only what is selected whole: the column's title, not every record number.
    EXPECT_TRUE(grid->horizontalHeader()->highlightSections());
    EXPECT_FALSE(grid->verticalHeader()->highlightSections());
    grid->verticalHeader()->sectionClicked(1);
    EXPECT_EQ(copy(), "2\tname 2");
    EXPECT_FALSE(grid->horizontalHeader()->highlightSections());
    EXPECT_TRUE(grid->verticalHeader()->highlightSections());
    navigator->Next();  // the row that is copied follows the current record
    EXPECT_EQ(copy(), "3\tname 3");
    ClickCell(grid, 0, 0);
    EXPECT_EQ(copy(), "1");

    // An empty result copies nothing, and the clipboard keeps what it had.
    window.TypeAndRun({"select ID from orders where ID < 0"});
    ASSERT_TRUE(window.Form.GridShown());
    grid->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(copy(), "(nothing)");
}

TEST(QueryWindow, TheRecordNumbersWidenTheirColumnAndNeverNarrowIt) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.TypeAndRun({"create table many (N numeric(6, 0));",
                       "insert into many (N) with recursive c(n) as (select 1 union all select n + 1 from c where n < 1005)",
                       "  select n from c"});
    ASSERT_EQ(window.InfoLines().value(0), "1005 Affected") << window.Form.Info()->toPlainText().toStdString();
    window.TypeAndRun({"select * from many"});
    ASSERT_TRUE(window.Form.GridShown());
    TPanDBGrid* grid = window.Form.Grid();
    QFont font = grid->font();
    font.setPointSize(8);
    TSqlForm::GridFontChooser() = [font](QFont& chosen) {
        chosen = font;
        return true;
    };
    window.Form.FontClick();
    EXPECT_EQ(grid->IndicatorWidth(), 30);
    while (grid->DataModel()->rowCount() < 1000) window.ScrollToEnd();
    grid->scrollTo(grid->model()->index(999, 0));
    QApplication::processEvents();
    grid->UpdateIndicatorWidth();
    EXPECT_EQ(grid->IndicatorWidth(), 4 * 8 + 11);
    EXPECT_EQ(grid->verticalHeader()->width(), 43);
    grid->scrollToTop();
    QApplication::processEvents();
    EXPECT_EQ(grid->IndicatorWidth(), 43);
    TSqlForm::GridFontChooser() = nullptr;
}

TEST(QueryWindow, SqlFilesAreSavedAndOpenedAndKeptInTheRecentList) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow window(folder);
    window.Form.SaveClick();  // an empty editor saves nothing and asks nothing
    EXPECT_TRUE(scope.Dialogs.Messages.empty());
    const std::string file = folder.Folder + "/report.sql";
    scope.Dialogs.FileAnswers = {file};
    window.Form.SetSqlText("select *\nfrom orders");
    window.Form.SaveClick();
    EXPECT_EQ(ReadFileBytes(file), "select *\nfrom orders");
    EXPECT_EQ(scope.Dialogs.Messages, std::vector<std::string>{"Sql File \"" + file + "\" Saved"});
    EXPECT_EQ(TSqlMruList().Files()[0], file);

    const std::string other = folder.Folder + "/other.sql";
    WriteFileBytes(other, "select ID\r\nfrom orders");
    scope.Dialogs.FileAnswers = {other};
    window.Form.LoadClick();
    EXPECT_EQ(window.Form.Editor()->toPlainText(), "select ID\nfrom orders");
    EXPECT_EQ(TSqlMruList().Files().Join(","), other + "," + file);
    window.Form.ClearText();
    EXPECT_TRUE(window.Form.Editor()->toPlainText().isEmpty());
}

TEST(QueryWindow, TheMainWindowOpensQueryWindowsForItsCommandsAndRecentFiles) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TMainForm main(&folder.Factory);
    main.EnableDBActions();
    EXPECT_TRUE(main.Action("actQuery")->isEnabled());
    EXPECT_TRUE(main.Action("actOpenSql")->isEnabled());
    main.Action("actQuery")->trigger();
    ASSERT_EQ(main.FormManager().PageCount(), 1);
    const auto child = [&main](int index) {
        return dynamic_cast<TSqlForm*>(main.FormManager().Pager().Area()->subWindowList().value(index)->widget());
    };
    EXPECT_NE(child(0), nullptr);

    // What the database tree's "View Table Data" opens: a tab that runs the statement at once.
    main.RunQuery("select * from orders");
    TSqlForm* form = child(1);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GridShown());
    EXPECT_EQ(main.FormManager().Pager().Tabs()->tabText(1), " select * from orders");
    // Maximised in the main window, its icon stands at the menu bar's corner.
    EXPECT_FALSE(form->windowIcon().isNull());

    const std::string file = folder.Folder + "/recent.sql";
    WriteFileBytes(file, "select 1");
    main.OpenSqlFile(file);
    EXPECT_EQ(TSqlMruList().Files()[0], file);
    QMenu* recent = main.Action("mniRecentSqlFiles")->menu();
    main.FillRecentSqlFiles(*recent);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions()[0]->text().toStdString(), file);
    recent->actions()[0]->trigger();
    EXPECT_EQ(main.FormManager().PageCount(), 4);
    EXPECT_EQ(main.FormManager().Pager().Tabs()->tabText(3), " recent.sql");
    main.FormManager().CloseAll();
    main.DisableDBActions();
    EXPECT_FALSE(main.Action("mniRecentSqlFiles")->isEnabled());
}

TEST(QueryWindow, RunModalShowsTheRowsInADialogOfItsOwn) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TSqlForm form;
    form.SetDBObjectFactory(&folder.Factory);
    form.SetSqlText("select * from orders where ID <= 5");
    QString dialog;
    int rows = -1;
    WhenModal([&](QWidget* window) {
        dialog = window->objectName();
        rows = form.Grid()->model() ? form.Grid()->model()->rowCount() : -1;
        window->close();
    });
    form.RunModal();
    EXPECT_EQ(dialog, "frmSqlDialog");
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(form.parentWidget(), nullptr);  // the creator frees the window
}

TEST(QueryWindow, AFailureBesideAnotherWindowStillReadingLeavesThatWindowReading) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TQueryWindow reading(folder);
    reading.TypeAndRun({"select * from orders"});
    ASSERT_EQ(reading.Model().rowCount(), 50);
    EXPECT_EQ(TQueryDataModel::OpenReaders(&folder.Factory.GetDriver()), 1);
    TQueryWindow failing(folder);
    failing.TypeAndRun({"update nosuch set x = 1"});
    EXPECT_TRUE(failing.InfoIsRed());
    reading.Form.Grid()->DataModel()->FetchAll();
    EXPECT_EQ(reading.Model().rowCount(), 130);
    EXPECT_EQ(TQueryDataModel::OpenReaders(&folder.Factory.GetDriver()), 0);
    // With nobody reading, the failure opens the connection afresh, and it works on.
    failing.TypeAndRun({"update nosuch set x = 1"});
    failing.TypeAndRun({"select count(*) from orders"});
    ASSERT_TRUE(failing.Form.GridShown()) << failing.Form.Info()->toPlainText().toStdString();
    EXPECT_EQ(failing.Cell(0, 0), "130");
}

namespace {

// The formats the highlighter gave to block `block` of `document`: (start, length, bold, italic).
std::vector<std::tuple<int, int, bool, bool>> Formats(QTextDocument* document, int block) {
    std::vector<std::tuple<int, int, bool, bool>> formats;
    for (const QTextLayout::FormatRange& range : document->findBlockByNumber(block).layout()->formats())
        formats.emplace_back(range.start, range.length, range.format.fontWeight() == QFont::Bold,
                             range.format.fontItalic());
    return formats;
}

bool HasFormat(QTextDocument* document, int block, int start, int length, bool bold, bool italic) {
    for (const auto& format : Formats(document, block))
        if (format == std::tuple{start, length, bold, italic}) return true;
    return false;
}

}  // namespace

TEST(DataViewers, ViewDataShowsAQuerysRowsFiftyAtATimeWithTheirCount) {
    TDialogsScope scope;
    TOrdersFolder folder;
    SKIP_WITHOUT_PYTHON(folder);
    TViewDataForm view;
    view.SetDBObjectFactory(&folder.Factory);
    int rows = 0, afterScroll = 0;
    QString count, title;
    WhenModal([&](QWidget* window) {
        title = window->windowTitle();
        count = Child<QLabel>(window, "txtCount")->text();
        auto* grid = Child<TPanDBGrid>(window, "grdData");
        rows = grid->model()->rowCount();
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QApplication::processEvents();
        afterScroll = grid->model()->rowCount();
        EXPECT_NE(Child<TDBNavigator>(window, "dbnvgr1"), nullptr);
        Child<QPushButton>(window, "btnClose")->click();
    });
    EXPECT_TRUE(view.ShowQuery("select * from orders"));
    EXPECT_EQ(title, "View Data");
    EXPECT_EQ(count, "130 Records");
    EXPECT_EQ(rows, 50);
    EXPECT_EQ(afterScroll, 100);
    // Closed with the window: nothing reads from the connection any more.
    EXPECT_EQ(TQueryDataModel::OpenReaders(&folder.Factory.GetDriver()), 0);
    EXPECT_EQ(view.Grid()->model(), nullptr);
    EXPECT_NE(MessageOf([&] { view.OpenQuery("select * from nosuch"); }).find("nosuch"), std::string::npos);
}

TEST(DataViewers, SqlMessageShowsTheStatementHighlightedAndTheMessageInItsColour) {
    TSqlMessageForm form;
    EXPECT_EQ(form.windowTitle(), "Sql Message");
    form.SetSql("create table t (A char(10))\n-- made");
    form.SetMessage("Table created.", false);
    EXPECT_EQ(form.Message()->text(), "Table created.");
    EXPECT_EQ(form.Message()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    form.SetMessage("Table t exists.", true);
    EXPECT_EQ(form.Message()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(form.Editor()->isReadOnly());
    QTextDocument* document = form.Editor()->document();
    EXPECT_TRUE(HasFormat(document, 0, 0, 6, true, false));   // create
    EXPECT_TRUE(HasFormat(document, 0, 7, 5, true, false));   // table
    EXPECT_TRUE(HasFormat(document, 1, 0, 7, false, true));   // the comment
}

TEST(DataViewers, SqlHighlightingKeepsTextsCommentsAndPlaceholdersApart) {
    QPlainTextEdit editor;
    TSyntaxHighlighter highlighter(editor.document(), TSyntaxLanguage::Sql);
    editor.setPlainText("select '-- no', &&tab, &who /* a\nlong */ from t -- done");
    QTextDocument* document = editor.document();
    EXPECT_TRUE(HasFormat(document, 0, 0, 6, true, false));    // select
    EXPECT_TRUE(HasFormat(document, 0, 7, 7, false, false));   // the text, no comment inside
    EXPECT_TRUE(HasFormat(document, 0, 16, 5, true, false));   // &&tab
    EXPECT_TRUE(HasFormat(document, 0, 23, 4, true, false));   // &who
    EXPECT_TRUE(HasFormat(document, 0, 28, 4, false, true));   // "/* a", going on
    EXPECT_TRUE(HasFormat(document, 1, 0, 7, false, true));    // "long */"
    EXPECT_TRUE(HasFormat(document, 1, 8, 4, true, false));    // from
    EXPECT_TRUE(HasFormat(document, 1, 15, 7, false, true));   // -- done
}

TEST(DataViewers, TheFileViewerHighlightsByExtensionAndShowsTheWholeFile) {
    TDialogsScope scope;
    const std::string folder = TestRunFolder() + "/viewer";
    ForceDirectories(folder);
    const struct {
        const char* name;
        TSyntaxLanguage language;
    } cases[] = {
        {"out.SQL", TSyntaxLanguage::Sql},  {"a.json", TSyntaxLanguage::JavaScript},
        {"b.xml", TSyntaxLanguage::Xml},    {"run.sh", TSyntaxLanguage::Batch},
        {"run.bat", TSyntaxLanguage::Batch}, {"config.ini", TSyntaxLanguage::Ini},
        {"notes.txt", TSyntaxLanguage::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/" + c.name;
        WriteFileBytes(file, "first line\r\nsecond line");
        TFileViewerForm viewer;
        viewer.LoadFile(file);
        EXPECT_EQ(viewer.windowTitle().toStdString(), file);
        EXPECT_EQ(viewer.Editor()->toPlainText(), "first line\nsecond line");
        if (c.language == TSyntaxLanguage::None) {
            EXPECT_EQ(viewer.Highlighter(), nullptr);
        } else {
            ASSERT_NE(viewer.Highlighter(), nullptr);
            EXPECT_EQ(viewer.Highlighter()->Language(), c.language);
        }
    }
    QString shown;
    WhenModal([&](QWidget* window) {
        shown = Child<QPlainTextEdit>(window, "edtFileContent")->toPlainText();
        window->close();
    });
    TFileViewerForm::ShowFile(folder + "/out.SQL");
    EXPECT_EQ(shown, "first line\nsecond line");
    EXPECT_NE(MessageOf([&] { TFileViewerForm::ShowFile(folder + "/missing.sql"); }).find("missing.sql"), std::string::npos);
}
