#include "UFormManager.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UDebugHelper.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UStrUtils.h"

namespace {

TQueryWindowMaker& QueryMaker() {
    static TQueryWindowMaker maker;
    return maker;
}

// A modal window with one read-only text.
void ShowText(const char* objectName, const char* memoName, const QString& caption, const QString& intro,
              const QString& text, QSize size) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(caption);
    dialog.resize(size);
    auto* layout = new QVBoxLayout(&dialog);
    if (!intro.isEmpty()) {
        auto* label = new QLabel(intro, &dialog);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* memo = new QPlainTextEdit(text, &dialog);
    memo->setObjectName(memoName);
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace

std::string ScheduledTaskLines() {
    const TCaptureResult result = RunShellCapture("command -v crontab >/dev/null || exit 127; crontab -l", "");
    if (!result.Started || result.ExitCode == 127) return "cron is not installed: no task of Quillmoor is scheduled.";
    if (result.ExitCode != 0) return "No task of Quillmoor is scheduled in your crontab.";
    const std::string program = ExtractFileName(ProgramFilePath());
    std::string lines;
    size_t start = 0;
    while (start < result.Output.size()) {
        size_t end = result.Output.find('\n', start);
        if (end == std::string::npos) end = result.Output.size();
        const std::string line = result.Output.substr(start, end - start);
        if (!program.empty() && line.find(program) != std::string::npos && Trim(line).rfind("#", 0) != 0)
            lines += line + "\n";
        start = end + 1;
    }
    return lines.empty() ? "No task of Quillmoor is scheduled in your crontab." : lines;
}

void TConvertFormManager::ShowTaskList() {
    ShowText("frmTaskList", "memTasks", "Task Scheduler",
             "The lines of your crontab that run Quillmoor (read only; edit them with crontab -e):",
             QString::fromStdString(ScheduledTaskLines()), QSize(600, 300));
}

void TConvertFormManager::ShowLog() {
    ShowText("frmLog", "memLog", "Log", QString(), QString::fromStdString(TDebugHelper::GetLogText()), QSize(584, 362));
}

void TDBConvertFormManager::SetQueryWindowMaker(TQueryWindowMaker maker) { QueryMaker() = std::move(maker); }

TQueryWindowMaker TDBConvertFormManager::QueryWindowMaker() { return QueryMaker(); }

bool TDBConvertFormManager::HasQueryWindow() { return bool(QueryMaker()); }

IQueryWindow* TDBConvertFormManager::AddQuery(const std::string& caption) {
    if (!QueryMaker()) throw Exception("The query window is not part of this version of Quillmoor");
    QWidget* widget = QueryMaker()();
    auto* query = dynamic_cast<IQueryWindow*>(widget);
    if (query == nullptr) {
        delete widget;
        throw Exception("The query window maker made no query window");
    }
    if (Pager().AddChild(widget, caption) == nullptr) return nullptr;
    query->SetDBObjectFactory(factory_);
    return query;
}

IQueryWindow* TDBConvertFormManager::NewQuery() { return AddQuery(" Query"); }

IQueryWindow* TDBConvertFormManager::OpenSqlFile(const std::string& fileName) {
    IQueryWindow* query = AddQuery(" " + ExtractFileName(fileName));
    if (query) query->LoadSqlFile(fileName);
    return query;
}

IQueryWindow* TDBConvertFormManager::RunSql(const std::string& sqlText) {
    IQueryWindow* query = AddQuery(" " + sqlText);
    if (query) {
        query->SetSqlText(sqlText);
        query->Run();
    }
    return query;
}
