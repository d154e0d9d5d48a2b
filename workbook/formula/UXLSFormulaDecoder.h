// UXLSFormulaDecoder.h — compiled formula tokens of the library's own set back to formula
// text (without "="). Separators come from the format settings: the list separator between
// arguments, table items and union operands; the array column separator ("\" where the
// decimal separator is ",", else ",") within an array row; ";" between array rows.
// The text compiles back to the same tokens under English settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UFormatSettings.h"

class IFormulaNameResolver;
class TXLSCellMMU;

class TXLSFormulaDecoder {
public:
    // `names` is borrowed and may be null.
    TXLSFormulaDecoder(const IFormulaNameResolver* names, const TFormatSettings& settings);

    // Decodes `length` bytes of tokens. `cells` resolves tokens that point at a master cell
    // (may be null otherwise); `sheetIndex` is the sheet of the formula (-1 none); with
    // `nameFlag` external books print as their link number. Throws EXLSError on a malformed
    // or unknown token; "???" when the tokens leave no text.
    std::string Decode(TXLSCellMMU* cells, int sheetIndex, bool nameFlag, const uint8_t* ptgs, size_t length);

private:
    std::string DecodeLevel(TXLSCellMMU* cells, int sheetIndex, bool nameFlag, const uint8_t* ptgs, size_t length,
                            int depth);
    std::string SheetPrefix(int sheet1, int sheet2) const;
    std::string BookPrefix(bool nameFlag, int book, int sheet1, int sheet2) const;

    const IFormulaNameResolver* names_;
    TFormatSettings settings_;
    std::string listSep_;
    std::string arrayColSep_;
};

// The A1 texts of the library's reference tokens, "$" from bit 15 of a column and bit 31
// of a row.
std::string PackedCellToRefStr(uint16_t col, uint32_t row);

// "Sheet1", "'My Sheet'", "Sheet1:Sheet3", "'A b:C'": one sheet or a range of sheets as formula
// text names it, quoted unless both names read back unquoted (letters, digits, "_" and ".",
// starting with a letter or "_"); quotes inside are doubled.
std::string SheetRangeText(const std::string& first, const std::string& last = std::string());
