// Records and field values of a table file: moving between records, appending and
// rewriting them with their memo values and index keys, the deletion flag, the
// transaction list, and the conversion of each field between bytes and values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFDBase.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

const TFormatSettings& Us() {
    static const TFormatSettings us = TFormatSettings::UsEnglish();
    return us;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal number as sign, integer digits and fraction digits, viewed where they lie. The
// fraction may stop after the first digit past the decimals a field keeps: no later one
// changes the rounding.
struct TDecimal {
    bool negative = false;
    std::string_view intDigits;
    std::string_view fracDigits;
};

// Exact decimal digits of plain decimal text: [sign] digits [. digits]; false otherwise. The
// digits are views into `text`.
bool ParsePlainDecimal(std::string_view text, char point, TDecimal& out) {
    size_t i = 0;
    out = TDecimal();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    const size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    out.intDigits = text.substr(intStart, i - intStart);
    if (i < text.size() && text[i] == point) {
        ++i;
        const size_t fracStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        out.fracDigits = text.substr(fracStart, i - fracStart);
    }
    return i == text.size() && (!out.intDigits.empty() || !out.fracDigits.empty());
}

// The digits of a double, held on the stack: a double has at most 309 integer digits, and a
// field keeps at most 255 decimals (one more digit decides the rounding).
struct TDoubleDigits {
    char Int[320];
    char Frac[260];
    TDecimal Decimal;
};

// The shortest decimal digits that read back as `value`, the fraction cut after
// decimals + 1 digits.
void DecimalOfDouble(double value, int decimals, TDoubleDigits& out) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    TDecimal& d = out.Decimal;
    d = TDecimal();
    if (*p == '-') d.negative = true, ++p;
    char digits[32];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.' && count < int(sizeof digits)) digits[count++] = *p;
    int exponent = 0;
    bool negativeExponent = false;
    if (p < r.ptr) ++p;  // 'e'
    if (p < r.ptr && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    for (; p < r.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    if (negativeExponent) exponent = -exponent;
    // digits d0.d1d2... x 10^exponent
    const int pointAt = exponent + 1;
    const int fracMax = std::min(decimals + 1, int(sizeof out.Frac));
    int intCount = 0, fracCount = 0;
    if (pointAt <= 0) {
        out.Int[intCount++] = '0';
        for (int k = 0; k < -pointAt && fracCount < fracMax; ++k) out.Frac[fracCount++] = '0';
        for (int k = 0; k < count && fracCount < fracMax; ++k) out.Frac[fracCount++] = digits[k];
    } else {
        for (int k = 0; k < pointAt && intCount < int(sizeof out.Int); ++k)
            out.Int[intCount++] = k < count ? digits[k] : '0';
        for (int k = pointAt; k < count && fracCount < fracMax; ++k) out.Frac[fracCount++] = digits[k];
    }
    d.intDigits = std::string_view(out.Int, size_t(intCount));
    d.fracDigits = std::string_view(out.Frac, size_t(fracCount));
}

// The longest fixed-point text FixedText writes: sign, 320 integer digits and a carry, the
// point and 255 decimals.
constexpr size_t kFixedTextMax = 600;

// Fixed-point text with `decimals` digits after ".", rounded half away from zero, into `out`
// (kFixedTextMax bytes); returns its length.
size_t FixedText(const TDecimal& d, int decimals, char* out) {
    const size_t places = size_t(std::clamp(decimals, 0, 255));
    // digits = integer digits (at least "0") + the fraction cut or padded to `places`, with a
    // leading slot for a carry.
    char digits[kFixedTextMax];
    size_t n = 0;
    digits[n++] = '0';
    const std::string_view intDigits = d.intDigits.empty() ? std::string_view("0") : d.intDigits;
    const size_t intCount = std::min(intDigits.size(), sizeof digits - places - 2);
    std::memcpy(digits + n, intDigits.data(), intCount);
    n += intCount;
    const bool roundUp = d.fracDigits.size() > places && d.fracDigits[places] >= '5';
    for (size_t k = 0; k < places; ++k) digits[n++] = k < d.fracDigits.size() ? d.fracDigits[k] : '0';
    if (roundUp) {
        for (size_t i = n; i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
    }
    // The integer part without leading zeros ("0" when nothing is left).
    const size_t intEnd = n - places;
    size_t first = 0;
    while (first + 1 < intEnd && digits[first] == '0') ++first;
    size_t len = 0;
    bool zero = true;
    const bool sign = d.negative;
    if (sign) out[len++] = '-';
    for (size_t i = first; i < intEnd; ++i) {
        zero = zero && digits[i] == '0';
        out[len++] = digits[i];
    }
    if (places > 0) {
        out[len++] = '.';
        for (size_t i = intEnd; i < n; ++i) {
            zero = zero && digits[i] == '0';
            out[len++] = digits[i];
        }
    }
    if (sign && zero) {
        std::memmove(out, out + 1, len - 1);
        --len;
    }
    return len;
}

// The text of an integer with `decimals` zeros after the point, into `out` (kFixedTextMax
// bytes); returns its length. It is FixedText's text of the integer's digits, with nothing to
// round and no zero to lose its sign.
size_t IntegerText(int64_t value, int decimals, char* out) {
    size_t len = 0;
    if (value < 0) out[len++] = '-';
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    len = size_t(std::to_chars(out + len, out + kFixedTextMax, magnitude).ptr - out);
    const size_t places = size_t(std::clamp(decimals, 0, 255));
    if (places > 0) {
        out[len++] = '.';
        std::memset(out + len, '0', places);
        len += places;
    }
    return len;
}

bool ParseTimePart(std::string_view t, TDateTime& time) {
    // hh:mm[:ss[.zzz]]
    int h = 0, n = 0, s = 0, ms = 0;
    if (t.size() < 5 || t[2] != ':' || !AllDigits(t.substr(0, 2)) || !AllDigits(t.substr(3, 2))) return false;
    h = (t[0] - '0') * 10 + (t[1] - '0');
    n = (t[3] - '0') * 10 + (t[4] - '0');
    size_t i = 5;
    if (i < t.size()) {
        if (t[i] != ':' || t.size() < i + 3 || !AllDigits(t.substr(i + 1, 2))) return false;
        s = (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
        i += 3;
        if (i < t.size()) {
            if (t[i] != '.' || !AllDigits(t.substr(i + 1))) return false;
            std::string frac(t.substr(i + 1, 3));
            frac.resize(3, '0');
            ms = std::atoi(frac.c_str());
        }
    }
    return TryEncodeTime(h, n, s, ms, time);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Text

std::string TDBFDBase::DecodeText(const uint8_t* bytes, size_t count) const {
    const std::string_view raw(reinterpret_cast<const char*>(bytes), count);
    const int cp = FileEncoding();
    if (IsAscii(raw) || cp == kCodePageUtf8) return std::string(raw);
    return CodePageToUtf8(raw, cp);
}

std::string TDBFDBase::EncodeText(int fieldNo, const std::string& text) const {
    const int cp = FileEncoding();
    if (cp == kCodePageUtf8 || IsAscii(text)) return text;
    std::string out;
    if (!TryUtf8ToCodePage(text, cp, out)) {
        std::string reason;
        try {
            Utf8ToCodePage(text, cp);
        } catch (const Exception& e) {
            reason = e.Message();
        }
        RaiseDataError(fieldNo, reason.empty() ? Format("The text cannot be written in code page %d", cp) : reason);
    }
    return out;
}

std::string TDBFDBase::ValueText(const TVirtualValue& value) const {
    if (value.Value.Kind() == TFieldVariant::vkText) return value.Value.AsText();
    if (value.Value.Kind() == TFieldVariant::vkFloat)
        return FloatToStr(value.Value.AsFloat(), Us());
    if (value.Value.Kind() == TFieldVariant::vkBoolean) return value.Value.AsBoolean() ? "T" : "F";
    return value.Value.ToString();
}

void TDBFDBase::RaiseDataError(int fieldNo, const std::string& reason) const {
    std::string text = Format("Invalid data for the field \"%s\".\r\n%s",
                              fieldNo >= 0 && fieldNo < fieldCount_ ? GetFieldName(fieldNo).c_str() : "?",
                              fileName_.c_str());
    if (!reason.empty()) {
        text += "\r\n";
        text += reason;
    }
    throw EDBFDataError(text);
}

bool TDBFDBase::ParseTableDateTime(const std::string& text, TDateTime& result) const {
    const std::string t = Trim(text);
    int y = 0, m = 0, d = 0;
    size_t rest = 0;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && AllDigits(std::string_view(t).substr(0, 4)) &&
        AllDigits(std::string_view(t).substr(5, 2)) && AllDigits(std::string_view(t).substr(8, 2))) {
        rest = 10;
    } else if (t.size() >= 8 && AllDigits(std::string_view(t).substr(0, 8)) && (t.size() == 8 || t[8] == ' ' || t[8] == 'T')) {
        rest = 8;
    } else {
        return false;
    }
    auto number = [&t](size_t at, size_t count) {
        int v = 0;
        for (size_t i = at; i < at + count; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    y = number(0, 4);
    m = number(rest == 10 ? 5 : 4, 2);
    d = number(rest == 10 ? 8 : 6, 2);
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date)) return false;
    TDateTime time = 0;
    if (rest < t.size()) {
        if (t[rest] != ' ' && t[rest] != 'T') return false;
        if (!ParseTimePart(std::string_view(t).substr(rest + 1), time)) return false;
    }
    result = date >= 0 ? date + time : date - time;
    return true;
}

// ---------------------------------------------------------------------------------------
// Record movement

int32_t TDBFDBase::GetRecordCount() const {
    return int32_t(GetU32LE(header_.data() + DBFHeader::NumRecs));
}

void TDBFDBase::SetRecordCount(int32_t value) {
    PutU32LE(header_.data() + DBFHeader::NumRecs, uint32_t(value));
}

void TDBFDBase::First() {
    currentRecNo_ = GetRecordCount() > 0 ? 0 : -1;
}

void TDBFDBase::Next() {
    if (!Eof()) ++currentRecNo_;
}

bool TDBFDBase::Eof() const {
    return currentRecNo_ >= GetRecordCount();
}

void TDBFDBase::SeekCurrentRecord() {
    if (!stream_) Open(true, false);
    if (currentRecNo_ == -1) return;
    const uint64_t at = uint64_t(GetU16LE(header_.data() + DBFHeader::DataOffset)) +
                        uint64_t(currentRecNo_) * GetU16LE(header_.data() + DBFHeader::RecLen);
    if (currentRecNo_ < 0 || at == 0) throw EFormatError("DBFData seek error");
    stream_->Seek(at);
}

void TDBFDBase::WriteCurrentRecord() {
    SeekCurrentRecord();
    stream_->Write(recordBuffer_.data(), recordBuffer_.size());
}

bool TDBFDBase::ReadRecord() {
    if (currentRecNo_ < 0) return false;
    SeekCurrentRecord();
    if (currentRecNo_ >= GetRecordCount()) return false;
    const size_t got = stream_->Read(recordBuffer_.data(), recordBuffer_.size());
    if (got != recordBuffer_.size())
        throw EFormatError(Format("Read %d bytes instead of %d", int(got), int(recordBuffer_.size())));
    return true;
}

bool TDBFDBase::RecordDeleted() const {
    return hasDeletedFlag_ && !recordBuffer_.empty() && recordBuffer_[0] == '*';
}

void TDBFDBase::SetRecordDeleted(bool value) {
    if (!hasDeletedFlag_)
        throw EFormatError(Format("Records of table %s have no deletion flag; they cannot be deleted or recalled",
                                  fileName_.c_str()));
    Open(false, false);
    if (!ReadRecord()) throw EFormatError(Format("No current record in %s", fileName_.c_str()));
    if (inTransaction_) transactionData_.push_back({currentRecNo_, trActionDelete, {}});
    recordBuffer_[0] = value ? '*' : ' ';
    WriteCurrentRecord();
}

void TDBFDBase::InitRecordBuffer() {
    std::fill(recordBuffer_.begin(), recordBuffer_.end(), ' ');
}

void TDBFDBase::InsertRecord(std::vector<TVirtualValue>& values) try {
    Open(false, false);
    const int32_t recNo = GetRecordCount();
    // Every value is converted and every key computed before anything reaches the files, so
    // a refused row leaves the table as it was (a memo value already written stays as an
    // unreferenced block).
    InitRecordBuffer();
    currentRecNo_ = recNo;
    if (hasDeletedFlag_) recordBuffer_[0] = ' ';
    for (int i = 0; i < fieldCount_; ++i) {
        TVirtualValue none;
        TVirtualValue& value = size_t(i) < values.size() ? values[size_t(i)] : none;
        SetFieldValue(i, value, true);
    }
    std::vector<std::string> keys = RecordKeys();
    if (indexFile_) CheckUniqueKeys(keys, uint32_t(recNo) + 1);
    if (inTransaction_) transactionData_.push_back({recNo, trActionInsert, {}});
    // Keys first: the index reaches the disk before the record and the count that need them.
    if (indexFile_) AddKeys(keys, uint32_t(recNo) + 1);
    // Record, end mark, then the count: the stream writes the header after the record.
    WriteCurrentRecord();
    const uint8_t eof = EndOfFileMarker;
    stream_->Write(&eof, 1);
    SetRecordCount(recNo + 1);
    WriteHeader();
} catch (const EInOutError& e) {
    throw WithRecordsKept(e);
}

void TDBFDBase::EditRecord(std::vector<TVirtualValue>& values) try {
    Open(false, false);
    if (!ReadRecord()) throw EFormatError(Format("No current record in %s", fileName_.c_str()));
    const std::vector<uint8_t> before = recordBuffer_;
    const uint32_t recNo = uint32_t(currentRecNo_) + 1;
    std::vector<std::string> oldKeys, newKeys, added;
    try {
        oldKeys = RecordKeys();
        for (int i = 0; i < fieldCount_ && size_t(i) < values.size(); ++i) {
            if (IsNullFlagsField(i) || values[size_t(i)].Unchanged) continue;
            SetFieldValue(i, values[size_t(i)], false);
        }
        newKeys = RecordKeys();
        added = newKeys;
        for (size_t i = 0; i < added.size(); ++i)
            if (added[i] == oldKeys[i]) added[i].clear();
        if (indexFile_) CheckUniqueKeys(added, recNo);
    } catch (...) {
        recordBuffer_ = before;
        throw;
    }
    if (inTransaction_) transactionData_.push_back({currentRecNo_, trActionEdit, before});
    // The new keys reach the disk before the record; the old ones leave once it is there.
    if (indexFile_) AddKeys(added, recNo);
    if (indexFile_) PassUniqueKeys(oldKeys, newKeys, recNo);
    WriteCurrentRecord();
    if (indexFile_) RetireKeys(oldKeys, newKeys, recNo);
} catch (const EInOutError& e) {
    throw WithRecordsKept(e);
}

uint8_t TDBFDBase::ValueTypeOfVariant(const TFieldVariant& value) {
    switch (value.Kind()) {
    case TFieldVariant::vkInteger:
    case TFieldVariant::vkBoolean: return vvInteger;
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkDate: return vvFloat;
    case TFieldVariant::vkText: return vvText;
    case TFieldVariant::vkBlob:
    case TFieldVariant::vkBytes: return vvBlob;
    default: return vvNull;
    }
}

void TDBFDBase::RollbackTransactionTo(size_t mark) try {
    if (mark >= transactionData_.size()) return;
    Open(false, false);
    const int32_t count = GetRecordCount();
    int32_t kept = count;  // the records that stay counted
    for (size_t i = transactionData_.size(); i-- > mark;) {
        const TDBFTransactionBuffer& entry = transactionData_[i];
        // A record appended last goes again as a whole, unless index keys point at it.
        if (entry.Action == trActionInsert && entry.RecNo == kept - 1 && !indexFile_) {
            --kept;
            continue;
        }
        currentRecNo_ = entry.RecNo;
        if (entry.RecNo >= kept || !ReadRecord()) continue;
        if (!hasDeletedFlag_ && entry.Action != trActionEdit)
            throw EFormatError(Format("Records of table %s have no deletion flag; the transaction cannot be undone",
                                      fileName_.c_str()));
        std::vector<std::string> current, restored;
        switch (entry.Action) {
        case trActionInsert: recordBuffer_[0] = '*'; break;
        case trActionEdit:
            // The restored value gets its keys back; the undone value's keys leave once the
            // record is written.
            current = RecordKeys();
            recordBuffer_ = entry.Buffer;
            restored = RecordKeys();
            for (size_t k = 0; k < restored.size(); ++k)
                if (restored[k] != current[k] && !restored[k].empty())
                    indexFile_->Add(int(k), uint32_t(entry.RecNo) + 1, restored[k]);
            PassUniqueKeys(current, restored, uint32_t(entry.RecNo) + 1);
            break;
        case trActionDelete: recordBuffer_[0] = ' '; break;
        default: throw EFormatError(Format("Unknown action %d", int(entry.Action)));
        }
        WriteCurrentRecord();
        if (indexFile_) RetireKeys(current, restored, uint32_t(entry.RecNo) + 1);
    }
    transactionData_.resize(mark);
    if (kept == count) return;
    // The count first, then the file: a process that dies between them leaves records past
    // the count, which the next writer drops.
    SetRecordCount(kept);
    WriteHeader();
    const uint64_t end = uint64_t(GetU16LE(header_.data() + DBFHeader::DataOffset)) +
                         uint64_t(kept) * GetU16LE(header_.data() + DBFHeader::RecLen);
    stream_->Truncate(end);
    const uint8_t eof = EndOfFileMarker;
    stream_->Seek(end);
    stream_->Write(&eof, 1);
    currentRecNo_ = -1;
} catch (const EInOutError& e) {
    throw WithRecordsKept(e);
}

// ---------------------------------------------------------------------------------------
// Writing field values

bool TDBFDBase::VirtualContainsValue(const TVirtualValue& value) const {
    return value.ContainsValue();
}

void TDBFDBase::SetFieldValue(int fieldNo, TVirtualValue& value, bool) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    if (FieldStoredInMemo(letter)) {
        SetMemoField(fieldNo, value, true);
        return;
    }
    switch (letter) {
    case 'C': SetCharField(fieldNo, value); break;
    case 'D': SetDateField(fieldNo, value); break;
    case 'F':
    case 'N': SetNumericField(fieldNo, value); break;
    case 'L': SetLogicalField(fieldNo, value); break;
    default: throw EFormatError(Format("Unknown type %c", letter));
    }
}

void TDBFDBase::SetCharField(int fieldNo, const TVirtualValue& value) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    if (!VirtualContainsValue(value)) {
        std::memset(field, ' ', length);
        return;
    }
    std::string converted;
    const std::string& text =
        value.Value.Kind() == TFieldVariant::vkText ? value.Value.AsText() : (converted = ValueText(value));
    const int cp = FileEncoding();
    // A text longer than the field is refused: only trailing blanks, which the field pads
    // with anyway, may fall off.
    auto tooLong = [&](const std::string& bytes) {
        for (size_t i = length; i < bytes.size(); ++i)
            if (bytes[i] != ' ') return true;
        return false;
    };
    auto refuse = [&] {
        RaiseDataError(fieldNo, Format("\"%s\" does not fit the field's width %d", text.c_str(), int(length)));
    };
    if (cp == kCodePageUtf8 || IsAscii(text)) {
        // Plain ASCII is the same in every code page a table may have.
        if (tooLong(text)) refuse();
        const size_t n = std::min(text.size(), length);
        std::memcpy(field, text.data(), n);
        std::memset(field + n, ' ', length - n);
        return;
    }
    std::string bytes = EncodeText(fieldNo, text);
    if (tooLong(bytes)) refuse();
    bytes.resize(std::min(bytes.size(), length));
    std::memset(field, ' ', length);
    std::memcpy(field, bytes.data(), bytes.size());
}

void TDBFDBase::SetDateField(int fieldNo, const TVirtualValue& value) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    std::memset(field, ' ', length);
    if (!VirtualContainsValue(value)) return;
    TDateTime date = 0;
    const TFieldVariant& v = value.Value;
    if (v.Kind() == TFieldVariant::vkDate || v.Kind() == TFieldVariant::vkFloat ||
        v.Kind() == TFieldVariant::vkInteger) {
        date = v.AsFloat();
        if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0)
            RaiseDataError(fieldNo, Format("%s is not a date", v.ToString().c_str()));
    } else if (v.Kind() == TFieldVariant::vkText) {
        if (!ParseTableDateTime(v.AsText(), date))
            RaiseDataError(fieldNo, Format("\"%s\" is not a date (yyyy-mm-dd)", v.AsText().c_str()));
    } else {
        RaiseDataError(fieldNo, "The value is not a date");
    }
    const TDateParts p = DecodeDateTime(std::floor(date + 1e-9));
    if (p.Year < 1 || length < 8) RaiseDataError(fieldNo, "The value is not a date");
    const int parts[] = {p.Year / 100, p.Year % 100, p.Month, p.Day};
    for (int i = 0; i < 4; ++i) {
        field[2 * i] = uint8_t('0' + parts[i] / 10);
        field[2 * i + 1] = uint8_t('0' + parts[i] % 10);
    }
}

void TDBFDBase::SetNumericField(int fieldNo, const TVirtualValue& value) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    std::memset(field, ' ', length);
    if (!VirtualContainsValue(value)) return;
    const int decimals = GetFieldNumDecimal(fieldNo);
    const TFieldVariant& v = value.Value;
    TDecimal d;
    TDoubleDigits digits;
    std::string t;
    char text[kFixedTextMax];
    size_t size = 0;
    switch (v.Kind()) {
    case TFieldVariant::vkInteger:
    case TFieldVariant::vkBoolean: size = IntegerText(v.AsInteger(), decimals, text); break;
    case TFieldVariant::vkFloat:
    case TFieldVariant::vkDate:
        if (!std::isfinite(v.AsFloat())) RaiseDataError(fieldNo, "The value is not a finite number");
        DecimalOfDouble(v.AsFloat(), decimals, digits);
        size = FixedText(digits.Decimal, decimals, text);
        break;
    case TFieldVariant::vkText: {
        t = Trim(v.AsText());
        const char point = t.find('.') == std::string::npos && t.find(',') != std::string::npos ? ',' : '.';
        if (!ParsePlainDecimal(t, point, d)) {
            // Exponent forms go through a double.
            double x = 0;
            TFormatSettings fs = TFormatSettings::UsEnglish();
            fs.DecimalSeparator = point;
            if (!TryStrToFloat(t, x, fs) || !std::isfinite(x))
                RaiseDataError(fieldNo, Format("\"%s\" is not a number", v.AsText().c_str()));
            DecimalOfDouble(x, decimals, digits);
            d = digits.Decimal;
        }
        size = FixedText(d, decimals, text);
        break;
    }
    default: RaiseDataError(fieldNo, "The value is not a number");
    }
    if (size > length)
        RaiseDataError(fieldNo, Format("%s does not fit the field's width %d with %d decimals",
                                       std::string(text, size).c_str(), int(length), decimals));
    if (layout_.Alignment(fieldNo) == naLeft)
        std::memcpy(field, text, size);
    else
        std::memcpy(field + (length - size), text, size);
}

void TDBFDBase::SetLogicalField(int fieldNo, const TVirtualValue& value) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    std::memset(field, ' ', length);
    if (!VirtualContainsValue(value)) return;
    const TFieldVariant& v = value.Value;
    bool flag = false;
    switch (v.Kind()) {
    case TFieldVariant::vkBoolean:
    case TFieldVariant::vkInteger: flag = v.AsInteger() != 0; break;
    case TFieldVariant::vkFloat: flag = v.AsFloat() != 0; break;
    case TFieldVariant::vkText: {
        const std::string t = UpperCase(Trim(v.AsText()));
        if (t == "T" || t == "TRUE" || t == "Y" || t == "YES" || t == "1" || t == ".T.")
            flag = true;
        else if (t == "F" || t == "FALSE" || t == "N" || t == "NO" || t == "0" || t == ".F.")
            flag = false;
        else
            RaiseDataError(fieldNo, Format("\"%s\" is not a logical value", v.AsText().c_str()));
        break;
    }
    default: RaiseDataError(fieldNo, "The value is not a logical value");
    }
    field[0] = flag ? 'T' : 'F';
}

void TDBFDBase::SetMemoField(int fieldNo, const TVirtualValue& value, bool) {
    if (!VirtualContainsValue(value)) {
        SetMemoBlockNo(fieldNo, 0, 0);
        return;
    }
    const bool text = GetFieldType(fieldNo) == 'M';
    const int cp = text ? FileEncoding() : 0;
    std::string bytes;
    try {
        bytes = TDBFMemoFile::ValueBytes(value, cp);
    } catch (const EConvertError& e) {
        RaiseDataError(fieldNo, e.Message());
    }
    // An edit that leaves the memo as it is writes nothing (an insert starts from a blank
    // record, so it always writes).
    if (!GetFieldNull(fieldNo) && memo_) {
        const TFieldVariant old = GetFieldValue(fieldNo);
        if (old.Kind() == TFieldVariant::vkBlob && old.AsBlob()) {
            const std::string oldBytes =
                text ? TDBFMemoFile::ValueBytes(TVirtualValue::MakeText(old.AsBlob()->Bytes()), cp) : old.AsBlob()->Bytes();
            if (oldBytes == bytes) return;
        }
    }
    if (!memo_) {
        // A memo field always has its memo file: a table that lacks one gets it now.
        memo_ = GetMemoClass()(this, CompanionFileName(GetMemoExt(), false), true);
        hasDbtMemoFiles_ = true;
        SetHeaderMemoFlag(true);
        WriteHeader();
    }
    const uint32_t block = memo_->Write(TVirtualValue::MakeBytes(std::move(bytes)), 0);
    SetMemoBlockNo(fieldNo, block, memo_->LastWriteLength());
}

void TDBFDBase::SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    std::memset(field, ' ', length);
    if (blockNo == 0) return;
    const std::string digits = std::to_string(blockNo);
    // The reference must fit: a memo file whose block numbers outgrow the field is full.
    if (digits.size() > length)
        throw EFormatError(Format("Memo file of table %s is full: block %u does not fit the %d characters of "
                                  "field \"%s\"",
                                  fileName_.c_str(), blockNo, int(length), GetFieldName(fieldNo).c_str()));
    std::memcpy(field + (length - digits.size()), digits.data(), digits.size());
}

// ---------------------------------------------------------------------------------------
// Reading field values

std::string TDBFDBase::GetFieldAsString(int fieldNo) const {
    CheckFieldNo(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    size_t n = size_t(layout_.Length(fieldNo));
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) --n;
    return DecodeText(field, n);
}

bool TDBFDBase::GetFieldNull(int fieldNo) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    switch (letter) {
    case 'C':
        for (size_t i = 0; i < length; ++i)
            if (field[i] != ' ') return false;
        return true;
    case 'D': return length == 0 || field[0] == ' ';
    // dBase writes "?" into a logical field that was never set.
    case 'L': return length == 0 || field[0] == ' ' || field[0] == '?';
    case 'F':
    case 'N':
        if (length == 0) return true;
        if (layout_.Alignment(fieldNo) == naLeft) return field[0] == ' ';
        if (field[length - 1] != ' ') return false;
        if (field[0] != ' ') {
            layout_.SetAlignment(fieldNo, naLeft);
            return false;
        }
        return true;
    case 'B':
    case 'G':
    case 'M': return Trim(std::string_view(reinterpret_cast<const char*>(field), length)).empty();
    default: throw EFormatError(Format("Unknown type %c", letter));
    }
}

double TDBFDBase::GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors) {
    CheckFieldNo(fieldNo);
    std::string t = Trim(std::string_view(reinterpret_cast<const char*>(FieldBytes(fieldNo)),
                                          size_t(layout_.Length(fieldNo))));
    if (t.empty()) return 0;
    const size_t point = t.find_first_of(",.");
    if (point != std::string::npos) t[point] = '.';
    double value = 0;
    if (!TryStrToFloat(t, value, Us())) {
        if (forceIgnoreErrors || ignoreDataErrors_) return 0;
        RaiseDataError(fieldNo, Format("\"%s\" is not a number", t.c_str()));
    }
    return value;
}

bool TDBFDBase::GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const {
    CheckFieldNo(fieldNo);
    const std::string t = Trim(std::string_view(reinterpret_cast<const char*>(FieldBytes(fieldNo)),
                                                size_t(layout_.Length(fieldNo))));
    int64_t block = 0;
    if (t.empty() || !TryStrToInt64(t, block) || block <= 0 || block > 0xFFFFFFFFll) return false;
    blockNo = uint32_t(block);
    length = 0;
    return true;
}

TFieldVariant TDBFDBase::ReadMemoField(int fieldNo, uint32_t block, uint32_t length) {
    if (!memo_)
        throw EFormatError(Format("Field \"%s\" refers to memo block %u, but table %s has no memo file",
                                  GetFieldName(fieldNo).c_str(), block, fileName_.c_str()));
    auto blob = std::make_shared<TBlob>();
    memo_->Read(*blob, block, length, GetFieldType(fieldNo) == 'M' ? FileEncoding() : 0);
    return TFieldVariant::Blob(std::move(blob));
}

TFieldVariant TDBFDBase::GetFieldValue(int fieldNo) {
    CheckFieldNo(fieldNo);
    const char letter = GetFieldType(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    const std::string_view raw(reinterpret_cast<const char*>(field), length);
    // What cannot be read raises, or with ignoreDataErrors_ reads as unassigned.
    auto unreadable = [&](const std::string& reason) {
        if (!ignoreDataErrors_) RaiseDataError(fieldNo, reason);
        return TFieldVariant();
    };
    if (FieldStoredInMemo(letter)) {
        const std::string t = Trim(raw);
        int64_t block = 0;
        if (!t.empty() && (!TryStrToInt64(t, block) || block < 0 || block > 0xFFFFFFFFll))
            return unreadable(Format("\"%s\" is not a memo block number", t.c_str()));
        if (block > 0) return ReadMemoField(fieldNo, uint32_t(block), 0);
        return TFieldVariant::Null();
    }
    switch (letter) {
    case 'C': return TFieldVariant::Text(GetFieldAsString(fieldNo));
    case 'D': {
        const std::string t = Trim(raw);
        if (t.empty()) return TFieldVariant::Null();
        TDateTime date = 0;
        if (t.size() == 8 && AllDigits(t) &&
            TryEncodeDate(std::atoi(t.substr(0, 4).c_str()), std::atoi(t.substr(4, 2).c_str()),
                          std::atoi(t.substr(6, 2).c_str()), date))
            return TFieldVariant::Date(date);
        return unreadable(Format("\"%s\" is not a date", t.c_str()));
    }
    case 'F':
    case 'N': {
        std::string t = Trim(raw);
        if (t.empty()) return TFieldVariant::Null();
        int64_t i = 0;
        // Integers keep every digit; numbers with a fraction are doubles.
        if (GetFieldNumDecimal(fieldNo) == 0 && TryStrToInt64(t, i)) return TFieldVariant::Integer(i);
        const size_t point = t.find_first_of(",.");
        if (point != std::string::npos) t[point] = '.';
        double value = 0;
        if (!TryStrToFloat(t, value, Us())) return unreadable(Format("\"%s\" is not a number", t.c_str()));
        return TFieldVariant::Float(value);
    }
    case 'L':
        if (length == 0 || field[0] == ' ' || field[0] == '?') return TFieldVariant::Null();
        if (field[0] == 'T') return TFieldVariant::Boolean(true);
        if (field[0] == 'F') return TFieldVariant::Boolean(false);
        return unreadable(Format("\"%c\" is not a logical value", char(field[0])));
    default: throw EFormatError(Format("Unknown type %c", letter));
    }
}
