// UStrUtils.h — the run-time library's basic string routines over UTF-8 text.
// Case-insensitive comparisons fold ASCII and Latin-1 letters (À–Þ ↔ à–þ) the same way
// everywhere, as lookups of names require.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UFormatSettings.h"

// Trim removes characters at or below a blank (control characters included), as the
// run-time library does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII-only case mapping.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// ASCII and Latin-1 case mapping of UTF-8 text.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparisons folding ASCII and Latin-1 case.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
// Byte offset of the first case-folded occurrence of `needle`, or npos.
size_t PosText(std::string_view needle, std::string_view s);

// Every occurrence of `from` replaced by `to` (exact case).
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Splits at each occurrence of the one-character separator; an empty text gives one empty part.
std::vector<std::string> SplitByChar(std::string_view s, char separator);

// Whole-text integer parsing (optional sign, decimal digits, surrounding blanks allowed).
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
int StrToIntDef(std::string_view s, int fallback);
// Whole-text floating-point parsing with the settings' decimal separator (no thousands
// separators); accepts an exponent.
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);
// Shortest text that reads back as the same double ("0.1", "1E+20" as "1E20"), with the
// settings' decimal separator: 15 significant digits when that is exact, else 17.
std::string FloatToStr(double value, const TFormatSettings& fs);
