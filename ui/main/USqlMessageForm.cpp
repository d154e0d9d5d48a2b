#include "USqlMessageForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "USqlEditor.h"
#include "USyntaxHighlighter.h"

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSqlMessage");
    setWindowTitle("Sql Message");
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);
    txtMessage_ = new QLabel(this);
    txtMessage_->setObjectName("txtMessage");
    txtMessage_->setWordWrap(true);
    txtMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(txtMessage_);
    edtSql_ = NewSqlEditor(this, "edtSql");
    edtSql_->setReadOnly(true);
    layout->addWidget(edtSql_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TSqlMessageForm::SetSql(const std::string& text) { edtSql_->setPlainText(QString::fromStdString(text)); }

void TSqlMessageForm::SetMessage(const std::string& text, bool isError) {
    txtMessage_->setText(QString::fromStdString(text));
    QPalette palette = txtMessage_->palette();
    palette.setColor(QPalette::WindowText, isError ? QColor(255, 0, 0) : QColor(0, 0, 0));
    txtMessage_->setPalette(palette);
}
