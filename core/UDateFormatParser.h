// UDateFormatParser.h — turns the date texts of a source column into what a destination
// understands. Knows every mask of the detector, offers them as choices, detects the mask of a
// text or of a sample column, converts values by a chosen or detected mask and parses a text
// into a date-time. A destination derives from it to add the masks it rewrites itself, its
// clean-up order and its mask notation (the virtual operations). Create one with
// TDateFormatParser::Create<T>(...), which runs AfterConstruction.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UDateFormatDetector.h"
#include "UDateLocaleTranslator.h"
#include "UDateTime.h"
#include "UFieldTypes.h"
#include "UFormatSettings.h"

// Sample rows of a source: one list of cell texts per row.
using TSampleRows = std::vector<std::vector<std::string>>;

inline constexpr const char* kAutoDetect = "Auto Detect";
inline constexpr const char* kDetectPerRecord = "detect per record";

class TDateFormatParser {
public:
    // `fs` gives the local month names, AM/PM designators and the day/month order that settles
    // a text both orders fit.
    explicit TDateFormatParser(const TFormatSettings& fs);
    virtual ~TDateFormatParser();
    TDateFormatParser(const TDateFormatParser&) = delete;
    TDateFormatParser& operator=(const TDateFormatParser&) = delete;

    // Constructs a parser of class T and runs AfterConstruction on it.
    template <class T, class... Args>
    static std::unique_ptr<T> Create(Args&&... args) {
        auto parser = std::make_unique<T>(std::forward<Args>(args)...);
        parser->AfterConstruction();
        return parser;
    }
    // Fills the lists (fragments, mask patterns, display masks, supported masks, choices); the
    // virtual steps run in the class of the object. Runs once; later calls do nothing.
    void AfterConstruction();

    // TranslateMask of "yyyy-mm-dd hh24:mi:ss".
    std::string GetDefaultMask() const;
    // Empties the translation caches, then the mask of the text (kCannotDetect when none fits).
    // When several masks fit, the one in the locale's day/month order wins.
    std::string DetectMask(std::string_view text);
    // The mask of a column of samples (0-based column; empty cells skipped): "CANNOT DETECT"
    // without rows or column, kCannotDetect when no cell is recognised. See ChooseColumnMask.
    std::string DetectColumnMask(const TSampleRows& rows, size_t column);
    // As DetectColumnMask, skipping "N/A" cells too, in the destination's notation; the
    // default mask when nothing is recognised.
    std::string DetectColumnTargetMask(const TSampleRows& rows, size_t column);

    // Converts `value` by the option: kDetectPerRecord, a display name, or a mask itself.
    std::string ConvertValue(std::string_view value, std::string_view maskOption);
    // The date-time that `value` denotes under `mask`. A value that does not fit the mask is
    // read by its own detected mask; one that fits none, or whose parts make no date (month 13,
    // an unknown month name, hour 24), raises EConvertError.
    TDateTime ParseDateTime(std::string_view value, std::string_view mask) const;

    void ResetTranslationCache();

    // "Auto Detect" and every display name, in table order.
    const std::vector<std::string>& MaskChoices() const { return maskChoices_; }
    // Fragment expression → fragment name.
    const std::vector<std::pair<std::string, std::string>>& Fragments() const { return fragments_; }
    // Display name → mask.
    const std::vector<std::pair<std::string, std::string>>& DisplayMasks() const { return displayMasks_; }
    const std::vector<std::string>& SupportedMasks() const { return supportedMasks_; }
    const std::string& MaskOption() const { return maskOption_; }
    const std::string& CurrentMask() const { return currentMask_; }
    const std::string& CurrentValue() const { return currentValue_; }
    const TDateFormatDetector& Detector() const { return detector_; }
    const TDateLocaleTranslator& Translator() const { return translator_; }

    // The mask in the destination's notation (base: unchanged).
    virtual std::string TranslateMask(const std::string& mask) const;
    // TranslateMask of the detected mask, or the default mask when none is detected.
    virtual std::string DetectTargetMask(std::string_view text);
    // The mask to use for a field of `type` (base: unchanged).
    virtual std::string TranslateFieldMask(const std::string& mask, TFieldType type) const;

protected:
    // Fills SupportedMasks with the masks a destination converts itself (base: none).
    virtual void InitSupportedMasks();
    // Rewrites CurrentValue for a mask of SupportedMasks (base: nothing).
    virtual void ConvertSupportedMask();
    // Runs the clean-up steps in the destination's order (base: nothing).
    virtual void CleanValue();

    // Clean-up steps on CurrentValue / CurrentMask, for descendants.
    void TranslateMonthNames();
    void TranslateAmPm();
    void UnwrapISODate();
    void StripTimeZone();
    void StripTrailingZ();
    void StripFraction();
    // The first "T" (or "t") between two digits becomes a blank.
    void ReplaceTSeparator();
    void StripDayName();
    bool NeedsMonthTranslation();
    bool NeedsAmPmTranslation();
    bool IsISODateMask() const;
    bool HasTimeZone() const;
    bool HasFraction() const;
    bool HasDayName() const;
    // CurrentValue read as a spreadsheet serial number (always with "."): "hh:nn:ss" below 1,
    // "yyyy-mm-dd hh:nn:ss" with a fraction, else "yyyy-mm-dd". Raises EConvertError for a
    // text that is no number and for a number outside the date-time range.
    void ConvertExcelSerial();
    bool IsSupportedMask(std::string_view mask) const;

    std::vector<std::string>& SupportedMasksList() { return supportedMasks_; }
    void SetCurrentValue(std::string value) { currentValue_ = std::move(value); }
    void SetCurrentMask(std::string mask) { currentMask_ = std::move(mask); }

private:
    struct TPattern {
        std::string Mask;
        const TRegEx* Expression;          // the detector's
        std::vector<std::string> Groups;   // per capturing group: its fragment name or its text
    };

    void InitFragments();
    void InitMaskPatterns();
    void InitDisplayMasks();
    void InitMaskChoices();

    const TPattern* FindPattern(std::string_view mask) const;
    // Reads a prepared text by one pattern; false when the expression does not match.
    bool TryParse(const std::string& prepared, const TPattern& pattern, TDateTime& result) const;
    // Of masks in table order, the one in the locale's day/month order, else the first.
    std::string ChooseMask(const std::vector<std::string>& masks) const;
    // The mask that fits the most recognised cells; ties go to the locale's order, then the table.
    std::string ChooseColumnMask(const TSampleRows& rows, size_t column, bool skipNA) const;
    int LocaleScore(const std::string& mask) const;

    TFormatSettings settings_;
    std::string localeOrder_;  // "MDY", "DMY", "YMD" … from the short date format
    bool constructed_ = false;
    std::vector<std::pair<std::string, std::string>> fragments_;
    std::vector<TPattern> maskPatterns_;
    std::vector<std::pair<std::string, std::string>> displayMasks_;
    std::vector<std::string> supportedMasks_;
    std::vector<std::string> monthMaskCache_;
    std::vector<std::string> amPmMaskCache_;
    std::string maskOption_;
    std::string currentMask_;
    std::string currentValue_;
    TDateFormatDetector detector_;
    TDateLocaleTranslator translator_;
    std::vector<std::string> maskChoices_;
};
