// UXLSTokenizer.h — cuts formula text (A1 notation, "." decimals, "," lists) into a flat list
// of typed tokens for the formula encoder. It looks nothing up: whether a sheet, name,
// function or table exists is the encoder's business. Syntax errors go to the error manager.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXLSErrorManager;

// Token kinds.
enum TXLSTokenKind : uint8_t {
    xttNone = 0,          // a character no rule accepts (only when errors are collected)
    xttWhitespace = 1,    // whitespace without meaning; count
    xttListSep = 2,
    xttRefColon = 3,      // ":" inside a reference, sheet range or table reference
    xttSemicolon = 4,     // row separator of an array, or between table items
    xttTableSpace = 5,
    xttSheetEnd = 6,      // "!"
    xttLPar = 7,          // "(" that opens no function call
    xttRPar = 8,
    xttTableEnd = 10,
    xttSpace = 12,        // whitespace before classification; count
    xttErrNull = 13,      // .. 20: "#NULL!" .. "#GETTING_DATA"
    xttErrGettingData = 20,
    xttTrue = 21,
    xttFalse = 22,
    xttString = 23,
    xttArrayOpen = 24,
    xttArrayClose = 25,
    xttNumber = 26,
    xttPower = 27, xttMul, xttDiv, xttAdd, xttSub,
    xttUMinus = 32,
    xttUPlus = 33,
    xttConcat = 34, xttEQ, xttNE, xttLT, xttLE, xttGT, xttGE,
    xttPercent = 41,
    xttRangeOp = 42,      // ":" between two operands
    xttIsect = 43,        // spaces between two operands; count
    xttCol = 44, xttColAbs = 45, xttRow = 46, xttRowAbs = 47,  // 0-based values
    xttName = 52,
    xttFunc = 53,
    xttSheet = 54,
    xttWorkbook = 55,
    xttTable = 56,
    xttTableCol = 57,     // text keeps "'" escapes
    xttTableSpecial = 58, // text without "#"
};

enum TXLSTokenValueType : uint8_t { xtvNone, xtvInteger, xtvFloat, xtvChar, xtvText };

struct TXLSToken {
    uint32_t StartPos = 0;  // 1-based code-point index of the first character
    uint32_t EndPos = 0;
    uint8_t Kind = xttNone;
    uint8_t ValueType = xtvNone;
    char32_t Char = 0;
    int32_t Int = 0;
    double Float = 0;
    std::string Text;       // UTF-8
};

class TXLSTokenList {
public:
    int Count() const { return int(items_.size()); }
    const TXLSToken& GetItems(int index) const { return items_.at(size_t(index)); }
    TXLSToken& GetItems(int index) { return items_.at(size_t(index)); }
    const std::string& GetAsString(int index) const { return GetItems(index).Text; }
    // The last token, nullptr when empty.
    TXLSToken* Last() { return items_.empty() ? nullptr : &items_.back(); }
    // Kind of the last token that is not whitespace (kind 12), 0 when none.
    uint8_t LastKind() const;
    TXLSToken& Add(uint8_t kind, uint32_t start, uint32_t end);
    void Truncate(int count) { items_.resize(size_t(count)); }

private:
    std::vector<TXLSToken> items_;
};

class TXLSTokenizer {
public:
    // The error manager is borrowed.
    explicit TXLSTokenizer(TXLSErrorManager& errors);
    // English: "." decimal separator and "," list separator (the only setting used).
    void SetEnglish(bool english);
    void SetFormula(std::string_view text);
    // A new token list, nullptr when the text is empty or blank. Syntax errors are reported
    // to the error manager (which throws unless it collects them; then HadErrors() is true
    // and the list may hold kind-0 tokens).
    std::unique_ptr<TXLSTokenList> Tokenize();
    // A number's text (as the tokenizer accepts it) to its value; 0 when it is no number.
    double ParseFloat(std::string_view text) const;
    // True when the last Tokenize reported an error.
    bool HadErrors() const { return hadErrors_; }

private:
    char32_t Cur() const { return pos_ < text_.size() ? text_[pos_] : 0; }
    char32_t At(size_t p) const { return p < text_.size() ? text_[p] : 0; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    TXLSToken& Add(uint8_t kind, size_t start, size_t end);
    TXLSToken& AddText(uint8_t kind, size_t start, size_t end, const std::u32string& text);
    void Report(int code, const std::string& text = std::string());

    bool ReadElement();
    bool ReadOperand();
    bool ReadErrorConst();
    bool ReadBoolean();
    bool ReadRowRange();
    bool ReadNumber();
    bool ReadString();
    bool ReadArray();
    bool ReadArrayValue();
    bool ReadOperator();
    bool ReadReference();
    // 1 read a prefix, 0 none (position unchanged), -1 a malformed prefix was reported.
    int ReadPrefix();
    bool ReadUnquotedSheet();
    bool ReadA1(bool allowColumns);
    bool ReadName();
    bool ReadTableItems();
    bool ReadTableItem();
    void ClassifySpaces();

    TXLSErrorManager& errors_;
    std::u32string text_;
    size_t pos_ = 0;
    TXLSTokenList* list_ = nullptr;
    bool english_ = true;
    char32_t decimalSep_ = '.';
    char32_t listSep_ = ',';
    int parenDepth_ = 0;
    bool hadErrors_ = false;
};
