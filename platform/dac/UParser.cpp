#include "UParser.h"

#include <cctype>
#include "UStrUtils.h"

TParser::TParser(std::string text) : text_(std::move(text)) {}

const TKeywordTable& TParser::Keywords() const {
    static const TKeywordTable none;
    return none;
}

int TParser::KeywordCode(std::string_view name) const {
    const auto& table = Keywords();
    const auto it = table.find(UpperCase(name));
    return it == table.end() ? 0 : it->second;
}

namespace {

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

int SymbolCode(char c) {
    switch (c) {
    case '(': return lxLeftBracket;
    case ')': return lxRightBracket;
    case '*': return lxAsterisk;
    case ',': return lxComma;
    case '.': return lxPoint;
    case '/': return lxSlash;
    case ':': return lxColon;
    case ';': return lxSemicolon;
    case '=': return lxEqual;
    case '?': return lxQuestion;
    case '@': return lxAt;
    default: return lcSymbol;
    }
}

}  // namespace

int TParser::GetNext(std::string& lexem) {
    for (;;) {
        prevPos_ = pos_;
        const size_t n = text_.size();
        if (pos_ >= n) {
            lexem.clear();
            return lcEnd;
        }
        const size_t start = pos_;
        const unsigned char c = text_[pos_];
        int code;
        if (c <= ' ') {
            while (pos_ < n && (unsigned char)text_[pos_] <= ' ') ++pos_;
            code = lcBlank;
        } else if (c == '-' && pos_ + 1 < n && text_[pos_ + 1] == '-') {
            while (pos_ < n && text_[pos_] != '\n') ++pos_;
            code = lcComment;
        } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
            const size_t end = text_.find("*/", pos_ + 2);
            pos_ = end == std::string::npos ? n : end + 2;
            code = lcComment;
        } else if (c == '\'') {
            // A doubled apostrophe stands for one; an unclosed text runs to the end.
            ++pos_;
            while (pos_ < n) {
                if (text_[pos_] == '\'') {
                    if (pos_ + 1 < n && text_[pos_ + 1] == '\'') {
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                ++pos_;
            }
            code = lcString;
        } else if (IsQuote(char(c))) {
            // A doubled closing quote stands for one; an unclosed name runs to the end.
            const char close = CloseQuote(char(c));
            size_t end = text_.find(close, pos_ + 1);
            while (end != std::string::npos && end + 1 < n && text_[end + 1] == close) end = text_.find(close, end + 2);
            pos_ = end == std::string::npos ? n : end + 1;
            code = lcIdent;
        } else if (std::isdigit(c) ||
                   (char(c) == decSeparator_ && pos_ + 1 < n && std::isdigit((unsigned char)text_[pos_ + 1]))) {
            while (pos_ < n && std::isdigit((unsigned char)text_[pos_])) ++pos_;
            if (pos_ < n && text_[pos_] == decSeparator_) {
                ++pos_;
                while (pos_ < n && std::isdigit((unsigned char)text_[pos_])) ++pos_;
            }
            if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
                size_t p = pos_ + 1;
                if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
                if (p < n && std::isdigit((unsigned char)text_[p])) {
                    pos_ = p;
                    while (pos_ < n && std::isdigit((unsigned char)text_[pos_])) ++pos_;
                }
            }
            code = lcNumber;
        } else if (IsIdentStart(c)) {
            while (pos_ < n && IsIdentChar((unsigned char)text_[pos_])) ++pos_;
            const int kw = KeywordCode(std::string_view(text_).substr(start, pos_ - start));
            code = kw ? kw : lcIdent;
        } else {
            static const char* const pairs[] = {"<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
            code = SymbolCode(char(c));
            pos_ = start + 1;
            if (code == lcSymbol)
                for (const char* p : pairs)
                    if (text_.compare(start, 2, p) == 0) {
                        pos_ = start + 2;
                        break;
                    }
        }
        if ((code == lcBlank && omitBlank_) || (code == lcComment && omitComment_)) continue;
        lexem.assign(text_, start, pos_ - start);
        return code;
    }
}

bool TParser::ToLexem(int code) {
    std::string lexem;
    for (;;) {
        const int c = GetNext(lexem);
        if (c == code) return true;
        if (c == lcEnd) return false;
    }
}
