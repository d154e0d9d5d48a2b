// UBIFFRecordView.h — a bounds-checked view of one BIFF record's data, and the source of the
// records that follow it, for the readers of sheet records that read several records at once
// (validations, conditional formats, autofilters). Every field read is checked against the
// record's length; offsets are into the record's data and little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBIFFRecordView {
public:
    // `name` says which record it is in messages ("DV", "HLINK", ...); not copied.
    TBIFFRecordView(const uint8_t* data, size_t length, const char* name) : data_(data), length_(length), name_(name) {}
    explicit TBIFFRecordView(const std::vector<uint8_t>& data, const char* name)
        : TBIFFRecordView(data.data(), data.size(), name) {}

    size_t Length() const { return length_; }
    const char* Name() const { return name_; }
    // Throws EFormatError "<name> record is too short: L bytes, N needed" unless `count` bytes
    // start at `at`.
    void Need(size_t at, size_t count) const;
    bool Has(size_t at, size_t count) const { return at <= length_ && count <= length_ - at; }
    uint8_t U8(size_t at) const { return Need(at, 1), data_[at]; }
    uint16_t U16(size_t at) const;
    uint32_t U32(size_t at) const;
    double F64(size_t at) const;
    // `count` bytes at `at`, checked.
    const uint8_t* Bytes(size_t at, size_t count) const { return Need(at, count), data_ + at; }
    // The text of `count` UTF-16 units at `at`, cut before the first zero unit.
    std::string Utf16(size_t at, size_t count) const;

private:
    const uint8_t* data_;
    size_t length_;
    const char* name_;
};

// Reads the next record of the stream into `data` when its id is `id` and answers true;
// otherwise reads nothing and answers false (the record is left for the record loop).
using TBIFFNextRecord = std::function<bool(uint16_t id, std::vector<uint8_t>& data)>;
