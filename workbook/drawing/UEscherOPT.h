// UEscherOPT.h — TOPT, the property table of one OfficeArt shape (an FOPT record): entries of a
// property id with two flag bits, a 32-bit value and, for a complex property, extra bytes whose
// length is the value. The table keeps the count its record declared and writes it back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UMSORecords.h"

// Property ids the drawing layer reads or writes.
enum : uint16_t {
    opRotation = 4,
    opProtectionBooleans = 127,
    opTextId = 128,
    opTextLeft = 129,
    opTextTop = 130,
    opTextRight = 131,
    opTextBottom = 132,
    opWrapText = 133,
    opTextDirection = 139,
    opTextBooleans = 191,
    opPib = 260,
    opPibName = 261,
    opShapePath = 324,
    opCxk = 344,
    opGeometryBooleans = 383,
    opFillColor = 385,
    opFillBackColor = 387,
    opFillCrMod = 389,
    opFillBooleans = 447,
    opLineColor = 448,
    opLineCrMod = 451,
    opLineEndArrowhead = 465,
    opLineBooleans = 511,
    opShadowColor = 513,
    opShadowCrMod = 515,
    opShadowBooleans = 575,
    opShapeName = 896,
    opGroupBooleans = 959,
};

class TOPT {
public:
    static constexpr uint16_t kBlipFlag = 0x4000;
    static constexpr uint16_t kComplexFlag = 0x8000;

    // Reads `length` bytes of FOPT data declaring `count` properties: `count` 6-byte entries, then
    // the extra bytes of the complex ones; bytes left after those are kept and written back.
    // Throws EFormatError "Error when reading OPT items, Length <> 0" when the entries and extra
    // bytes do not fit in the length; the table keeps what it read.
    void Load(TEscherCursor& in, uint32_t length, int count);
    // The FOPT record (with its 8-byte header when asked) appended to `out`.
    void WriteTo(std::vector<uint8_t>& out, bool withHeader = true) const;
    // 6 per entry plus the extra bytes of the complex entries and the kept tail.
    uint32_t DataSize() const;
    void CopyTo(TOPT& other) const;
    void Clear();

    // Appends a simple entry (id 4 goes to the front); call FixCount after a series of adds.
    void Add(uint16_t id, int32_t value, bool isBlip = false);
    // Appends a complex entry holding `text` as UTF-16 with a two-byte zero.
    void AddString(uint16_t id, const std::string& text);
    void FixCount() { itemCount_ = int(items_.size()); }

    int Count() const { return int(items_.size()); }
    int ItemCount() const { return itemCount_; }
    uint16_t Id(int index) const { return uint16_t(Entry(index).opid & 0x3FFF); }
    uint16_t Opid(int index) const { return Entry(index).opid; }
    int32_t Value(int index) const { return Entry(index).value; }
    // Throws "OPT value is complex" for a complex entry.
    void SetValue(int index, int32_t value);
    bool Complex(int index) const { return Entry(index).opid & kComplexFlag; }
    const std::vector<uint8_t>& Extra(int index) const { return Entry(index).extra; }

    int IndexOfId(uint16_t id) const;
    // -1 when the table has no such entry.
    int32_t GetValueById(uint16_t id) const;
    void SetValueById(uint16_t id, int32_t value);
    // The extra bytes as UTF-16 text without its terminator; empty when absent.
    std::string GetStringById(uint16_t id) const;
    // Only when an entry with `id` exists: replaces its text.
    void SetStringById(uint16_t id, const std::string& text);
    int32_t GetTextId() const;
    // The value of the first picture entry, -1 when none.
    int32_t GetBlipId() const;
    // Throws "Shape has no Blip Id" without a picture entry.
    void SetBlipId(int32_t value);

private:
    struct TEntry {
        uint16_t opid = 0;
        int32_t value = 0;
        std::vector<uint8_t> extra;  // complex entries only
    };
    const TEntry& Entry(int index) const { return items_.at(size_t(index)); }
    static std::vector<uint8_t> TextBytes(const std::string& text);
    static size_t ExtraLength(const TEscherCursor& in, size_t end, uint32_t value);

    std::vector<TEntry> items_;
    std::vector<uint8_t> tail_;  // bytes after the last extra data, kept as read
    int itemCount_ = 0;
};
