// UBIFFEncodeTokenizer.h — cuts formula text (without "=") into the tokens the BIFF formula
// encoder parses: operators, references, names, numbers, strings, error constants and the
// pieces of sheet and external-book prefixes. Outside quotes the text is read upper-cased;
// references carry upper-case letters, names and files their own.
// List and decimal separators are those of the settings given (copied).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UFormatSettings.h"

enum TBIFFTokenKind : uint8_t {
    ttNone, ttAdd, ttConcat, ttSub, ttMul, ttDiv, ttPercent, ttPower, ttGT, ttGE, ttLT, ttLE, ttEQ, ttNE,
    ttParenL, ttParenR, ttSpace, ttListSep, ttVectL, ttVectR, ttFunc, ttRef, ttArea, ttRef3d, ttArea3d,
    ttRefX, ttAreaX, ttNumber, ttString, ttPath, ttFile, ttName, ttNameX, ttSheetName, ttSheetNameX, ttError
};

struct TBIFFToken {
    std::string Text;  // UTF-8: the characters covered, or the content of a string or file name
    TBIFFTokenKind Kind = ttNone;
};

class TBIFFEncodeTokenizer {
public:
    // Receives the tokenizer's errors (code and the text the message names).
    using TErrorEvent = std::function<void(int code, const std::string& text)>;

    explicit TBIFFEncodeTokenizer(const TFormatSettings& settings) : settings_(settings) {}
    // Fills the token list. Errors go to OnError and set the error flag; an error stops the
    // tokenizing. Raises EXLSError "Illegal use of decimal separator" and "Invalid name".
    void Tokenize(const std::string& text);
    void Clear();
    bool HadError() const { return error_; }
    const std::vector<TBIFFToken>& Tokens() const { return tokens_; }

    TErrorEvent OnError;

private:
    void Error(int code, const std::string& text);
    void Add(TBIFFTokenKind kind, std::u16string_view text);
    TBIFFTokenKind LastKind(size_t back = 0) const;
    // Length of a cell reference at `pos` (through its row digits), 0 when none starts there.
    size_t RefLength(size_t pos) const;
    void ReadReference(size_t& pos);
    void ReadName(size_t& pos);
    void ReadNumber(size_t& pos);
    void ReadString(size_t& pos);
    void ReadQuoted(size_t& pos);
    void ReadFile(size_t& pos);
    bool ReadError(size_t& pos);

    TFormatSettings settings_;
    std::vector<TBIFFToken> tokens_;
    std::u16string work_;     // upper-cased outside quotes
    std::u16string original_;
    bool error_ = false;
};
