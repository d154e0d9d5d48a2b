// UMSORecords.h — the OfficeArt record layer of .xls drawings: the 8-byte record header, a
// bounds-checked cursor over the bytes of a drawing record (MSODRAWINGGROUP, MSODRAWING with their
// CONTINUE data joined), and TMSORecords, the list of records the program keeps raw and writes
// back unchanged. Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UByteOrder.h"

// One OfficeArt record header: low 4 bits of verInst the version (0xF marks a container whose
// data is further records), high 12 bits the instance; length counts the data after the header.
struct TMSOHeader {
    uint16_t verInst = 0;
    uint16_t fbt = 0;
    uint32_t length = 0;

    static TMSOHeader Make(int version, int instance, uint32_t length, uint16_t fbt) {
        return {uint16_t((version & 0xF) | (instance & 0xFFF) << 4), fbt, length};
    }
    int Version() const { return verInst & 0xF; }
    int Instance() const { return verInst >> 4; }
    bool IsContainer() const { return Version() == 0xF; }
};

// Record types the drawing layer interprets.
enum : uint16_t {
    fbtDggContainer = 0xF000,
    fbtBStoreContainer = 0xF001,
    fbtDgContainer = 0xF002,
    fbtSpgrContainer = 0xF003,
    fbtSpContainer = 0xF004,
    fbtFDGG = 0xF006,
    fbtFBSE = 0xF007,
    fbtFDG = 0xF008,
    fbtFSPGR = 0xF009,
    fbtFSP = 0xF00A,
    fbtFOPT = 0xF00B,
    fbtClientTextbox = 0xF00D,
    fbtChildAnchor = 0xF00F,
    fbtClientAnchor = 0xF010,
    fbtClientData = 0xF011,
    fbtCLSID = 0xF016,
    fbtBlipFirst = 0xF018,
    fbtBlipLast = 0xF117,
    fbtFRITContainer = 0xF118,
    fbtColorMRU = 0xF11A,
    fbtSplitMenuColors = 0xF11E,
    fbtTertiaryFOPT = 0xF122,
};

// A read position in the bytes of one drawing record. Every read is checked against the end and
// throws EFormatError "<name> ends at byte P, N more needed" when the bytes are not there.
class TEscherCursor {
public:
    // `name` says which record the bytes belong to in messages; not copied.
    TEscherCursor(const uint8_t* data, size_t size, const char* name) : data_(data), size_(size), name_(name) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const char* Name() const { return name_; }
    void Need(size_t count) const;
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return int32_t(U32()); }
    TMSOHeader Header();
    // The type of the next record header without moving; throws when fewer than 8 bytes remain.
    uint16_t PeekType() const;
    // `count` bytes, checked, and the position moved past them.
    const uint8_t* Bytes(size_t count);
    // `count` bytes at the position, checked, without moving.
    const uint8_t* Peek(size_t count) const { return Need(count), data_ + pos_; }
    void Skip(size_t count) { Bytes(count); }
    // `count` UTF-16 units as UTF-8, cut before the first zero unit.
    std::string Utf16(size_t count);

private:
    const uint8_t* data_;
    size_t size_;
    const char* name_;
    size_t pos_ = 0;
};

// Appends a record header to a buffer (with AppendU16LE and AppendU32LE for the rest).
void PutHeader(std::vector<uint8_t>& out, const TMSOHeader& h);

// Records kept raw, in file order. A container entry is its header alone (the children that were
// kept follow as entries of their own); an atom keeps its data.
class TMSORecords {
public:
    // Appends a copy; `data` must hold `header.length` bytes for an atom and is ignored for a container.
    int Add(const TMSOHeader& header, const uint8_t* data);
    void CopyTo(TMSORecords& other) const;
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    // Bytes written: 8 for a container, 8 + length for an atom.
    uint32_t DataSize() const;
    void WriteTo(std::vector<uint8_t>& out) const;

    const TMSOHeader& Header(int index) const { return items_.at(size_t(index)).header; }
    int Version(int index) const { return Header(index).Version(); }
    int Instance(int index) const { return Header(index).Instance(); }
    uint16_t FBT(int index) const { return Header(index).fbt; }
    uint32_t Length(int index) const { return Header(index).length; }
    const std::vector<uint8_t>& Data(int index) const { return items_.at(size_t(index)).data; }

private:
    struct TEntry {
        TMSOHeader header;
        std::vector<uint8_t> data;
    };
    std::vector<TEntry> items_;
};
