// USyntaxHighlighter.h — colours and faces of the text editors: SQL (reserved words bold,
// comments italic, texts, numbers and the "&&name" / "&name" placeholders in their own
// colours) for the query window and the SQL viewers, and JavaScript/JSON, XML, shell or batch
// files and INI files for the file viewer. One highlighter per document.
#pragma once
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <string>
#include <vector>

enum class TSyntaxLanguage { None, Sql, JavaScript, Xml, Batch, Ini };

// The language of a file by its extension (any case): ".sql", ".json" and ".js", ".xml",
// ".bat", ".cmd" and ".sh", ".ini"; None for any other.
TSyntaxLanguage LanguageOfFile(const std::string& fileName);

class TSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Highlights `document` (not owned) in `language`.
    TSyntaxHighlighter(QTextDocument* document, TSyntaxLanguage language);
    TSyntaxLanguage Language() const { return language_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    struct TRule {
        QRegularExpression Pattern;
        QTextCharFormat Format;
    };
    void AddRule(const QString& pattern, const QTextCharFormat& format,
                 QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
    void HighlightSql(const QString& text);
    // Comments that span lines ("/* */", "<!-- -->"), carried from block to block.
    void HighlightBlockComments(const QString& text);

    TSyntaxLanguage language_;
    std::vector<TRule> rules_;
    QRegularExpression commentStart_, commentEnd_;
    QTextCharFormat commentFormat_;
};
