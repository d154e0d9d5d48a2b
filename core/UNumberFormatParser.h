// UNumberFormatParser.h — classifies the spelling of a number text (decimal comma, trailing
// minus, yes/no word, hexadecimal, dollar amount, NumberInt(...)/NumberLong(...)) and rewrites
// values into number texts: for database parameters in the locale's notation ("DB") or for
// SQL literals with a point (any other target). Callers classify once per column; a value that
// does not fit its column's class is classified on its own, then read as a money amount (a
// currency sign or code before or after the number, as money formats show cells), and one that
// is no number at all raises EConvertError, which rejects its row.
#pragma once
#include <string>
#include <string_view>

#include "UFormatSettings.h"

enum TNumberFormat {
    nfUndefined,   // not yet classified
    nfNethedland,  // decimal comma or trailing minus
    nfBoolean,
    nfHex,
    nfDollar,
    nfNumberInt,
    nfNumberLong,
    nfNormal
};

// "nfNethedland" etc., as the log shows them.
const char* NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
public:
    // Keeps the decimal separator of `fs` (its thousands separator is taken to be the other of
    // "." and ",").
    explicit TNumberFormatParser(const TFormatSettings& fs);

    char DecimalSeparator() const { return decimalSeparator_; }

    // The class of a text, never nfUndefined. Tested in this order: dollar amount, decimal
    // comma, boolean word, hexadecimal, NumberInt/NumberLong, else normal.
    TNumberFormat GetNumberFormat(std::string_view text) const;
    // The number text of `text` for `target` ("DB" or any other, meaning SQL). `format` is the
    // column's class (nfUndefined: classify this text). Throws EConvertError when the text is
    // no number.
    std::string Normalize(std::string_view text, TNumberFormat format, std::string_view target) const;
    // In the locale's notation, no grouping.
    std::string NormalizeForDB(std::string_view text, TNumberFormat format) const;
    // With a point, no grouping.
    std::string NormalizeForSql(std::string_view text, TNumberFormat format) const;

    // Ends with "-", or holds a decimal comma; a number grouped in the locale's own way
    // ("1,234.50" under a point locale) is not.
    bool IsNethedland(std::string_view text) const;
    // Lower-cased and trimmed: true, false, y, n, yes, no, 是, 否.
    static bool IsBoolean(std::string_view text);
    // Digits and upper-case A–F with at least one letter, and not a number in exponent form
    // ("1E16" is a decimal number).
    static bool IsHex(std::string_view text);
    // The trimmed text begins with "$" or "US$".
    static bool IsDollar(std::string_view text);
    static bool IsNumberInt(std::string_view text);
    static bool IsNumberLong(std::string_view text);
    // True for a plain decimal number with a point and an optional exponent ("-1.5", "2.5E-3").
    static bool IsPlainNumber(std::string_view text);

    // A trailing "-" moves to the front (taking the part before the first "-"); then points
    // are removed and commas become points: "1.234,5" → "1234.5", "12-" → "-12".
    static std::string ParseNethedland(std::string_view text);
    // "1" for true, y, yes, 是; "0" otherwise.
    static std::string ParseBoolean(std::string_view text);
    // The hexadecimal value (up to 16 digits) in 15 significant digits: "FF" → "255". Throws
    // EConvertError for a text that is not hexadecimal.
    static std::string ParseHex(std::string_view text);
    // The text after the first "$", trimmed, without the commas of a "1,234.50" grouping.
    static std::string ParseDollar(std::string_view text);
    // The text after the first "NumberInt(" ("NumberLong("), without one trailing ")".
    static std::string ParseNumberInt(std::string_view text);
    static std::string ParseNumberLong(std::string_view text);

private:
    // The point form of `text` read as `format`, or false when the text does not fit it.
    bool TryCanonical(const std::string& text, TNumberFormat format, std::string& result) const;
    std::string Canonical(std::string_view text, TNumberFormat format) const;

    char decimalSeparator_;
};
