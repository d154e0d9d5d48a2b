#include "USqlScript.h"

#include "UStrUtils.h"

namespace {

enum TSqlCharKind : char { skCode = 'c', skQuoted = 'q', skComment = 'm' };

// The kind of every byte of `text`: code, inside quotes (with the quotes) or inside a comment.
// A doubled quote inside quotes closes and reopens them, which leaves it quoted.
std::string CharKinds(const std::string& text) {
    std::string kinds(text.size(), skCode);
    size_t p = 0;
    while (p < text.size()) {
        const char ch = text[p];
        size_t end = p + 1;
        char kind = skCode;
        if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            end = text.find(close, p + 1);
            end = end == std::string::npos ? text.size() : end + 1;
            kind = skQuoted;
        } else if (ch == '-' && text.compare(p, 2, "--") == 0) {
            end = text.find('\n', p);
            if (end == std::string::npos) end = text.size();
            kind = skComment;
        } else if (ch == '/' && text.compare(p, 2, "/*") == 0) {
            end = text.find("*/", p + 2);
            end = end == std::string::npos ? text.size() : end + 2;
            kind = skComment;
        }
        for (size_t i = p; i < end; ++i) kinds[i] = kind;
        p = end;
    }
    return kinds;
}

bool IsNameStart(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; }
bool IsNameChar(char ch) { return IsNameStart(ch) || (ch >= '0' && ch <= '9'); }
bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

// Calls `each(position, nameEnd)` for every macro of `text`.
template <class F>
void ForEachMacro(const std::string& text, F each) {
    const std::string kinds = CharKinds(text);
    for (size_t p = 0; p + 1 < text.size(); ++p) {
        if (text[p] != '&' || kinds[p] != skCode) continue;
        if ((p > 0 && text[p - 1] == '&') || text[p + 1] == '&' || !IsNameStart(text[p + 1])) continue;
        size_t end = p + 1;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        each(p, end);
        p = end - 1;
    }
}

// The first word of `text` after blanks, in lower case.
std::string FirstWord(const std::string& text) {
    size_t p = 0;
    while (p < text.size() && IsBlank(text[p])) ++p;
    size_t end = p;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    return LowerCase(text.substr(p, end - p));
}

}  // namespace

std::string TSqlStatement::FirstLine() const {
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        const std::string line = Trim(std::string_view(Text).substr(start, end - start));
        if (!line.empty()) return line;
        start = end + 1;
    }
    return std::string();
}

std::vector<TSqlStatement> SplitSqlStatements(const std::string& text) {
    const std::string kinds = CharKinds(text);
    std::vector<TSqlStatement> statements;
    size_t start = 0;
    int line = 1, startLine = 1;
    bool hasCode = false;
    auto finish = [&](size_t end) {
        if (hasCode) {
            TSqlStatement statement;
            // Leading blanks and comments go, so that the statement starts on its first line of code.
            size_t first = start;
            while (first < end && (IsBlank(text[first]) || kinds[first] == skComment)) {
                if (text[first] == '\n') ++startLine;
                ++first;
            }
            statement.Text = Trim(std::string_view(text).substr(first, end - first));
            statement.Number = int(statements.size()) + 1;
            statement.Line = startLine;
            statements.push_back(std::move(statement));
        }
        hasCode = false;
    };
    for (size_t p = 0; p < text.size(); ++p) {
        if (kinds[p] == skCode && text[p] == ';') {
            finish(p);
            start = p + 1;
            startLine = line;
            continue;
        }
        if (kinds[p] != skComment && !IsBlank(text[p])) hasCode = true;
        if (text[p] == '\n') ++line;
    }
    finish(text.size());
    return statements;
}

std::vector<std::string> FindSqlMacros(const std::string& text) {
    std::vector<std::string> names;
    ForEachMacro(text, [&](size_t p, size_t end) {
        const std::string name = text.substr(p + 1, end - p - 1);
        for (const auto& known : names)
            if (SameText(known, name)) return;
        names.push_back(name);
    });
    return names;
}

std::string ApplySqlMacros(const std::string& text, const std::map<std::string, std::string>& values) {
    std::string result;
    size_t copied = 0;
    ForEachMacro(text, [&](size_t p, size_t end) {
        const auto value = values.find(LowerCase(text.substr(p + 1, end - p - 1)));
        if (value == values.end()) return;
        result.append(text, copied, p - copied);
        result += value->second;
        copied = end;
    });
    result.append(text, copied, std::string::npos);
    return result;
}

bool IsQueryText(const std::string& text) {
    const std::string word = FirstWord(text);
    return word == "select" || word == "pragma";
}

bool CountsQueryRows(const std::string& text) {
    return FirstWord(text) != "pragma" && LowerCase(text).find(" pivot") == std::string::npos;
}
