#include "USyntaxHighlighter.h"

#include <QSet>

#include "UFileUtils.h"
#include "UStrUtils.h"

namespace {

// Block states: inside a comment that continues on the next line.
constexpr int kInComment = 1;

QTextCharFormat Format(const QColor& color, bool bold = false, bool italic = false) {
    QTextCharFormat format;
    format.setForeground(color);
    if (bold) format.setFontWeight(QFont::Bold);
    format.setFontItalic(italic);
    return format;
}

const QColor kKeyword(0, 0, 128), kComment(0, 128, 0), kText(163, 21, 21), kNumber(9, 134, 88),
    kPlaceholder(128, 0, 128), kTag(0, 0, 160), kName(160, 0, 0);

const QSet<QString>& SqlWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word :
             {"abort", "add", "after", "all", "alter", "analyze", "and", "as", "asc", "attach", "autoincrement",
              "before", "begin", "between", "by", "cascade", "case", "cast", "check", "collate", "column",
              "commit", "conflict", "constraint", "create", "cross", "current_date", "current_time",
              "current_timestamp", "database", "default", "deferred", "delete", "desc", "detach", "distinct",
              "drop", "each", "else", "end", "escape", "except", "exclusive", "exists", "explain", "fail", "for",
              "foreign", "from", "full", "glob", "group", "having", "if", "ignore", "immediate", "in", "index",
              "inner", "insert", "instead", "intersect", "into", "is", "isnull", "join", "key", "left", "like",
              "limit", "match", "natural", "not", "notnull", "null", "of", "offset", "on", "or", "order", "outer",
              "pivot", "plan", "pragma", "primary", "query", "raise", "recursive", "references", "reindex",
              "release", "rename", "replace", "restrict", "returning", "right", "rollback", "row", "savepoint",
              "select", "set", "table", "temp", "temporary", "then", "to", "transaction", "trigger", "union",
              "unique", "update", "using", "vacuum", "values", "view", "virtual", "when", "where", "with",
              "without", "pack", "zap", "char", "varchar", "numeric", "integer", "int", "float", "double",
              "date", "datetime", "logical", "memo", "blob", "boolean", "currency", "DEFINE"})
            set.insert(QString::fromLatin1(word).toLower());
        return set;
    }();
    return words;
}

bool IsWordChar(QChar ch) { return ch.isLetterOrNumber() || ch == '_'; }

}  // namespace

TSyntaxLanguage LanguageOfFile(const std::string& fileName) {
    const std::string ext = LowerCase(ExtractFileExt(fileName));
    if (ext == ".sql") return TSyntaxLanguage::Sql;
    if (ext == ".json" || ext == ".js") return TSyntaxLanguage::JavaScript;
    if (ext == ".xml") return TSyntaxLanguage::Xml;
    if (ext == ".bat" || ext == ".cmd" || ext == ".sh") return TSyntaxLanguage::Batch;
    if (ext == ".ini") return TSyntaxLanguage::Ini;
    return TSyntaxLanguage::None;
}

TSyntaxHighlighter::TSyntaxHighlighter(QTextDocument* document, TSyntaxLanguage language)
    : QSyntaxHighlighter(document), language_(language), commentFormat_(Format(kComment, false, true)) {
    switch (language) {
    case TSyntaxLanguage::Sql: break;  // read token by token in HighlightSql
    case TSyntaxLanguage::JavaScript:
        AddRule("\\b(true|false|null|var|let|const|function|return|if|else|for|while|new|this)\\b", Format(kKeyword, true));
        AddRule("-?\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?\\b", Format(kNumber));
        AddRule("\"(\\\\.|[^\"\\\\])*\"\\s*(?=:)", Format(kName));
        AddRule("\"(\\\\.|[^\"\\\\])*\"(?!\\s*:)|'(\\\\.|[^'\\\\])*'", Format(kText));
        AddRule("//[^\n]*", commentFormat_);
        commentStart_ = QRegularExpression("/\\*");
        commentEnd_ = QRegularExpression("\\*/");
        break;
    case TSyntaxLanguage::Xml:
        AddRule("</?[A-Za-z_][\\w:.-]*|/?>|<\\?[\\w:.-]*|\\?>", Format(kTag, true));
        AddRule("\\b[A-Za-z_][\\w:.-]*(?==)", Format(kName));
        AddRule("\"[^\"]*\"|'[^']*'", Format(kText));
        AddRule("&[\\w#]+;", Format(kPlaceholder));
        commentStart_ = QRegularExpression("<!--");
        commentEnd_ = QRegularExpression("-->");
        break;
    case TSyntaxLanguage::Batch:
        AddRule("\\b(if|then|else|elif|fi|for|do|done|while|case|esac|exit|set|echo|cd|call|goto|exec|export)\\b",
                Format(kKeyword, true), QRegularExpression::CaseInsensitiveOption);
        AddRule("\\$\\{?\\w+\\}?|%\\w+%|%~?\\d", Format(kPlaceholder));
        AddRule("\"(\\\\.|[^\"\\\\])*\"|'[^']*'", Format(kText));
        AddRule("(^|\\s)(#|::|[Rr][Ee][Mm]\\b)[^\n]*", commentFormat_);
        break;
    case TSyntaxLanguage::Ini:
        AddRule("^\\s*\\[[^\\]]*\\]", Format(kKeyword, true));
        AddRule("^[^=;#\\[]+(?==)", Format(kName));
        AddRule("^\\s*[;#][^\n]*", commentFormat_);
        break;
    case TSyntaxLanguage::None: break;
    }
}

void TSyntaxHighlighter::AddRule(const QString& pattern, const QTextCharFormat& format,
                                 QRegularExpression::PatternOptions options) {
    rules_.push_back({QRegularExpression(pattern, options), format});
}

void TSyntaxHighlighter::highlightBlock(const QString& text) {
    if (language_ == TSyntaxLanguage::Sql) {
        HighlightSql(text);
        return;
    }
    for (const TRule& rule : rules_) {
        auto matches = rule.Pattern.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.Format);
        }
    }
    if (!commentStart_.pattern().isEmpty()) HighlightBlockComments(text);
}

// SQL is read token by token, so that a quote inside a comment or a "--" inside a text keeps
// its meaning.
void TSyntaxHighlighter::HighlightSql(const QString& text) {
    const int n = int(text.size());
    int p = 0;
    setCurrentBlockState(0);
    if (previousBlockState() == kInComment) {
        const int end = int(text.indexOf("*/"));
        if (end < 0) {
            setFormat(0, n, commentFormat_);
            setCurrentBlockState(kInComment);
            return;
        }
        setFormat(0, end + 2, commentFormat_);
        p = end + 2;
    }
    while (p < n) {
        const QChar ch = text[p];
        if (ch == '-' && p + 1 < n && text[p + 1] == '-') {
            setFormat(p, n - p, commentFormat_);
            return;
        }
        if (ch == '/' && p + 1 < n && text[p + 1] == '*') {
            const int end = int(text.indexOf("*/", p + 2));
            if (end < 0) {
                setFormat(p, n - p, commentFormat_);
                setCurrentBlockState(kInComment);
                return;
            }
            setFormat(p, end + 2 - p, commentFormat_);
            p = end + 2;
        } else if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            const QChar close = ch == '[' ? QChar(']') : ch;
            int end = int(text.indexOf(close, p + 1));
            end = end < 0 ? n : end + 1;
            setFormat(p, end - p, ch == '\'' ? Format(kText) : Format(kName));
            p = end;
        } else if (ch == '&') {
            int end = p + 1;
            if (end < n && text[end] == '&') ++end;
            const int nameStart = end;
            while (end < n && IsWordChar(text[end])) ++end;
            if (end > nameStart) setFormat(p, end - p, Format(kPlaceholder, true));
            p = end;
        } else if (ch.isDigit()) {
            int end = p;
            while (end < n && (text[end].isDigit() || text[end] == '.')) ++end;
            setFormat(p, end - p, Format(kNumber));
            p = end;
        } else if (IsWordChar(ch)) {
            int end = p;
            while (end < n && IsWordChar(text[end])) ++end;
            if (SqlWords().contains(text.mid(p, end - p).toLower())) setFormat(p, end - p, Format(kKeyword, true));
            p = end;
        } else {
            ++p;
        }
    }
}

void TSyntaxHighlighter::HighlightBlockComments(const QString& text) {
    setCurrentBlockState(0);
    qsizetype start = 0;
    if (previousBlockState() != kInComment) start = commentStart_.match(text).capturedStart();
    while (start >= 0) {
        const auto end = commentEnd_.match(text, start);
        qsizetype length;
        if (!end.hasMatch()) {
            setCurrentBlockState(kInComment);
            length = text.size() - start;
        } else {
            length = end.capturedEnd() - start;
        }
        setFormat(int(start), int(length), commentFormat_);
        start = commentStart_.match(text, start + length).capturedStart();
    }
}
