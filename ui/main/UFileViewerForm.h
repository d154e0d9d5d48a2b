// UFileViewerForm.h — a modal, read-only view of a text file (an output file such as the SQL
// file a conversion wrote), highlighted by the file's extension: SQL, JavaScript/JSON, XML,
// shell or batch files, INI files; any other file shows plain.
#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QPlainTextEdit;
class TSyntaxHighlighter;

class TFileViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileViewerForm(QWidget* parent = nullptr);
    ~TFileViewerForm() override;

    // Shows `fileName` in a new viewer, modally. Throws EFileError when it cannot be read.
    static void ShowFile(const std::string& fileName);
    // Caption := the file's name; highlighting by its extension; the editor shows the file
    // (its encoding found from its bytes). Throws EFileError when it cannot be read.
    void LoadFile(const std::string& fileName);
    QPlainTextEdit* Editor() const { return edtFileContent_; }
    // The highlighter in use; nullptr for a plain file.
    TSyntaxHighlighter* Highlighter() const { return highlighter_.get(); }

private:
    void SelectHighlighter(const std::string& fileName);

    QPlainTextEdit* edtFileContent_;
    std::unique_ptr<TSyntaxHighlighter> highlighter_;
};
