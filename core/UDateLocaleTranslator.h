// UDateLocaleTranslator.h — turns the local month names and AM/PM designators of a locale
// into the English words that date masks and databases expect ("Mär" → "mar", "nachm." → "PM").
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "UFormatSettings.h"

class TDateLocaleTranslator {
public:
    // Takes the names of `fs` (its AM/PM strings and short month names).
    explicit TDateLocaleTranslator(const TFormatSettings& fs);

    // Local AM designator, then local PM designator.
    const std::vector<std::string>& AmPmNames() const { return amPmNames_; }
    // The twelve local short month names, January first.
    const std::vector<std::string>& LocalMonthNames() const { return localMonthNames_; }
    // "jan" … "dec".
    const std::vector<std::string>& EnglishMonthNames() const { return englishMonthNames_; }

    // True when the text holds the local AM or PM designator (an empty one never matches).
    bool HasLocalAmPm(std::string_view text) const;
    // The first local AM designator becomes "AM", then the first local PM designator "PM".
    std::string TranslateAmPm(std::string_view text) const;
    // True when the text holds any local short month name (exact case).
    bool HasLocalMonthName(std::string_view text) const;
    // For each month in order, the first occurrence of its local name becomes its English name.
    std::string TranslateMonthNames(std::string_view text) const;
    // TranslateMonthNames, then in lower case each month's first English name becomes its number.
    std::string MonthNamesToNumbers(std::string_view text) const;

    // The month (1–12) that a whole word names: local or English, long or short, any case,
    // a trailing "." ignored, or a longer word that begins with a short name of three letters
    // or more (an inflected "марта", "Sept"); 0 when it names none.
    int MonthNumber(std::string_view word) const;

private:
    void InitAmPmNames(const TFormatSettings& fs);
    void InitLocalMonthNames(const TFormatSettings& fs);
    void InitEnglishMonthNames();

    std::vector<std::string> amPmNames_;
    std::vector<std::string> localMonthNames_;
    std::vector<std::string> localLongMonthNames_;
    std::vector<std::string> englishMonthNames_;
};

// Lower case of UTF-8 text for comparing words: ASCII, Latin-1, Greek and Cyrillic letters.
std::string FoldWordCase(std::string_view text);
