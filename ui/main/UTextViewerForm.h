// UTextViewerForm.h — the "Text" window: one value of a result grid shown whole, read-only,
// in a memo with both scroll bars (a memo's text as it is, a binary value in hexadecimal).
#pragma once
#include <QDialog>
#include <string>

class QPlainTextEdit;

class TTextViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextViewerForm(QWidget* parent = nullptr);

    // Shows `text` modally.
    void ShowText(const std::string& text);
    QPlainTextEdit* Memo() const { return memLog_; }

private:
    QPlainTextEdit* memLog_;
};

// `bytes` as hexadecimal text, two digits per byte, 32 bytes to a line.
std::string HexLines(const std::string& bytes);
