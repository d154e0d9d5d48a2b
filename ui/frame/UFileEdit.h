// UFileEdit.h — a file or folder edit box: a line edit with a browse button that opens the
// file (or folder) dialog. Forms use it by class name; its text is the line edit's.
#pragma once
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

class TFileEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFileEdit(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    // "Text (*.ext)|*.ext" pairs, as the file dialogs take them.
    void SetFilter(const QString& filter) { filter_ = filter; }
    void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
    // A folder edit chooses folders.
    void SetFolderMode(bool folder) { folder_ = folder; }
    // A save edit asks for a file to write.
    void SetSaveMode(bool save) { save_ = save; }

private:
    void Browse();

    QLineEdit* edit_;
    QToolButton* button_;
    QString filter_, defaultExt_;
    bool folder_ = false, save_ = false;
};
