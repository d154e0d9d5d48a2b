#include "USqlEditor.h"

#include <QPlainTextEdit>

#include "USyntaxHighlighter.h"

QFont EditorFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

QPlainTextEdit* NewSqlEditor(QWidget* parent, const char* objectName) {
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(objectName);
    editor->setFont(EditorFont());
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabStopDistance(4 * editor->fontMetrics().horizontalAdvance(' '));
    new TSyntaxHighlighter(editor->document(), TSyntaxLanguage::Sql);
    return editor;
}
