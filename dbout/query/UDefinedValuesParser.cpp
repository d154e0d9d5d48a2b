#include "UDefinedValuesParser.h"

#include "UStrUtils.h"

namespace {

bool IsSeparator(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

bool IsNameChar(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

// Calls `each` with every line of `text` (without its line break) and where it starts.
template <class F>
void ForEachLine(const std::string& text, F each) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        each(start, end);
        start = end + 1;
    }
}

}  // namespace

size_t NextTextParam(const std::string& text, size_t position, std::string& word) {
    word.clear();
    size_t p = position;
    for (;;) {
        while (p < text.size() && IsSeparator(text[p])) ++p;
        if (p + 1 < text.size() && text[p] == '"' && text[p + 1] == '"')
            p += 2;
        else
            break;
    }
    while (p < text.size() && !IsSeparator(text[p])) {
        if (text[p] == '"') {
            ++p;
            while (p < text.size() && text[p] != '"') word += text[p++];
            if (p < text.size()) ++p;
        } else {
            word += text[p++];
        }
    }
    return p;
}

int TextParamCount(const std::string& text) {
    int count = 0;
    std::string word;
    size_t p = NextTextParam(text, 0, word);
    for (;;) {
        p = NextTextParam(text, p, word);
        if (word.empty() && p >= text.size()) return count;
        ++count;
    }
}

std::string TextParamStr(const std::string& text, int index) {
    std::string word;
    size_t p = 0;
    for (int i = 0; i <= index; ++i) {
        p = NextTextParam(text, p, word);
        if (word.empty() && p >= text.size()) return std::string();
    }
    return word;
}

bool IsDefineLine(const std::string& line) {
    size_t p = 0;
    while (p < line.size() && IsSeparator(line[p])) ++p;
    if (line.compare(p, 6, "DEFINE") != 0) return false;
    return p + 6 == line.size() || IsSeparator(line[p + 6]);
}

void TDefinedValuesParser::ParseDefines() {
    values_.Clear();
    ForEachLine(lines_, [this](size_t start, size_t end) {
        const std::string line = lines_.substr(start, end - start);
        if (!IsDefineLine(line)) return;
        const std::string closed = ReplaceAll(ReplaceAll(line, " =", "="), "= ", "=");
        const int count = TextParamCount(closed);
        for (int i = 1; i <= count; ++i) {
            const std::string word = TextParamStr(closed, i);
            const size_t eq = word.find('=');
            if (eq == std::string::npos || values_.IndexOfName(word.substr(0, eq)) >= 0) continue;
            values_.Add(word);
        }
    });
}

void TDefinedValuesParser::ReplaceMacros() {
    if (values_.IsEmpty()) return;
    std::string result;
    result.reserve(lines_.size());
    size_t p = 0;
    while (p < lines_.size()) {
        if (lines_.compare(p, 2, "&&") == 0 && p + 2 < lines_.size() && IsNameChar(lines_[p + 2])) {
            size_t end = p + 2;
            while (end < lines_.size() && IsNameChar(lines_[end])) ++end;
            const int i = values_.IndexOfName(lines_.substr(p + 2, end - p - 2));
            if (i >= 0) {
                result += values_.ValueFromIndex(i);
                p = end;
                continue;
            }
            result.append(lines_, p, end - p);
            p = end;
            continue;
        }
        result += lines_[p++];
    }
    lines_ = std::move(result);
}

void TDefinedValuesParser::RemoveDefines() {
    std::string result;
    result.reserve(lines_.size());
    ForEachLine(lines_, [this, &result](size_t start, size_t end) {
        if (!IsDefineLine(lines_.substr(start, end - start))) result.append(lines_, start, end - start);
        if (end < lines_.size()) result += '\n';
    });
    lines_ = std::move(result);
}

std::string TDefinedValuesParser::AskValue(const std::string& name) const {
    std::string value;
    if (!OnAskValue || !OnAskValue("Set Value", "Enter value for \"" + name + "\"", value)) return std::string();
    return value;
}
