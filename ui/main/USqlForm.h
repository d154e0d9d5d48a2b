// USqlForm.h — the query window: an SQL editor above a result area that shows either the rows
// of a query (a read-only grid with a navigator, read 50 rows at a time as it scrolls) or the
// outcome of a script (its affected rows and seconds, or the failing statement's message in
// red). It runs the whole text or only the selection, after the DEFINE values and the "&name"
// macros (asked from the user) are put in place; it opens and saves SQL files and keeps the
// recent ones. The main window's window manager opens it as a tabbed child; RunModal shows it
// as a dialog of its own.
#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UFormManager.h"

class QAction;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class TDBNavigator;
class TPanDBGrid;
class TQueryDataModel;
class TSqlMruList;
class TTextViewerForm;
struct TSqlRunResult;

class TSqlForm : public QWidget, public IQueryWindow {
    Q_OBJECT
public:
    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    // The database whose connection runs the text (not owned).
    void SetDBObjectFactory(TDBObjectFactory* factory) override { factory_ = factory; }
    // The editor shows the file. Throws EFileError when it cannot be read.
    void LoadSqlFile(const std::string& fileName) override;
    void SetSqlText(const std::string& text) override;
    // Runs GetSqlText ("Run", F8 or F5). Database errors show in the info panel; other
    // failures raise.
    void Run() override;
    // Shows the window as a dialog of its own, runs it and waits until it is closed.
    void RunModal();
    // The editor's selection when there is one, else its whole text.
    std::string GetSqlText() const;

    // The commands of the toolbar and the menus.
    void ClearText();
    void LoadClick();
    // Nothing with an empty editor; otherwise asks for a file, saves and says so.
    void SaveClick();
    void WrapClick(bool on);
    void FontClick();
    void CopyGrid();
    // A memo cell shows its text, a binary cell its bytes in hexadecimal, in the text viewer.
    void GridCellClick(const QModelIndex& index);

    QPlainTextEdit* Editor() const { return edtSql_; }
    TPanDBGrid* Grid() const { return SqlGrid_; }
    QPlainTextEdit* Info() const { return memInfo_; }
    bool GridShown() const;
    QString StatusText() const;
    QAction* Action(const char* name) const;
    TTextViewerForm& TextViewer() { return *textViewer_; }
    int64_t AffectedTotal() const { return affectedTotal_; }

    // The grid's font dialog; tests replace it. False when cancelled.
    static std::function<bool(QFont& font)>& GridFontChooser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateToolbar(QToolBar* toolbar);
    QWidget* CreateGridPanel();
    QAction* NewAction(const char* name, const QString& caption, const QString& hint, const char* icon,
                       std::function<void()> handler);
    TSqlRunResult ExecuteSql();
    void ShowResult(TSqlRunResult& result, int64_t elapsedMs);
    void ShowGrid();
    void ShowInfo();
    void AddInfo(const QString& line);
    void SetInfoColor(bool error);
    // After a failed statement: a fresh DBF connection for the next run, once no grid reads
    // from the connection any more.
    void ReopenDBFConnection();
    void ReleaseQuery();

    TDBObjectFactory* factory_ = nullptr;
    std::unique_ptr<TSqlMruList> mruList_;
    TTextViewerForm* textViewer_;
    std::unique_ptr<TQueryDataModel> model_;
    int64_t affectedTotal_ = 0;
    bool running_ = false;

    QPlainTextEdit* edtSql_;
    QStackedWidget* results_;
    QWidget* pnlGrid_;
    QWidget* pnlInfo_;
    TDBNavigator* dbnvgr1_;
    TPanDBGrid* SqlGrid_;
    QPlainTextEdit* memInfo_;
    QStatusBar* SqlStatusBar_;
    QLabel* statusPanel_;
};

// Milliseconds as seconds in the shortest decimal text ("0.05", "1.2", "3").
std::string SecondsText(int64_t milliseconds);
