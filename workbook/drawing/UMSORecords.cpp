#include "UMSORecords.h"

#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

void TEscherCursor::Need(size_t count) const {
    if (count > size_ - pos_)
        throw EFormatError(Format("%s ends at byte %zu, %zu more needed", name_, size_, count - (size_ - pos_)));
}

uint8_t TEscherCursor::U8() { return *Bytes(1); }

uint16_t TEscherCursor::U16() { return GetU16LE(Bytes(2)); }

uint32_t TEscherCursor::U32() { return GetU32LE(Bytes(4)); }

TMSOHeader TEscherCursor::Header() {
    TMSOHeader h;
    h.verInst = U16();
    h.fbt = U16();
    h.length = U32();
    return h;
}

uint16_t TEscherCursor::PeekType() const {
    Need(8);
    return GetU16LE(data_ + pos_ + 2);
}

const uint8_t* TEscherCursor::Bytes(size_t count) {
    Need(count);
    const uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
}

std::string TEscherCursor::Utf16(size_t count) {
    if (count > Remaining() / 2)
        throw EFormatError(Format("%s ends at byte %zu, a text of %zu characters does not fit", name_, size_, count));
    const uint8_t* p = Bytes(count * 2);
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        const char16_t c = char16_t(GetU16LE(p + 2 * i));
        if (c == 0) break;
        text.push_back(c);
    }
    return Utf16ToUtf8(text);
}

void PutHeader(std::vector<uint8_t>& out, const TMSOHeader& h) {
    AppendU16LE(out, h.verInst);
    AppendU16LE(out, h.fbt);
    AppendU32LE(out, h.length);
}

int TMSORecords::Add(const TMSOHeader& header, const uint8_t* data) {
    TEntry e{header, {}};
    if (!header.IsContainer() && header.length > 0) e.data.assign(data, data + header.length);
    items_.push_back(std::move(e));
    return Count() - 1;
}

void TMSORecords::CopyTo(TMSORecords& other) const {
    for (const TEntry& e : items_) other.items_.push_back(e);
}

uint32_t TMSORecords::DataSize() const {
    uint32_t size = 0;
    for (const TEntry& e : items_) size += 8 + (e.header.IsContainer() ? 0 : e.header.length);
    return size;
}

void TMSORecords::WriteTo(std::vector<uint8_t>& out) const {
    for (const TEntry& e : items_) {
        PutHeader(out, e.header);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
}
