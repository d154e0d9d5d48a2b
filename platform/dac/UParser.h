// UParser.h — the lexer of the database-access layer: reads a statement text token by token
// (blanks, comments, identifiers, quoted names, strings, numbers, symbols, keywords) and
// answers each token's code. Dialects derive from it and give their keywords and quotes.
#pragma once
#include <map>
#include <string>
#include <string_view>

// Token codes that are not keywords or coded symbols. Keywords and symbols have codes above 0.
constexpr int lcEnd = 0;
constexpr int lcIdent = -1;    // a name, quoted or not (the lexem keeps its quotes)
constexpr int lcNumber = -2;
constexpr int lcString = -3;   // a text in apostrophes (the lexem keeps them)
constexpr int lcBlank = -4;
constexpr int lcComment = -5;
constexpr int lcSymbol = -6;   // a symbol without a code of its own ("+", "<>", ...)

// Codes of the symbols every dialect shares.
constexpr int lxLeftBracket = 8;    // (
constexpr int lxRightBracket = 9;   // )
constexpr int lxAsterisk = 10;      // *
constexpr int lxComma = 12;         // ,
constexpr int lxPoint = 14;         // .
constexpr int lxSlash = 15;         // /
constexpr int lxColon = 16;         // :
constexpr int lxSemicolon = 17;     // ;
constexpr int lxEqual = 19;         // =
constexpr int lxQuestion = 21;      // ?
constexpr int lxAt = 22;            // @

// Upper-cased keyword text → code.
using TKeywordTable = std::map<std::string, int, std::less<>>;

class TParser {
public:
    explicit TParser(std::string text);
    virtual ~TParser() = default;
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    void SetOmitBlank(bool on) { omitBlank_ = on; }
    void SetOmitComment(bool on) { omitComment_ = on; }
    void SetDecSeparator(char c) { decSeparator_ = c; }

    // Reads the next token: its code (a keyword or symbol code, or one of the lc codes above)
    // and its text as written.
    int GetNext(std::string& lexem);
    // Reads on to the next token of `code`; false (at the end) when there is none.
    bool ToLexem(int code);
    // Byte offset where the last token read starts, and the offset just after it.
    size_t PrevPos() const { return prevPos_; }
    size_t CurrPos() const { return pos_; }
    const std::string& Text() const { return text_; }

    // Keyword code of a name (any case), or 0 when it is no keyword of the dialect.
    int KeywordCode(std::string_view name) const;
    bool IsKeywordCode(int code) const { return code > 0 && !IsSymbolCode(code); }
    static bool IsSymbolCode(int code) { return code >= lxLeftBracket && code <= lxAt; }

    // Characters that open a quoted name, and the character that closes each.
    virtual bool IsQuote(char c) const { return c == '"'; }
    virtual char CloseQuote(char open) const { return open; }

protected:
    // The dialect's keywords; the base has none.
    virtual const TKeywordTable& Keywords() const;

private:
    std::string text_;
    size_t pos_ = 0;
    size_t prevPos_ = 0;
    bool omitBlank_ = true;
    bool omitComment_ = true;
    char decSeparator_ = '.';
};
