#include "USqlForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UDBDictionary.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UDacConnection.h"
#include "UException.h"
#include "UGuard.h"
#include "ULog.h"
#include "UPanDBGrid.h"
#include "UQueryDataModel.h"
#include "USqlEditor.h"
#include "USqlMruList.h"
#include "USqlRunner.h"
#include "UTextFile.h"
#include "UTextViewerForm.h"
#include "UUserDialogs.h"

namespace {

const char* const kSqlFilter = "Sql file (*.sql)|*.sql";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The editor shows the hourglass while a run lasts, whatever way the run ends.
class TWaitCursor {
public:
    explicit TWaitCursor(QWidget* widget) : widget_(widget) { widget_->setCursor(Qt::WaitCursor); }
    ~TWaitCursor() { widget_->setCursor(Qt::IBeamCursor); }

private:
    QWidget* widget_;
};

}  // namespace

std::string SecondsText(int64_t milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    const int64_t fraction = milliseconds % 1000;
    if (fraction == 0) return text;
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

std::function<bool(QFont& font)>& TSqlForm::GridFontChooser() {
    static std::function<bool(QFont&)> chooser = [](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow());
        if (ok) font = chosen;
        return ok;
    };
    return chooser;
}

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent), mruList_(std::make_unique<TSqlMruList>()) {
    setObjectName("frmSql");
    setWindowTitle("Query");
    setWindowIcon(QIcon(":/icons/query.png"));
    textViewer_ = new TTextViewerForm(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("tlbSql");
    toolbar->setOrientation(Qt::Vertical);
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setMovable(false);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("splSql");
    edtSql_ = NewSqlEditor(splitter, "edtSql");
    results_ = new QStackedWidget(splitter);
    pnlGrid_ = CreateGridPanel();
    pnlInfo_ = new QWidget(results_);
    pnlInfo_->setObjectName("pnlInfo");
    auto* info = new QVBoxLayout(pnlInfo_);
    info->setContentsMargins(0, 0, 0, 0);
    memInfo_ = new QPlainTextEdit(pnlInfo_);
    memInfo_->setObjectName("memInfo");
    memInfo_->setReadOnly(true);
    memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info->addWidget(memInfo_);
    results_->addWidget(pnlGrid_);
    results_->addWidget(pnlInfo_);
    results_->setCurrentWidget(pnlInfo_);
    splitter->addWidget(edtSql_);
    splitter->addWidget(results_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 350});
    CreateToolbar(toolbar);
    body->addWidget(toolbar);
    body->addWidget(splitter, 1);
    layout->addLayout(body, 1);
    SqlStatusBar_ = new QStatusBar(this);
    SqlStatusBar_->setObjectName("SqlStatusBar");
    SqlStatusBar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(SqlStatusBar_);
    statusPanel_->setObjectName("pnlStatus");
    SqlStatusBar_->addWidget(statusPanel_, 1);
    layout->addWidget(SqlStatusBar_);

    auto* pmEdit = new QMenu(edtSql_);
    pmEdit->setObjectName("pmEdit");
    const struct {
        const char* caption;
        QKeySequence::StandardKey key;
        void (QPlainTextEdit::*slot)();
    } edits[] = {{"Cut", QKeySequence::Cut, &QPlainTextEdit::cut},
                 {"Copy", QKeySequence::Copy, &QPlainTextEdit::copy},
                 {"Paste", QKeySequence::Paste, &QPlainTextEdit::paste},
                 {"Undo", QKeySequence::Undo, &QPlainTextEdit::undo},
                 {"Select All", QKeySequence::SelectAll, &QPlainTextEdit::selectAll}};
    for (const auto& edit : edits) {
        QAction* action = pmEdit->addAction(edit.caption, edtSql_, edit.slot);
        action->setShortcut(edit.key);
    }
    edtSql_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtSql_, &QWidget::customContextMenuRequested, this,
            [this, pmEdit](const QPoint& at) { pmEdit->popup(edtSql_->mapToGlobal(at)); });
}

TSqlForm::~TSqlForm() { ReleaseQuery(); }

QAction* TSqlForm::NewAction(const char* name, const QString& caption, const QString& hint, const char* icon,
                             std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    if (*icon) action->setIcon(QIcon(QString(":/icons/") + icon + ".png"));
    action->setObjectName(name);
    action->setToolTip(hint);
    // Each query window has its own keys, so that two open windows do not share them.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [handler] { Guarded(handler); });
    addAction(action);
    return action;
}

void TSqlForm::CreateToolbar(QToolBar* toolbar) {
    const auto button = [toolbar](QAction* action, const char* name) {
        toolbar->addAction(action);
        toolbar->widgetForAction(action)->setObjectName(name);
    };
    button(NewAction("actLoad", "Open", "Open Sql File", "sql_open", [this] { LoadClick(); }), "tbLoad");
    button(NewAction("actSave", "Save", "Save Sql", "sql_save", [this] { SaveClick(); }), "tbSave");
    button(NewAction("actClear", "Clear", "Clear Text", "sql_clear", [this] { ClearText(); }), "tbClear");
    QAction* run = NewAction("actRunSql", "Run", "Execute", "sql_run", [this] { Run(); });
    run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    button(run, "tbRun");
    QAction* pause = NewAction("actPause", "Stop Execute", "Stop Fetch", "sql_stop", [] {});
    pause->setEnabled(false);
    button(pause, "tbBreak");
    QAction* wrap = NewAction("actWrap", "Word Wrap", "Word Wrap", "sql_wrap", [] {});
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this, [this](bool on) { Guarded([&] { WrapClick(on); }); });
    button(wrap, "btnWrap");
}

QWidget* TSqlForm::CreateGridPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlGrid");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SqlGrid_ = new TPanDBGrid(panel);
    SqlGrid_->setObjectName("SqlGrid");
    dbnvgr1_ = new TDBNavigator(SqlGrid_, panel);
    dbnvgr1_->SetRefresh([this] { Run(); });
    layout->addWidget(dbnvgr1_);
    layout->addWidget(SqlGrid_, 1);
    connect(SqlGrid_, &QTableView::clicked, this, [this](const QModelIndex& index) { Guarded([&] { GridCellClick(index); }); });

    auto* pmGrid = new QMenu(SqlGrid_);
    pmGrid->setObjectName("pmGrid");
    QAction* font = pmGrid->addAction("Font");
    font->setObjectName("mniFont");
    connect(font, &QAction::triggered, this, [this] { Guarded([this] { FontClick(); }); });
    QAction* copy = NewAction("actCopyGrid", "Copy", "Copy From Grid", "", [this] { CopyGrid(); });
    copy->setShortcut(QKeySequence::Copy);
    SqlGrid_->addAction(copy);
    pmGrid->addAction(copy);
    QAction* paste = NewAction("actPasteGrid", "Paste", "The result grid is read-only: a pasted value would not reach the table.",
                               "", [] {});
    paste->setEnabled(false);
    pmGrid->addAction(paste);
    pmGrid->setToolTipsVisible(true);
    SqlGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SqlGrid_, &QWidget::customContextMenuRequested, this,
            [this, pmGrid](const QPoint& at) { pmGrid->popup(SqlGrid_->viewport()->mapToGlobal(at)); });
    return panel;
}

QAction* TSqlForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TSqlForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    edtSql_->setFocus();
}

void TSqlForm::LoadSqlFile(const std::string& fileName) {
    edtSql_->setPlainText(Q(ReadTextFile(fileName)).replace("\r\n", "\n"));
}

void TSqlForm::SetSqlText(const std::string& text) { edtSql_->setPlainText(Q(text)); }

std::string TSqlForm::GetSqlText() const {
    QString text = edtSql_->textCursor().selectedText();
    if (text.isEmpty()) return edtSql_->toPlainText().toStdString();
    // A selection separates its lines by the Unicode paragraph and line separators.
    text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    return text.toStdString();
}

bool TSqlForm::GridShown() const { return results_->currentWidget() == pnlGrid_; }

QString TSqlForm::StatusText() const { return statusPanel_->text(); }

void TSqlForm::ShowGrid() { results_->setCurrentWidget(pnlGrid_); }

void TSqlForm::ShowInfo() { results_->setCurrentWidget(pnlInfo_); }

void TSqlForm::AddInfo(const QString& line) { memInfo_->appendPlainText(line); }

void TSqlForm::SetInfoColor(bool error) {
    QPalette palette = memInfo_->palette();
    palette.setColor(QPalette::Text, error ? QColor(255, 0, 0) : QColor(0, 0, 0));
    memInfo_->setPalette(palette);
}

void TSqlForm::ReleaseQuery() {
    SqlGrid_->SetDataModel(nullptr);
    model_.reset();
}

void TSqlForm::Run() {
    if (running_) return;
    if (factory_ == nullptr) throw Exception("The query window has no database to run on");
    running_ = true;
    struct TRunning {
        bool& flag;
        ~TRunning() { flag = false; }
    } running{running_};
    affectedTotal_ = 0;
    QElapsedTimer clock;
    clock.start();
    statusPanel_->clear();
    memInfo_->setPlainText("Executing...");
    SetInfoColor(false);
    TSqlRunResult result = ExecuteSql();
    ShowResult(result, clock.elapsed());
}

TSqlRunResult TSqlForm::ExecuteSql() {
    ReleaseQuery();
    std::string text = GetSqlText();
    TLog::GlobalLogger().Debug(text);
    TWaitCursor wait(edtSql_->viewport());
    SetInfoColor(false);
    ShowInfo();
    const std::string prepared = PrepareSqlText(text, [](const std::string& caption, const std::string& prompt,
                                                         std::string& value) {
        return UserDialogs().InputText(caption, prompt, value);
    });
    TSqlRunner runner(factory_->GetDriver());
    runner.SetCountRows(factory_->GetDBDictionary().NeedQueryRecCount(text));
    runner.OnProgress = [this](int64_t total) {
        memInfo_->setPlainText("Executing... " + QString::number(total) + " Affected");
        // Painted, but no clicks or keys: the run is not entered again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    runner.OnStatementError = [this] { ReopenDBFConnection(); };
    TSqlRunResult result = runner.Run(prepared);
    affectedTotal_ = result.Affected;
    return result;
}

void TSqlForm::ShowResult(TSqlRunResult& result, int64_t elapsedMs) {
    // The "Executing..." line, or the progress line that replaced it, goes.
    memInfo_->clear();
    if (result.Rows) {
        try {
            model_ = std::make_unique<TQueryDataModel>(std::move(result.Rows));
        } catch (const std::exception& e) {
            result.Error = e.what();
        }
    }
    if (model_) {
        SqlGrid_->SetDataModel(model_.get());
        ShowGrid();
        SqlGrid_->LimitColumnWidths();
        const std::string count = result.RecordCount >= 0 ? std::to_string(result.RecordCount) + " record(s)  " : "";
        statusPanel_->setText(Q(count + SecondsText(elapsedMs) + " second(s)"));
        return;
    }
    ShowInfo();
    if (!result.Error.empty()) {
        AddInfo(Q(result.Error).replace("\r\n", "\n"));
        AddInfo(QString());
        SetInfoColor(true);
        // A failed query shows its message alone.
        if (result.Query) return;
    }
    AddInfo(QString::number(result.Affected) + " Affected");
    AddInfo(Q(SecondsText(elapsedMs) + " seconds. "));
}

void TSqlForm::ReopenDBFConnection() {
    TDacConnection& connection = factory_->GetConnection();
    if (connection.ProviderName() != "DBF") return;
    // Closing the connection under a grid that still reads from it would fail it.
    if (TQueryDataModel::OpenReaders(&factory_->GetDriver()) > 0) {
        TLog::GlobalLogger().Debug("TSqlForm.ReopenDBFConnection: left open, a grid still reads from it");
        return;
    }
    connection.Reopen();
}

void TSqlForm::ClearText() { edtSql_->clear(); }

void TSqlForm::LoadClick() {
    std::string fileName;
    if (!UserDialogs().OpenFileName(kSqlFilter, "sql", fileName)) return;
    LoadSqlFile(fileName);
    mruList_->AddFile(fileName);
}

void TSqlForm::SaveClick() {
    if (edtSql_->toPlainText().isEmpty()) return;
    std::string fileName;
    if (!UserDialogs().SaveFileName(kSqlFilter, "sql", fileName)) return;
    WriteFileBytesAtomic(fileName, edtSql_->toPlainText().toStdString());
    mruList_->AddFile(fileName);
    UserDialogs().ShowMessage("Sql File \"" + fileName + "\" Saved");
}

void TSqlForm::WrapClick(bool on) {
    edtSql_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TSqlForm::FontClick() {
    QFont font = SqlGrid_->font();
    if (!GridFontChooser()(font)) return;
    SqlGrid_->setFont(font);
    SqlGrid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}

void TSqlForm::CopyGrid() {
    const QCursor previous = SqlGrid_->cursor();
    SqlGrid_->setCursor(Qt::WaitCursor);
    SqlGrid_->CopySelection();
    SqlGrid_->setCursor(previous);
}

void TSqlForm::GridCellClick(const QModelIndex& index) {
    if (!model_ || !index.isValid()) return;
    const int row = index.row(), column = index.column();
    if (model_->IsMemo(column))
        textViewer_->ShowText(model_->Value(row, column).AsString());
    else if (model_->IsBinary(column))
        textViewer_->ShowText(HexLines(model_->Value(row, column).Text()));
}

void TSqlForm::RunModal() {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("frmSqlDialog");
    dialog.setWindowTitle(windowTitle());
    dialog.resize(800, 560);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* parent = parentWidget();
    layout->addWidget(this);
    show();
    Guarded([this] { Run(); });
    dialog.exec();
    // The creator frees the window, not the dialog.
    layout->removeWidget(this);
    setParent(parent);
}
