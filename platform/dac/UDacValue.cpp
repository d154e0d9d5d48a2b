#include "UDacValue.h"

#include <cmath>
#include <cstdio>
#include "UException.h"
#include "UStrUtils.h"

TDacValue TDacValue::Null() {
    TDacValue v;
    v.kind_ = TDacValueKind::Null;
    return v;
}

TDacValue TDacValue::FromBool(bool value) {
    TDacValue v;
    v.kind_ = TDacValueKind::Boolean;
    v.int_ = value ? 1 : 0;
    return v;
}

TDacValue TDacValue::FromInt(int64_t value) {
    TDacValue v;
    v.kind_ = TDacValueKind::Integer;
    v.int_ = value;
    return v;
}

TDacValue TDacValue::FromFloat(double value) {
    TDacValue v;
    v.kind_ = TDacValueKind::Float;
    v.float_ = value;
    return v;
}

TDacValue TDacValue::FromCurrency(double value) {
    TDacValue v;
    v.kind_ = TDacValueKind::Currency;
    v.float_ = value;
    return v;
}

TDacValue TDacValue::FromDateTime(TDateTime value) {
    TDacValue v;
    v.kind_ = TDacValueKind::DateTime;
    v.float_ = value;
    return v;
}

TDacValue TDacValue::FromString(std::string_view text) {
    TDacValue v;
    v.kind_ = TDacValueKind::String;
    v.text_.assign(text);
    return v;
}

void TDacValue::SetString(std::string_view text) {
    kind_ = TDacValueKind::String;
    int_ = 0;
    float_ = 0;
    blob_.reset();
    text_.assign(text);
}

TDacValue TDacValue::FromBlob(TBlobPtr blob) {
    if (!blob) return Null();
    TDacValue v;
    v.kind_ = TDacValueKind::Blob;
    v.blob_ = std::move(blob);
    return v;
}

TDacValue TDacValue::FromBytes(std::string_view bytes) {
    TDacValue v;
    v.kind_ = TDacValueKind::Bytes;
    v.text_.assign(bytes);
    return v;
}

namespace {

[[noreturn]] void CannotConvert(const char* to) {
    throw EConvertError(std::string("Could not convert the value to ") + to);
}

}  // namespace

bool TDacValue::AsBoolean() const {
    switch (kind_) {
    case TDacValueKind::Boolean:
    case TDacValueKind::Integer: return int_ != 0;
    case TDacValueKind::Float:
    case TDacValueKind::Currency:
    case TDacValueKind::DateTime: return float_ != 0;
    case TDacValueKind::String: {
        const std::string t = Trim(text_);
        if (SameText(t, "True")) return true;
        if (SameText(t, "False")) return false;
        int64_t n;
        if (TryStrToInt64(t, n)) return n != 0;
        throw EConvertError("'" + text_ + "' is not a valid boolean value");
    }
    default: CannotConvert("a boolean");
    }
}

int64_t TDacValue::AsInt64() const {
    switch (kind_) {
    case TDacValueKind::Boolean:
    case TDacValueKind::Integer: return int_;
    case TDacValueKind::Float:
    case TDacValueKind::Currency:
    case TDacValueKind::DateTime: {
        const double r = std::nearbyint(float_);
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) CannotConvert("an integer");
        return int64_t(r);
    }
    case TDacValueKind::String: {
        int64_t n;
        if (TryStrToInt64(text_, n)) return n;
        throw EConvertError("'" + text_ + "' is not a valid integer value");
    }
    default: CannotConvert("an integer");
    }
}

double TDacValue::AsFloat() const {
    switch (kind_) {
    case TDacValueKind::Boolean:
    case TDacValueKind::Integer: return double(int_);
    case TDacValueKind::Float:
    case TDacValueKind::Currency:
    case TDacValueKind::DateTime: return float_;
    case TDacValueKind::String: {
        double d;
        if (TryStrToFloat(text_, d, TFormatSettings::UsEnglish())) return d;
        throw EConvertError("'" + text_ + "' is not a valid floating point value");
    }
    default: CannotConvert("a number");
    }
}

TDateTime TDacValue::AsDateTime() const {
    if (kind_ == TDacValueKind::String) {
        // ISO texts: yyyy-mm-dd, optionally followed by hh:nn[:ss[.zzz]].
        int y, mo, d, h = 0, mi = 0, s = 0, ms = 0, n = 0;
        const char* t = text_.c_str();
        if (sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3) {
            TDateTime date;
            if (!TryEncodeDate(y, mo, d, date)) throw EConvertError("'" + text_ + "' is not a valid date");
            const char* rest = t + n;
            while (*rest == ' ' || *rest == 'T') ++rest;
            if (*rest) {
                char frac[8] = "";
                const int got = sscanf(rest, "%2d:%2d:%2d.%3[0-9]", &h, &mi, &s, frac);
                if (got < 2) throw EConvertError("'" + text_ + "' is not a valid date and time");
                if (frac[0]) {
                    std::string f(frac);
                    f.resize(3, '0');
                    ms = std::stoi(f);
                }
            }
            TDateTime time;
            if (!TryEncodeTime(h, mi, s, ms, time)) throw EConvertError("'" + text_ + "' is not a valid time");
            return date + time;
        }
        throw EConvertError("'" + text_ + "' is not a valid date");
    }
    return AsFloat();
}

std::string TDacValue::AsString() const {
    switch (kind_) {
    case TDacValueKind::Empty:
    case TDacValueKind::Null: return std::string();
    case TDacValueKind::Boolean: return int_ ? "True" : "False";
    case TDacValueKind::Integer: return std::to_string(int_);
    case TDacValueKind::Float:
    case TDacValueKind::Currency: return FloatToStr(float_, TFormatSettings::UsEnglish());
    case TDacValueKind::DateTime: {
        const auto fs = TFormatSettings::UsEnglish();
        const bool midnight = float_ == std::floor(float_);
        return FormatDateTime(midnight ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", float_, fs);
    }
    case TDacValueKind::String:
    case TDacValueKind::Bytes: return text_;
    case TDacValueKind::Blob: return blob_->Bytes();
    }
    return std::string();
}

bool TDacValue::operator==(const TDacValue& other) const {
    return kind_ == other.kind_ && int_ == other.int_ && float_ == other.float_ && Text() == other.Text();
}
