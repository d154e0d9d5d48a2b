#include "UFileEdit.h"

#include <QHBoxLayout>

#include "UGuard.h"
#include "UUserDialogs.h"

TFileEdit::TFileEdit(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    button_->setText("...");
    button_->setToolTip("Browse");
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, [this] { Guarded([this] { Browse(); }); });
}

void TFileEdit::Browse() {
    std::string name = edit_->text().toStdString();
    bool chosen;
    if (folder_)
        chosen = UserDialogs().ChooseFolder(name);
    else if (save_)
        chosen = UserDialogs().SaveFileName(filter_.toStdString(), defaultExt_.toStdString(), name);
    else
        chosen = UserDialogs().OpenFileName(filter_.toStdString(), defaultExt_.toStdString(), name);
    if (chosen) edit_->setText(QString::fromStdString(name));
}
