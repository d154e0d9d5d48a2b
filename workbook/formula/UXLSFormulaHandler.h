// UXLSFormulaHandler.h — the formula services of a workbook: compile formula text into the
// library's tokens, decode tokens back to text, move the relative references of a shared
// formula to another cell, and walk a token stream. The workbook creates one handler;
// EncodeFormulaText and GetFormulaRefArea serve callers without one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UFormatSettings.h"
#include "UXLSFormulaDecoder.h"
#include "UXLSTokenizer.h"

class TXLSErrorManager;
class TXLSCellMMU;
class IFormulaNameResolver;
class TFormulaHandler;
struct TXLSFormulaRefArea;

// Raised for a user function while formulas are evaluated; nothing evaluates formulas here,
// so the event is only kept.
using TUserFunctionEvent = std::function<void(const std::string& name, void* data)>;

class TXLSFormulaHandler {
public:
    // All three are borrowed; `names` may be null. `settings` gives the separators of
    // decoded text (the system's in the program, explicit in tests).
    TXLSFormulaHandler(TXLSErrorManager& errors, const IFormulaNameResolver* names, const TFormatSettings& settings);

    // Compiles `text` (without "="); the length of the tokens in `ptgs`, or 0 (and `ptgs`
    // empty) when the text is blank or does not compile. Never throws for bad text: what the
    // tokenizer and encoder report still reaches the error manager's count, list or handler.
    // `sheetIndex` selects sheet-local names (-1: global only).
    int EncodeFormula(std::string_view text, std::vector<uint8_t>& ptgs, int sheetIndex = -1);

    // The text of compiled tokens. Tokens that are one 0xB9 token are those of the master
    // cell in `cells`. Streams starting with 0xFE or 0xFF are BIFF tokens of an .xls file,
    // decoded with the names and sheets of the BIFF handler when one is set (placeholders
    // otherwise). Malformed tokens raise EXLSError.
    std::string DecodeFormula(TXLSCellMMU* cells, int sheetIndex, int nameFlag, const uint8_t* ptgs, size_t length);

    // The formula handler of the .xls workbook whose formulas the model holds as BIFF tokens;
    // null for other workbooks. Borrowed: it must outlive its use or be reset.
    void SetBiffFormulas(const TFormulaHandler* biff) { biff_ = biff; }
    const TFormulaHandler* BiffFormulas() const { return biff_; }

    // GetFormulaRefArea of the workbook's tokens, the sheet given as the model's sheet index.
    int FormulaRefArea(const uint8_t* ptgs, size_t length, TXLSFormulaRefArea& area) const;

    // Adds the offsets to the relative parts of every cell and area reference, in place.
    // A reference that leaves the sheet becomes its error form. The spanning dimension of a
    // whole-column or whole-row reference stays as it is.
    static void RelocateFormula(uint8_t* ptgs, size_t length, int colOffset, int rowOffset);

    const TUserFunctionEvent& GetOnUserFunction() const { return onUserFunction_; }
    void SetOnUserFunction(TUserFunctionEvent e) { onUserFunction_ = std::move(e); }

private:
    // The position in the BIFF handler's sheet list of the model's sheet `sheetIndex`.
    int BiffSheet(int sheetIndex) const;

    TXLSErrorManager& errors_;
    const IFormulaNameResolver* names_;
    TXLSTokenizer tokenizer_;
    TXLSFormulaDecoder decoder_;
    TFormatSettings settings_;
    const TFormulaHandler* biff_ = nullptr;
    TUserFunctionEvent onUserFunction_;
};

// EncodeFormula with a tokenizer of its own.
int EncodeFormulaText(TXLSErrorManager& errors, const IFormulaNameResolver* names, std::string_view text,
                      std::vector<uint8_t>& ptgs, int sheetIndex = -1);

// Rows and columns with the absolute bits of the library's tokens (bit 31 of a row, bit 15 of
// a column), also for BIFF tokens, whose relative bits are turned into those.
struct TXLSFormulaRefArea {
    int32_t SheetIndex = 0;
    int32_t Row1 = 0, Row2 = 0;
    int32_t Col1 = 0, Col2 = 0;
};

// 1 when the tokens are one cell on a sheet (0xA2), 2 one area on a sheet (0xA6), 0
// otherwise. BIFF tokens (behind 0xFE or 0xFF) that are one ptgRef3d or ptgArea3d give 1 or 2
// when their EXTERNSHEET entry in `biff` names one sheet of the own workbook (its position in
// the sheet list), 3 for a reference into another workbook, 0 otherwise (also without `biff`).
int GetFormulaRefArea(const uint8_t* ptgs, size_t length, TXLSFormulaRefArea& area,
                      const TFormulaHandler* biff = nullptr);

// Steps token by token through a stream of either token set. Throws EXLSError for id 0, an
// unknown id or a token that runs past the end.
class TXLSIteratePtgs {
public:
    TXLSIteratePtgs(const uint8_t* ptgs, size_t length) : pos_(ptgs), left_(length) {}
    // Steps over one token; false when none is left.
    bool Next();
    // The start of the token last stepped over.
    const uint8_t* Current() const { return current_; }

private:
    const uint8_t* pos_;
    const uint8_t* current_ = nullptr;
    size_t left_;
};
