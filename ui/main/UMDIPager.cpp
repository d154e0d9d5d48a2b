#include "UMDIPager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "UGuard.h"
#include "UStrUtils.h"
#include "UUserDialogs.h"

namespace {

constexpr const char* kTag = "pagerTag";

// A child window that tells the pager when it has closed.
class TChildWindow : public QMdiSubWindow {
public:
    TChildWindow(int tag, std::function<void(int)> closed) : tag_(tag), closed_(std::move(closed)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setProperty(kTag, tag);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted()) Guarded([this] { closed_(tag_); });
    }

private:
    int tag_;
    std::function<void(int)> closed_;
};

}  // namespace

TMDIPager::TMDIPager(QMdiArea* area, QTabBar* tabs) : area_(area), tabs_(tabs), AskNewName(ShowTabRenameDlg) {
    tabs_->setVisible(false);
    QObject::connect(tabs_, &QTabBar::currentChanged, tabs_, [this] { Guarded([this] { ActivateChild(); }); });
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tabs_, &QTabBar::customContextMenuRequested, tabs_, [this](const QPoint& at) {
        Guarded([&] {
            TabContextPopup(at);
            menu_.popup(tabs_->mapToGlobal(at));
        });
    });
    menu_.addAction("Close", [this] { Guarded([this] { CloseTab(); }); });
    menu_.addAction("Rename", [this] { Guarded([this] { RenameTab(); }); });
}

QMdiSubWindow* TMDIPager::AddChild(QWidget* child, const std::string& caption) {
    const int tag = nextTag_++;
    try {
        auto* window = new TChildWindow(tag, [this](int closedTag) { ChildClosed(closedTag); });
        window->setWidget(child);
        area_->addSubWindow(window);
        window->setWindowTitle(QString::fromStdString(caption));
        const int index = tabs_->addTab(QString::fromStdString(caption));
        tabs_->setTabData(index, tag);
        window->showMaximized();
        tabs_->setCurrentIndex(index);
        tabs_->setVisible(true);
        return window;
    } catch (const std::exception& e) {
        delete child;
        UserDialogs().ShowError("System Error",
                                std::string("The window could not be created: ") + e.what() +
                                    "\nPlease write to the Quillmoor support address about it.");
        return nullptr;
    }
}

QMdiSubWindow* TMDIPager::ChildOfTag(int tag) const {
    for (QMdiSubWindow* window : area_->subWindowList())
        if (window->property(kTag).toInt() == tag) return window;
    return nullptr;
}

void TMDIPager::ChildClosed(int tag) {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabData(i).toInt() != tag) continue;
        const QSignalBlocker quiet(tabs_);
        tabs_->removeTab(i);
        if (tabs_->count() > 0) {
            tabs_->setCurrentIndex(i > 0 ? i - 1 : tabs_->count() - 1);
            ActivateChild();
        }
        break;
    }
    if (tabs_->count() == 0) tabs_->setVisible(false);
}

void TMDIPager::ActivateChild() {
    const int active = tabs_->currentIndex();
    if (active < 0) return;
    if (QMdiSubWindow* window = ChildOfTag(tabs_->tabData(active).toInt())) area_->setActiveSubWindow(window);
}

void TMDIPager::SetActivePage(int index) {
    tabs_->setCurrentIndex(index);
    ActivateChild();
}

void TMDIPager::CloseAll() {
    const QList<QMdiSubWindow*> windows = area_->subWindowList();
    for (int i = int(windows.size()) - 1; i >= 0; --i) windows[i]->close();
}

void TMDIPager::TabContextPopup(const QPoint& position) {
    rememberedTab_ = tabs_->tabAt(position);
    if (rememberedTab_ >= 0) SetActivePage(rememberedTab_);
}

void TMDIPager::RenameTab() {
    if (rememberedTab_ < 0 || rememberedTab_ >= tabs_->count()) return;
    const std::string current = tabs_->tabText(rememberedTab_).toStdString();
    std::string newName = current;
    if (!AskNewName(current, newName) || Trim(newName).empty()) return;
    tabs_->setTabText(rememberedTab_, QString::fromStdString(newName));
    if (QMdiSubWindow* window = ChildOfTag(tabs_->tabData(rememberedTab_).toInt()))
        window->setWindowTitle(QString::fromStdString(newName));
}

void TMDIPager::CloseTab() {
    if (rememberedTab_ < 0 || rememberedTab_ >= tabs_->count()) return;
    if (QMdiSubWindow* window = ChildOfTag(tabs_->tabData(rememberedTab_).toInt())) window->close();
    rememberedTab_ = -1;
}

bool ShowTabRenameDlg(const std::string& current, std::string& newName) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("frmTabRename");
    dialog.setWindowTitle("Rename Tab Name");
    auto* layout = new QFormLayout(&dialog);
    auto* currentName = new QLabel(QString::fromStdString(current), &dialog);
    currentName->setObjectName("lblCurrentName");
    auto* edit = new QLineEdit(QString::fromStdString(current), &dialog);
    edit->setObjectName("edtNewName");
    edit->setMinimumWidth(260);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow("Current Tab name: ", currentName);
    layout->addRow("New Tab name: ", edit);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    newName = edit->text().toStdString();
    return true;
}
