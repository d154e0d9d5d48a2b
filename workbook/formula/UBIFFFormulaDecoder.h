// UBIFFFormulaDecoder.h — BIFF formula tokens, as the records of an .xls file store them, back
// to formula text (without "="). Reads the BIFF8 token layouts and the older BIFF5/BIFF7 ones.
// Names, sheet prefixes and external references come from a callback; without one they print
// as placeholders ("[EXTERNNAME]", "[ExternSheet]!"). The bytes are untrusted: every token is
// checked against the length, and a malformed stream raises EXLSError.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct TFormatSettings;

// What the callback is asked for.
enum TBIFFNameKind : uint8_t {
    // A defined name (ptgName): nameIndex is the token's 1-based NAME index, index the sheet of
    // the formula (-1 when unknown).
    bnkDefinedName = 0,
    // An entry of the EXTERNSHEET list (0-based): with nameIndex -1 the prefix of a 3-D
    // reference, ending in "!"; otherwise the text of external name nameIndex (1-based).
    // value1 is the sheet of the formula (BIFF5/BIFF7 sheets have link tables of their own).
    bnkExternSheet = 2,
    // BIFF5/BIFF7 3-D reference into the own workbook: sheets value1 to value2 (0xFFFF: deleted);
    // the prefix ends in "!".
    bnkOwnSheets = 3,
    // The extended tokens 0x06 and 0x07: index the sheet, value1 the word at offset 2, value2
    // the byte at offset 4.
    bnkExtended = 4,
};
using TBIFFNameTextEvent =
    std::function<std::string(TBIFFNameKind kind, int index, int value1, int value2, int nameIndex)>;

struct TBIFFDecodeOptions {
    bool Biff8 = true;  // false: the BIFF5/BIFF7 token layouts
    int SheetIndex = -1;
    // The cell that relative tokens (ptgRefN, ptgAreaN) count from; negative parts count from 0.
    int BaseCol = -1, BaseRow = -1;
    TBIFFNameTextEvent OnNameText;
    // Argument and union separator (list separator), decimal separator of numbers and of the
    // array column separator ("\" where the decimal separator is ",", else ","). Null: US English.
    const TFormatSettings* Settings = nullptr;
    // Code page of the 8-bit texts of BIFF5/BIFF7 tokens; 0: each byte is the character of the
    // same value.
    int CodePage = 0;
};

// Decodes `length` bytes: the tokens, optionally behind the model's marker 0xFF, or behind
// 0xFE with a 16-bit length of the extra data (array constants) that follows the tokens.
// Array constants print as {1,2;3,4}, text constants with their quotes doubled, areas as
// A1:B2 (a whole column as A1:A65536). Gives "[ERROR]" when the tokens leave no text,
// "<Val missing>" for an absent operand, and "Unknown ptg[XX]" (ending the decoding) for an
// unknown token. Throws EXLSError for a token that runs past the end, for missing function
// arguments, for array values that are missing or malformed, and for text beyond 16,384
// characters (more than any spreadsheet program writes; it bounds the work on hostile input).
std::string DecodeBIFFFormula(const uint8_t* ptgs, size_t length, const TBIFFDecodeOptions& options);

// The bytes that the array constants and memory areas of a token stream take in the extra
// data behind it; EXLSError when the tokens or that data are malformed. Readers of records
// whose extra data is followed by more fields (NAME) use it to find where those start.
size_t BIFFFormulaExtraSize(const uint8_t* ptgs, size_t length, const uint8_t* extra, size_t extraLength,
                            bool biff8);

// The size of the token at `p` (its id first) in the given layout, or 0 for an id the layout
// does not know. `left` bytes are readable; EXLSError when the token's own length fields lie
// beyond them.
size_t BIFFTokenSize(const uint8_t* p, size_t left, bool biff8);
