// UXLSMask.h — turns a number and the text of its number format ("#,##0.00", "0%",
// "dd/mm/yyyy hh:mm", "# ?/?", "0.00;[Red]-0.00") into the text a spreadsheet shows.
// Also the general number text: 15 significant digits, fixed or scientific, no grouping.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UDateTime.h"
#include "UFormatSettings.h"

// The text of a number in the General format: 15 significant digits (the value first rounded
// to 18 digits, ties to even), fixed notation for decimal exponents -3..15, otherwise
// scientific ("1E-5", "9.87654321098765E17"); the settings' decimal separator, no grouping.
// Negative zero gives "0".
std::string XLSFloatToGeneralText(double value, const TFormatSettings& fs);

// Item kinds of a parsed section.
enum TMaskKind : uint8_t {
    mkText = 0,         // "@", or the exponent marker (Text is "+" or "-")
    mkLiteral = 1,      // one character (Text)
    mkLiteralText = 2,  // quoted text or a currency tag's symbol (Text)
    mkDigitHash = 3, mkDigitQuestion = 4, mkDigitZero = 5,
    mkYear2 = 6, mkYear4 = 7,
    mkMonth = 8, mkMonth2 = 9, mkMonthShort = 10, mkMonthLong = 11, mkMonthLetter = 12,
    mkDay = 13, mkDay2 = 14, mkDayShort = 15, mkDayLong = 16,
    mkHour = 17, mkHour2 = 18, mkHour12 = 19, mkHour12_2 = 20,
    mkElapsedHours = 21, mkMinute = 22, mkMinute2 = 23, mkElapsedMinutes = 24,
    mkSecond = 25, mkSecond2 = 26, mkElapsedSeconds = 27,
    mkAMPM = 28, mkAmPmLower = 29, mkAP = 30,
    mkPoint = 31, mkPercent = 32, mkNumberStart = 33
};

struct TMaskData {
    TMaskKind Kind = mkLiteral;
    std::string Text;  // the literal (UTF-8), or the exponent sign
};

using TMaskDataList = std::vector<TMaskData>;

// Section flags.
enum : uint8_t {
    MASK_TEXT = 0x01, MASK_THOUSANDS = 0x02, MASK_POINT = 0x04, MASK_PERCENT = 0x08,
    MASK_EXPONENT = 0x10, MASK_DATE = 0x20, MASK_ZERO = 0x40
};

// A bracketed condition of a section ("[>=1000]"): the comparison and its number.
struct TMaskCondition {
    enum TOp : uint8_t { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
    TOp Op = None;
    double Value = 0;
    bool Holds(double x) const;
    // "[<0]": the section shows negative numbers, so it shows them without their sign.
    bool IsNegative() const { return Op == Less && Value == 0; }
};

struct TMaskSection {
    std::unique_ptr<TMaskDataList> Items;  // null when the section is absent or empty
    TMaskCondition Condition;
    int Color = 0;                         // 1..8 for a bracketed colour name, 0 for none
    uint8_t Flags = 0;
    int PointPos = -1;  // items up to and including the decimal point; -1 without one
    int Decimals = 0;   // digit placeholders after the point (exponent digits included)
    int Scaling = 0;    // "," after the last digit placeholder (each divides by 1000), at most 4
};

class TExcelMask {
public:
    explicit TExcelMask(const TFormatSettings& fs) : fs_(fs) {}

    // Parses a format text of any length.
    void Parse(const std::string& format);
    // The display text of `value` by the parsed format; the colour of the section used is kept.
    // Sections are chosen by their conditions or by sign as spreadsheets do; a section that is
    // there but empty shows nothing ("0;;" shows negatives and zero as "").
    std::string Format(double value);
    void Clear();

    // True when the format shows numbers as dates or times (its first section has date or time
    // codes): such a cell holds a date serial.
    bool IsDateFormat() const;
    // Workbooks in the 1904 date system: serial 0 is 1904-01-01. In the 1900 system serials 1 to
    // 59 are 1900-01-01 to 1900-02-28 and 60 is the spreadsheet's 1900-02-29.
    void SetDate1904(bool v) { date1904_ = v; }
    int LastColor() const { return lastColor_; }
    const TMaskSection& Section(int index) const { return sections_[index]; }

private:
    // The section that shows `value`, and whether it shows the value without its sign.
    const TMaskSection& ChooseSection(double value, bool& unsigned_) const;
    void ParseSection(const std::string& text, TMaskSection& sec, int index);
    std::string FormatSection(const TMaskSection& sec, double value);
    std::string FormatNumber(const TMaskSection& sec, double value);
    std::string FormatExponent(const TMaskSection& sec, double value);
    std::string FormatFraction(const TMaskSection& sec, double value, size_t slash);
    std::string FormatDate(const TMaskSection& sec, double value);
    // The calendar date of a whole serial in the workbook's date system.
    TDateParts SerialParts(long long days) const;

    TFormatSettings fs_;
    std::string format_;
    std::array<TMaskSection, 4> sections_;
    int sectionCount_ = 0;  // sections the text has, empty ones included (at most 4)
    int lastColor_ = 0;
    bool date1904_ = false;
};
