// UBIFFUtils.h — small conversions of the .xls (BIFF) format: RK numbers, error bytes, the
// string layouts of BIFF records and area clipping. Byte inputs are views whose lengths are
// checked: too few bytes raise EFormatError instead of reading past the record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "UXc12Utils.h"

// The RK number: bit 1 set, a signed 30-bit integer in bits 2..31; clear, the upper 30 bits of
// a double whose lower 34 bits are 0; bit 0 set, that number divided by 100.
double DecodeRK(uint32_t value);
// The model's error of a BIFF error code (0x2B #GETTING_DATA included); errUnknown for a code
// without a name.
TXc12CellError BIFFErrorToCellError(uint8_t value);
// "#NULL!", "#DIV/0!", … for the BIFF codes; "#???" for anything else.
std::string BIFFErrorToText(uint8_t value);

// `n` bytes, each the character of the same value (Latin-1, no code page).
std::string ByteCharsToStr(std::string_view bytes, size_t n);
// [option byte][characters]: option 1 gives n UTF-16 units, any other value n bytes widened.
std::string BIFF8CharsToStr(std::string_view bytes, size_t n);
// Option byte 1 and the text's UTF-16 units (little-endian), appended to `out`.
void StrToUnicodeBIFFBuf(std::string_view text, std::string& out);
// A byte string: 1 and the 2n character bytes when the option byte is not 0, else 0 and n bytes.
std::string BIFFStrToFlaggedAnsi(std::string_view bytes, size_t n);
// First byte 0: the rest in the system code page; 1: the rest as UTF-16; else the whole string
// in the system code page.
std::string FlaggedAnsiToStr(std::string_view flagged);
// A short name of n characters behind an option byte (sheet names and the like).
std::string ShortBIFFStrToStr(std::string_view bytes, int n);
// The UTF-16 units of a zero-terminated buffer of `size` bytes, cut before the first zero unit.
std::string UTF16BufToStr(std::string_view buffer, int size);
// False when the area lies wholly outside a BIFF8 sheet (256 × 65536); else clipped to it.
bool ClipBIFF8Area(int& col1, int& row1, int& col2, int& row2);
// The value when its low 16 bits are at most 64 (the automatic colour), else 64.
int ClampColorIndex(int index);
// Upper case by Unicode rules (name lookups that ignore case).
std::string UnicodeUpperCase(std::string_view text);
