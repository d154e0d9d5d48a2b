#include "UTextViewerForm.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UStringHelpers.h"

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmTextViewer");
    setWindowTitle("Text");
    resize(584, 362);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    memLog_ = new QPlainTextEdit(this);
    memLog_->setObjectName("memLog");
    memLog_->setReadOnly(true);
    memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memLog_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TTextViewerForm::ShowText(const std::string& text) {
    memLog_->setPlainText(QString::fromStdString(text));
    exec();
}

std::string HexLines(const std::string& bytes) {
    constexpr size_t kLineBytes = 32;
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += kLineBytes) {
        if (at) text += '\n';
        text += BytesToHex(std::string_view(bytes).substr(at, kLineBytes));
    }
    return text;
}
