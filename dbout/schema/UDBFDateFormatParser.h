// UDBFDateFormatParser.h — the date parser of the DBF destination. It rewrites the values of
// the masks it knows itself, runs the clean-up steps in its order, shows masks in the DBF
// notation and hands every date over as "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss".
#pragma once
#include <string>
#include <string_view>

#include "UDateFormatParser.h"
#include "UObject.h"

// Also a TObject, so that the class registry can make it by name (with the process's settings).
class TDBFDateFormatParser : public TDateFormatParser, public TObject {
public:
    TDBFDateFormatParser();
    explicit TDBFDateFormatParser(const TFormatSettings& fs);

    // Every "hh24" becomes "hh", then every "f" becomes "n".
    std::string TranslateMask(const std::string& mask) const override;

    // The value as the DBF engine reads it: "yyyy-mm-dd" for a date-only field (ftDate), else
    // "yyyy-mm-dd hh:nn:ss". The value is read by the mask option (a mask, a display name,
    // "detect per record" or "auto detect"); a value that makes no date raises EConvertError.
    // An empty value stays empty.
    std::string ConvertForField(std::string_view value, std::string_view maskOption, TFieldType type);

protected:
    void InitSupportedMasks() override;
    void ConvertSupportedMask() override;
    void CleanValue() override;
};
