// UFormatSettings.h — the locale's number and date formats in one object.
// Built from the POSIX locale, or US English when the locale is C or POSIX. Every parser and
// formatter takes one explicitly; tests build theirs with UsEnglish() and adjust fields.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string CurrencyString = "$";
    // Where the currency symbol stands (the run-time library's codes): 0 "$1", 1 "1$", 2 "$ 1",
    // 3 "1 $".
    uint8_t CurrencyFormat = 0;
    // How negative amounts show, of the run-time library's codes those a POSIX locale can
    // describe: 0 "($1)", 1 "-$1", 4 "(1$)", 5 "-1$", 8 "-1 $", 9 "-$ 1", 14 "($ 1)", 15 "(1 $)".
    uint8_t NegCurrFormat = 0;
    // Date and time patterns in the run-time library's notation: d dd ddd dddd (day), m mm mmm
    // mmmm (month; letters of either case), yy yyyy, h hh, n nn (minutes; "mm" right after an
    // hour also means minutes), s ss, z zzz, AMPM. US English: "M/d/yyyy" and "h:mm:ss AMPM".
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    // Names in UTF-8, January first and Sunday first.
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;
    std::array<std::string, 7> LongDayNames;

    // US English, whatever the machine's locale.
    static TFormatSettings UsEnglish();
    // From the POSIX locale named (empty: the process environment's LC_ALL/LC_*/LANG);
    // US English for "C", "POSIX" or a locale that is not installed.
    static TFormatSettings FromLocale(const std::string& localeName = std::string());
};
