// Conversions of new field values for the binary field types.
#include "UDBFValueConv.h"

#include <cmath>

#include "UDBFDBase.h"
#include "UFormatSettings.h"
#include "UStrUtils.h"

namespace {

// 0001-01-01 and the day after 9999-12-31 as date-times.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

bool TextToDouble(const std::string& text, double& result) {
    const std::string t = Trim(text);
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.ThousandSeparator = 0;
    if (t.find('.') == std::string::npos && t.find(',') != std::string::npos) fs.DecimalSeparator = ',';
    return !t.empty() && TryStrToFloat(t, result, fs) && std::isfinite(result);
}

}  // namespace

bool VirtualValueToInt64(const TVirtualValue& value, int64_t& result) {
    const TFieldVariant& v = value.Value;
    switch (v.Kind()) {
    case TFieldVariant::vkInteger:
    case TFieldVariant::vkBoolean: result = v.AsInteger(); return true;
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkDate: {
        const double d = v.AsFloat();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
        result = int64_t(d);
        return true;
    }
    case TFieldVariant::vkText: {
        const std::string t = Trim(v.AsText());
        if (TryStrToInt64(t, result)) return true;
        double d = 0;
        if (!TextToDouble(t, d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
        result = int64_t(d);
        return true;
    }
    default: return false;
    }
}

bool VirtualValueToDouble(const TVirtualValue& value, double& result) {
    const TFieldVariant& v = value.Value;
    switch (v.Kind()) {
    case TFieldVariant::vkInteger:
    case TFieldVariant::vkBoolean: result = double(v.AsInteger()); return true;
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkDate: result = v.AsFloat(); return std::isfinite(result);
    case TFieldVariant::vkText: return TextToDouble(v.AsText(), result);
    default: return false;
    }
}

bool VirtualValueToDateTime(const TDBFDBase& table, const TVirtualValue& value, TDateTime& result) {
    const TFieldVariant& v = value.Value;
    switch (v.Kind()) {
    case TFieldVariant::vkDate:
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkInteger: result = v.AsFloat(); break;
    case TFieldVariant::vkText:
        if (!table.ParseTableDateTime(v.AsText(), result)) return false;
        break;
    default: return false;
    }
    return std::isfinite(result) && result >= kMinDateTime && result < kMaxDateTime;
}
