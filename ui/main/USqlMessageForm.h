// USqlMessageForm.h — the "Sql Message" window: an SQL text, highlighted and read-only, with a
// message above it in black, or in red for an error (the create-table dialog shows the
// statement it ran and how it ended).
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;

class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlMessageForm(QWidget* parent = nullptr);

    void SetSql(const std::string& text);
    void SetMessage(const std::string& text, bool isError);
    QLabel* Message() const { return txtMessage_; }
    QPlainTextEdit* Editor() const { return edtSql_; }

private:
    QLabel* txtMessage_;
    QPlainTextEdit* edtSql_;
};
