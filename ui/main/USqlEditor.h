// USqlEditor.h — the SQL editors of the query window and the SQL viewers: a plain-text editor
// in a fixed-pitch font 13 pixels high, without line wrapping, highlighting its text as SQL.
#pragma once
#include <QFont>

class QPlainTextEdit;
class QWidget;

// The editors' font: "Courier New" or the fixed-pitch font standing in for it.
QFont EditorFont();
// A new editor named `objectName`, owned by `parent`.
QPlainTextEdit* NewSqlEditor(QWidget* parent, const char* objectName);
