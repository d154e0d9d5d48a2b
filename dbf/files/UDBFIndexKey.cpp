// Index keys of MDX and CDX tags.
#include "UDBFIndexKey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "UException.h"
#include "UFormat.h"

namespace {

constexpr int kNumericBias = 52;   // byte 0 of a dBase numeric key: 52 + the decimal exponent
constexpr int kNumericDigits = 20;  // digit nibbles of a dBase numeric key

[[noreturn]] void UnknownKeyType(char keyType) {
    throw EFormatError(Format("Unknown fType %c", keyType ? keyType : '?'));
}

void PutBytes(std::string& key, size_t at, const uint8_t* bytes, size_t count) {
    if (at >= key.size()) return;
    std::memcpy(key.data() + at, bytes, std::min(count, key.size() - at));
}

template <size_t N>
void PutArray(std::string& key, size_t at, const std::array<uint8_t, N>& bytes) {
    PutBytes(key, at, bytes.data(), N);
}

// The shortest decimal text of a double ("12.5", "-0.001").
std::string ShortestText(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

const std::string& DigitsOf(const TIndexKeyValue& v, std::string& scratch) {
    if (!v.Digits.empty()) return v.Digits;
    scratch = ShortestText(v.Real);
    return scratch;
}

int Sign(double a, double b) {
    // NaN from a damaged key sorts as equal rather than breaking the order's contract.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareCharacters(const uint8_t* a, const uint8_t* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (a[i] == 0 && b[i] == 0) return 0;
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int CompareBytes(const uint8_t* a, const uint8_t* b, size_t length) {
    const int c = std::memcmp(a, b, length);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

TIndexKeyValue TIndexKeyValue::Text(std::string bytes) {
    TIndexKeyValue v;
    v.Kind = kvText;
    v.Bytes = std::move(bytes);
    return v;
}

TIndexKeyValue TIndexKeyValue::Number(double value, std::string digits) {
    TIndexKeyValue v;
    v.Kind = kvNumber;
    v.Real = value;
    v.Digits = std::move(digits);
    return v;
}

TIndexKeyValue TIndexKeyValue::Date(double julianDay) {
    TIndexKeyValue v;
    v.Kind = kvDate;
    v.Julian = julianDay;
    return v;
}

TIndexKeyValue TIndexKeyValue::DateTime(double value) {
    TIndexKeyValue v;
    v.Kind = kvDateTime;
    v.Real = value;
    return v;
}

TIndexKeyValue TIndexKeyValue::Integer32(int64_t value) {
    TIndexKeyValue v;
    v.Kind = kvInteger;
    v.Integer = value;
    v.Real = double(value);
    return v;
}

// ---------------------------------------------------------------------------------------
// dBase numeric keys

TDBaseNumeric DBaseNumericOfText(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string intPart, fracPart;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') intPart += text[i++];
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fracPart += text[i++];
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size() || (intPart.empty() && fracPart.empty()))
        throw EConvertError(Format("\"%s\" is not a number", std::string(text).c_str()));
    // Significant digits d1 d2 ... with value 0.d1d2... x 10^exponent.
    const size_t firstInt = intPart.find_first_not_of('0');
    std::string digits;
    int exponent = 0;
    if (firstInt != std::string::npos) {
        digits = intPart.substr(firstInt) + fracPart;
        exponent = int(intPart.size() - firstInt);
    } else {
        const size_t firstFrac = fracPart.find_first_not_of('0');
        if (firstFrac != std::string::npos) {
            digits = fracPart.substr(firstFrac);
            exponent = -int(firstFrac);
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.size() > size_t(kNumericDigits))
        throw EConvertError(Format("\"%s\" has more digits than a numeric key holds", std::string(text).c_str()));
    TDBaseNumeric key;
    if (digits.empty()) {
        key.IntLen = uint8_t(kNumericBias);
        key.SignScaleUnk = 0x01;
        return key;
    }
    if (exponent + kNumericBias < 0 || exponent + kNumericBias > 255)
        throw EConvertError(Format("\"%s\" is out of the range of a numeric key", std::string(text).c_str()));
    key.IntLen = uint8_t(kNumericBias + exponent);
    key.SignScaleUnk = uint8_t((negative ? 0x80 : 0) | (digits.size() << 2) | 0x01);
    for (size_t d = 0; d < digits.size(); ++d) {
        const uint8_t nibble = uint8_t(digits[d] - '0');
        key.Fraction[d / 2] |= d % 2 ? nibble : uint8_t(nibble << 4);
    }
    return key;
}

TBcd DBaseNumericToBcd(const TDBaseNumeric& key) {
    const int intDigits = int(key.IntLen) - kNumericBias;
    const int count = (key.SignScaleUnk >> 2) & 0x1F;
    const int precision = std::min(kNumericDigits, std::max(count, intDigits));
    std::string digits;
    for (int d = 0; d < precision; ++d) {
        const uint8_t b = key.Fraction[size_t(d / 2)];
        const int nibble = d % 2 ? (b & 0x0F) : (b >> 4);
        digits += char('0' + std::min(nibble, 9));
    }
    TBcd bcd;
    bcd.Negative = (key.SignScaleUnk & 0x80) != 0;
    if (intDigits >= precision) {
        bcd.IntDigits = digits + std::string(size_t(intDigits - precision), '0');
    } else if (intDigits > 0) {
        bcd.IntDigits = digits.substr(0, size_t(intDigits));
        bcd.FracDigits = digits.substr(size_t(intDigits));
    } else {
        bcd.FracDigits = std::string(size_t(-intDigits), '0') + digits;
    }
    return bcd;
}

TDBaseNumeric BcdToDBaseNumeric(const TBcd& bcd) {
    std::string text = bcd.Negative ? "-" : "";
    text += bcd.IntDigits.empty() ? "0" : bcd.IntDigits;
    if (!bcd.FracDigits.empty()) text += "." + bcd.FracDigits;
    return DBaseNumericOfText(text);
}

std::string DBaseNumericText(const uint8_t* key) {
    TDBaseNumeric n;
    n.IntLen = key[0];
    n.SignScaleUnk = key[1];
    std::memcpy(n.Fraction.data(), key + 2, 10);
    TBcd bcd = DBaseNumericToBcd(n);
    const size_t i = bcd.IntDigits.find_first_not_of('0');
    std::string intPart = i == std::string::npos ? "0" : bcd.IntDigits.substr(i);
    while (!bcd.FracDigits.empty() && bcd.FracDigits.back() == '0') bcd.FracDigits.pop_back();
    std::string text = intPart;
    if (!bcd.FracDigits.empty()) text += "." + bcd.FracDigits;
    if (bcd.Negative && text != "0") text.insert(text.begin(), '-');
    return text;
}

namespace {

// A dBase numeric key as sign, exponent and significant digits, for comparison.
struct TNumericParts {
    int sign = 0;  // -1, 0, 1
    int exponent = 0;
    std::string digits;
};

TNumericParts PartsOf(const uint8_t* key) {
    TDBaseNumeric n;
    n.IntLen = key[0];
    n.SignScaleUnk = key[1];
    std::memcpy(n.Fraction.data(), key + 2, 10);
    const TBcd bcd = DBaseNumericToBcd(n);
    std::string all = bcd.IntDigits + bcd.FracDigits;
    int exponent = int(bcd.IntDigits.size());
    const size_t first = all.find_first_not_of('0');
    TNumericParts p;
    if (first == std::string::npos) return p;
    exponent -= int(first);
    all.erase(0, first);
    while (!all.empty() && all.back() == '0') all.pop_back();
    p.sign = bcd.Negative ? -1 : 1;
    p.exponent = exponent;
    p.digits = std::move(all);
    return p;
}

}  // namespace

int CompareDBaseNumeric(const uint8_t* a, const uint8_t* b) {
    const TNumericParts x = PartsOf(a), y = PartsOf(b);
    if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
    if (x.sign == 0) return 0;
    int magnitude = 0;
    if (x.exponent != y.exponent)
        magnitude = x.exponent < y.exponent ? -1 : 1;
    else
        magnitude = x.digits.compare(y.digits) < 0 ? -1 : (x.digits == y.digits ? 0 : 1);
    return x.sign * magnitude;
}

// ---------------------------------------------------------------------------------------
// Building keys

std::string MakeMDXKey(char keyType, int length, const TIndexKeyValue& value) {
    if (length < 1) throw EFormatError(Format("Index key length %d is invalid", length));
    std::string key(size_t(length), '\0');
    const bool null = value.Kind == TIndexKeyValue::kvNull;
    std::string scratch;
    switch (keyType) {
    case 'C':
        std::fill(key.begin(), key.end(), ' ');
        if (null) break;
        if (value.Kind != TIndexKeyValue::kvText) throw EFormatError("A character key needs a text value");
        PutBytes(key, 0, reinterpret_cast<const uint8_t*>(value.Bytes.data()), value.Bytes.size());
        break;
    case 'N':
    case 'F': {
        if (null) break;
        if (value.Kind != TIndexKeyValue::kvNumber && value.Kind != TIndexKeyValue::kvInteger)
            throw EFormatError("A numeric key needs a number");
        const TDBaseNumeric n = DBaseNumericOfText(DigitsOf(value, scratch));
        const uint8_t head[2] = {n.IntLen, n.SignScaleUnk};
        PutBytes(key, 0, head, 2);
        PutBytes(key, 2, n.Fraction.data(), n.Fraction.size());
        break;
    }
    case 'D': {
        if (null) break;
        if (value.Kind != TIndexKeyValue::kvDate) throw EFormatError("A date key needs a date");
        uint64_t bits;
        std::memcpy(&bits, &value.Julian, 8);
        for (size_t i = 0; i < 8 && i < key.size(); ++i) key[i] = char(bits >> (8 * i));
        break;
    }
    case 'I':
    case '+':
        // The sortable form whose zero is 80 00 00 00, so that 0 sorts between -1 and 1.
        if (!null) PutArray(key, 0, Int32ToSortableKey(int32_t(value.Integer ? value.Integer : int64_t(value.Real))));
        break;
    case 'O':
        if (!null) PutArray(key, 0, DoubleToSortable(value.Real));
        break;
    case '@':
        if (!null) PutArray(key, 0, DateTimeToTimestamp(value.Real));
        break;
    default: UnknownKeyType(keyType);
    }
    return key;
}

std::string MakeCDXKey(char keyType, int length, bool nullable, const TIndexKeyValue& value) {
    if (length < 1 || (nullable && length < 2)) throw EFormatError(Format("Index key length %d is invalid", length));
    std::string key(size_t(length), '\0');
    const bool null = value.Kind == TIndexKeyValue::kvNull;
    const size_t at = nullable ? 1 : 0;
    if (keyType == 'C') std::fill(key.begin(), key.end(), ' ');
    if (nullable && !null) key[0] = char(0x80);
    if (null) {
        if (keyType == 'L' && !nullable) key[0] = ' ';
        return key;
    }
    switch (keyType) {
    case 'C':
    case 'V':
    case 'Q':
        if (value.Kind != TIndexKeyValue::kvText) throw EFormatError("A character key needs a text value");
        PutBytes(key, at, reinterpret_cast<const uint8_t*>(value.Bytes.data()), value.Bytes.size());
        break;
    case 'N':
    case 'F':
    case 'B':
        if (value.Kind != TIndexKeyValue::kvNumber && value.Kind != TIndexKeyValue::kvInteger &&
            value.Kind != TIndexKeyValue::kvCurrency)
            throw EFormatError("A numeric key needs a number");
        PutArray(key, at, DoubleToSortable(value.Kind == TIndexKeyValue::kvCurrency ? double(value.Integer) / 10000
                                                                                      : value.Real));
        break;
    case 'D':
        if (value.Kind != TIndexKeyValue::kvDate) throw EFormatError("A date key needs a date");
        PutArray(key, at, DoubleToSortable(value.Julian));
        break;
    case 'T':
        if (value.Kind != TIndexKeyValue::kvDateTime && value.Kind != TIndexKeyValue::kvDate)
            throw EFormatError("A date-time key needs a date-time");
        PutArray(key, at, DoubleToSortable(value.Kind == TIndexKeyValue::kvDate
                                               ? value.Julian
                                               : DateTimeToJulianDate(value.Real) + 0.5));
        break;
    case 'I':
        PutArray(key, at, Int32ToSortableKey(int32_t(value.Kind == TIndexKeyValue::kvInteger ? value.Integer
                                                                                              : int64_t(value.Real))));
        break;
    case 'Y':
        PutArray(key, at, Int64ToSortable(value.Kind == TIndexKeyValue::kvCurrency
                                              ? value.Integer
                                              : int64_t(std::llround(value.Real * 10000))));
        break;
    case 'L': key[at] = value.Integer ? 'T' : 'F'; break;
    default: UnknownKeyType(keyType);
    }
    return key;
}

// ---------------------------------------------------------------------------------------
// Order

int CompareIndexKeys(TIndexFileType kind, char keyType, const uint8_t* a, const uint8_t* b, size_t length) {
    switch (keyType) {
    case 'C':
    case 'Q':
    case 'V': return CompareCharacters(a, b, length);
    default: break;
    }
    if (kind == itMDX) {
        switch (keyType) {
        case 'N':
        case 'F':
            if (length >= 12) return CompareDBaseNumeric(a, b);
            break;
        case 'D':
            if (length >= 8) return Sign(GetF64LE(a), GetF64LE(b));
            break;
        case '@':
            if (length >= 8) return Sign(GetF64BE(a), GetF64BE(b));
            break;
        default: break;
        }
    }
    return CompareBytes(a, b, length);
}

// ---------------------------------------------------------------------------------------
// Key types of fields

char IndexKeyTypeOfField(TIndexFileType kind, char fieldType, bool level7) {
    const uint8_t letter = uint8_t(fieldType);
    if (kind == itCDX) return char(CDXKeyTypes[letter]);
    if (kind == itMDX) return char(level7 ? MDXKeyTypes[letter] : NDXKeyTypes[letter]);
    return 0;
}

int IndexKeyLengthOf(TIndexFileType kind, char keyType, int fieldLength) {
    if (kind == itCDX && (keyType == 'N' || keyType == 'F' || keyType == 'B' || keyType == 'D' || keyType == 'T' ||
                          keyType == 'Y'))
        return 8;
    if (kind == itCDX && keyType == 'L') return 1;
    const int32_t fixed = DBFKeyLengths[uint8_t(keyType)];
    return fixed > 0 ? fixed : fieldLength;
}
