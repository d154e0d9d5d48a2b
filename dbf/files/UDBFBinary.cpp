#include "UDBFBinary.h"

#include <cmath>
#include <cstring>

#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

uint16_t SwapWord(uint16_t value) {
    return uint16_t(value << 8 | value >> 8);
}

uint32_t SwapLong(uint32_t value) {
    return __builtin_bswap32(value);
}

uint64_t SwapInt64(uint64_t value) {
    return __builtin_bswap64(value);
}

namespace {

TSortable8 BigEndian8(uint64_t bits) {
    TSortable8 out{};
    PutU64BE(out.data(), bits);
    return out;
}

TSortable4 BigEndian4(uint32_t bits) {
    TSortable4 out{};
    PutU32BE(out.data(), bits);
    return out;
}

bool AllZero(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bytes[i]) return false;
    return true;
}

constexpr uint64_t kTop64 = 0x8000000000000000ull;

}  // namespace

TSortable8 DoubleToSortable(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // Negative zero has the sign bit set but sorts as zero.
    if (value == 0) bits = 0;
    bits = (bits & kTop64) ? ~bits : bits ^ kTop64;
    return BigEndian8(bits);
}

double SortableToDouble(const uint8_t* bytes) {
    if (AllZero(bytes, 8)) return 0;
    uint64_t bits = GetU64BE(bytes);
    bits = (bits & kTop64) ? bits ^ kTop64 : ~bits;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

TSortable8 Int64ToSortable(int64_t value) {
    return BigEndian8(uint64_t(value) ^ kTop64);
}

TSortable4 Int32ToSortable(int32_t value) {
    if (value == INT32_MIN) throw EConvertError("Integer value $80000000 not allowed");
    if (value == 0) return TSortable4{};
    return Int32ToSortableKey(value);
}

TSortable4 Int32ToSortableKey(int32_t value) {
    return BigEndian4(uint32_t(value) ^ 0x80000000u);
}

int32_t SortableToInt32(const uint8_t* bytes) {
    if (AllZero(bytes, 4)) return 0;
    return int32_t(GetU32BE(bytes) ^ 0x80000000u);
}

// A date-time before 1899-12-30 keeps its time of day as a positive fraction (-1.25 is
// 1899-12-29 06:00), so days and time are split before they become one count.
TDateTime MSecsToDateTime(int64_t msecs) {
    if (msecs == 0) return 0;
    const int64_t dayNumber = msecs >= 0 ? msecs / kMSecsPerDay : -((-msecs + kMSecsPerDay - 1) / kMSecsPerDay);
    const double days = double(dayNumber - kDateDelta);
    const double time = double(msecs - dayNumber * kMSecsPerDay) / double(kMSecsPerDay);
    return days >= 0 ? days + time : days - time;
}

int64_t DateTimeToMSecs(TDateTime value) {
    const int64_t whole = std::llround(std::fabs(value) * double(kMSecsPerDay));
    const int64_t days = whole / kMSecsPerDay;
    return ((value < 0 ? -days : days) + kDateDelta) * kMSecsPerDay + whole % kMSecsPerDay;
}

TDateTime TimestampToDateTime(const uint8_t* bytes) {
    if (AllZero(bytes, 8)) return 0;
    const double msecs = GetF64BE(bytes);
    if (!std::isfinite(msecs) || std::fabs(msecs) > 9.2e18) return 0;
    return MSecsToDateTime(int64_t(msecs));
}

TSortable8 DateTimeToTimestamp(TDateTime value) {
    if (value == 0) return TSortable8{};
    return BigEndian8(std::bit_cast<uint64_t>(double(DateTimeToMSecs(value))));
}

// Julian day 2415018.5 is 1899-12-30 00:00.
double DateTimeToJulianDate(TDateTime value) {
    return value + 2415018.5;
}

TDateTime JulianDateToDateTime(double julian) {
    return julian - 2415018.5;
}

namespace {
std::string NameArea(const uint8_t* area, size_t size) {
    size_t n = 0;
    while (n < size && area[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(area), n);
}
}  // namespace

std::string DescriptorFieldName(const uint8_t* area) {
    return NameArea(area, 11);
}

std::string DescriptorFieldName7(const uint8_t* area) {
    return NameArea(area, 32);
}

std::string TagName11(const uint8_t* record) {
    return NameArea(record + 4, 11);
}

std::string TagName33(const uint8_t* record) {
    return NameArea(record + 4, 33);
}

TBcd IntToBcd(int32_t value) {
    TBcd bcd;
    const std::string text = std::to_string(value);
    bcd.Negative = value < 0;
    bcd.IntDigits = bcd.Negative ? text.substr(1) : text;
    return bcd;
}

size_t VirtualValueLength(const TVirtualValue& value) {
    switch (value.ValueType) {
    case vvText:
    case vvAnsiText:
    case vvWideText: return Utf8Length(value.Value.ToString());
    case vvBlob:
        if (value.Value.Kind() == TFieldVariant::vkBlob)
            return value.Value.AsBlob() ? value.Value.AsBlob()->Size() : 0;
        if (value.Value.Kind() == TFieldVariant::vkBytes) return value.Value.AsText().size();
        throw EConvertError(Format("Unknown v_type %d", int(value.Value.Kind())));
    default: throw EConvertError(Format("Unknown ValueType %d", int(value.ValueType)));
    }
}

std::string VirtualValueBytes(const TVirtualValue& value) {
    switch (value.ValueType) {
    case vvText: return value.Value.ToString();
    case vvAnsiText: return value.AnsiValue.empty() ? value.Value.ToString() : value.AnsiValue;
    case vvBlob:
        if (value.Value.Kind() == TFieldVariant::vkBlob)
            return value.Value.AsBlob() ? value.Value.AsBlob()->Bytes() : std::string();
        if (value.Value.Kind() == TFieldVariant::vkBytes) return value.Value.AsText();
        throw EConvertError(Format("Unknown v_type %d", int(value.Value.Kind())));
    default: throw EConvertError(Format("Unknown ValueType %d", int(value.ValueType)));
    }
}
