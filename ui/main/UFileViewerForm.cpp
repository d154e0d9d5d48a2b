#include "UFileViewerForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "USqlEditor.h"
#include "USyntaxHighlighter.h"
#include "UTextFile.h"

TFileViewerForm::TFileViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFileViewer");
    resize(624, 442);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edtFileContent_ = new QPlainTextEdit(this);
    edtFileContent_->setObjectName("edtFileContent");
    edtFileContent_->setReadOnly(true);
    edtFileContent_->setFont(EditorFont());
    edtFileContent_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(edtFileContent_);
}

TFileViewerForm::~TFileViewerForm() = default;

void TFileViewerForm::ShowFile(const std::string& fileName) {
    TFileViewerForm viewer(QApplication::activeWindow());
    viewer.LoadFile(fileName);
    viewer.exec();
}

void TFileViewerForm::LoadFile(const std::string& fileName) {
    const std::string text = ReadTextFile(fileName);
    setWindowTitle(QString::fromStdString(fileName));
    SelectHighlighter(fileName);
    edtFileContent_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
}

void TFileViewerForm::SelectHighlighter(const std::string& fileName) {
    highlighter_.reset();
    const TSyntaxLanguage language = LanguageOfFile(fileName);
    if (language != TSyntaxLanguage::None)
        highlighter_ = std::make_unique<TSyntaxHighlighter>(edtFileContent_->document(), language);
}
