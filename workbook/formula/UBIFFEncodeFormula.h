// UBIFFEncodeFormula.h — compiles formula text (without "=") into BIFF8 formula tokens in a
// buffer of the caller: a recursive-descent parser over the tokens of TBIFFEncodeTokenizer that
// writes the tokens in reverse Polish order as it parses. Names, sheets and external books are
// resolved through the two lookup events the formula handler installs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "UBIFFEncodeTokenizer.h"
#include "UFormatSettings.h"

class TEncodeFormula {
public:
    // The 0-based index of a defined name, -1 when unknown. `sheet` is the sheet written in
    // front of the name ("" for none).
    using TNameIndexEvent = std::function<void(const std::string& name, const std::string& sheet, int& index)>;
    // Resolves a sheet, external sheet or external name to an EXTERNSHEET index (-1: unknown);
    // `index` receives the sheet or 0-based external-name index. `sheetFlag` is set for sheets.
    using TExternRefEvent = std::function<void(const std::string& path, const std::string& file, int& index,
                                               int& externSheet, bool sheetFlag, const std::string& name,
                                               const std::string& sheetName)>;
    // With an error event, errors are reported to it and the parse goes on.
    using TErrorEvent = std::function<void(TEncodeFormula& sender, int code, const std::string& text)>;

    // The boolean words are the workbook library's texts, read once here. `settings` (copied)
    // gives the list and decimal separators and the number format.
    explicit TEncodeFormula(const TFormatSettings& settings);
    TEncodeFormula(const TEncodeFormula&) = delete;
    TEncodeFormula& operator=(const TEncodeFormula&) = delete;

    // Writes the tokens of `text` to `buffer` (of `bufferSize` bytes) and returns their length.
    // `tokenClass` is 0x20 (reference), 0x40 (value) or 0x60 (array); 0 stands for 0x40.
    // A blank text is error 18 and gives 0. Raises EXLSError with the numbered messages (unless
    // an error event takes them), "Error in formula" when the tokenizer failed, and "Formula
    // buffer overflow." when the tokens do not fit; bytes already written stay in the buffer.
    int Encode(const std::string& text, uint8_t tokenClass, int formulaVersion, size_t bufferSize, uint8_t* buffer);

    TNameIndexEvent OnNameIndex;
    TExternRefEvent OnExternRef;
    TErrorEvent OnError;

private:
    void DoError(int code, const std::string& text);
    // Kind and text of the token `ahead` of the current one (ttNone and "" past the end).
    TBIFFTokenKind Kind(size_t ahead = 0) const;
    const std::string& Text(size_t ahead = 0) const;
    // Steps over space tokens; their number, at most 255.
    int SkipSpaces();
    void Write(const uint8_t* bytes, size_t n);
    void WriteByte(uint8_t b) { Write(&b, 1); }
    void Write16(uint16_t v);
    void WriteSpaces(int count, uint8_t type);

    void Expression(uint8_t tokenClass);
    // One left-associative level: `next` parses its operands, `idOf` gives the token id of
    // its operators (0 for a token that is none of them).
    void BinaryLevel(void (TEncodeFormula::*next)(), uint8_t (*idOf)(TBIFFTokenKind));
    void Comparison();
    void Concat();
    void Additive();
    void Multiplicative();
    void Power();
    void Percent();
    void Unary();
    void Primary();
    void Operand(int spaces);
    bool Encode3D();
    bool EncodeReference();
    void EncodeConstant();
    // A call; `spaces` stood in front of the function's name.
    void EncodeFunction(int spaces);
    void WriteRef(uint8_t id, const std::string& text, int externSheet);

    TBIFFEncodeTokenizer tokenizer_;
    TFormatSettings settings_;
    std::string trueWord_, falseWord_;
    std::string text_;
    uint8_t* buffer_ = nullptr;
    size_t size_ = 0;
    size_t written_ = 0;
    size_t pos_ = 0;
    uint8_t class_ = 0x40;
};
