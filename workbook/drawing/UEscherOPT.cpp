#include "UEscherOPT.h"

#include "UByteOrder.h"
#include "UException.h"
#include "UUnicode.h"

// An array property's data starts with a 6-byte header: element count, allocated count and
// element size (0xFFF0 for 4-byte halves of 8-byte points). Some writers give the size of the
// elements alone as the property's value; when the header says exactly that, its 6 bytes belong
// to the property too, so that they are kept with it and written back.
size_t TOPT::ExtraLength(const TEscherCursor& in, size_t end, uint32_t value) {
    if (end - in.Position() < size_t(value) + 6) return value;
    const uint8_t* h = in.Peek(6);
    const uint32_t count = uint32_t(GetU16LE(h));
    const uint32_t size = uint32_t(GetU16LE(h + 4));
    const uint32_t elementSize = size == 0xFFF0 ? 4 : size;
    return count * elementSize == value ? size_t(value) + 6 : value;
}

void TOPT::Load(TEscherCursor& in, uint32_t length, int count) {
    Clear();
    itemCount_ = count;
    const char* const kMismatch = "Error when reading OPT items, Length <> 0";
    if (count < 0 || uint64_t(count) * 6 > length) throw EFormatError(kMismatch);
    in.Need(length);
    const size_t end = in.Position() + length;
    for (int i = 0; i < count; ++i) {
        TEntry e;
        e.opid = in.U16();
        e.value = in.I32();
        items_.push_back(std::move(e));
    }
    // The complex entries' extra bytes follow all the entries, in table order.
    for (TEntry& e : items_) {
        if (!(e.opid & kComplexFlag) || e.value <= 0) continue;
        const size_t n = ExtraLength(in, end, uint32_t(e.value));
        if (n > end - in.Position()) throw EFormatError(kMismatch);
        const uint8_t* p = in.Bytes(n);
        e.extra.assign(p, p + n);
    }
    // Bytes past the last extra data are kept as they are and written back.
    const size_t rest = end - in.Position();
    const uint8_t* p = in.Bytes(rest);
    tail_.assign(p, p + rest);
}

void TOPT::WriteTo(std::vector<uint8_t>& out, bool withHeader) const {
    if (withHeader) PutHeader(out, TMSOHeader::Make(3, itemCount_, DataSize(), fbtFOPT));
    for (const TEntry& e : items_) {
        AppendU16LE(out, e.opid);
        AppendU32LE(out, uint32_t(e.value));
    }
    for (const TEntry& e : items_) out.insert(out.end(), e.extra.begin(), e.extra.end());
    out.insert(out.end(), tail_.begin(), tail_.end());
}

uint32_t TOPT::DataSize() const {
    uint32_t size = uint32_t(tail_.size());
    for (const TEntry& e : items_) size += 6 + uint32_t(e.extra.size());
    return size;
}

void TOPT::CopyTo(TOPT& other) const {
    std::vector<uint8_t> bytes;
    WriteTo(bytes, false);
    TEscherCursor in(bytes.data(), bytes.size(), "OPT");
    other.Load(in, uint32_t(bytes.size()), Count());
}

void TOPT::Clear() {
    items_.clear();
    tail_.clear();
    itemCount_ = 0;
}

void TOPT::Add(uint16_t id, int32_t value, bool isBlip) {
    TEntry e{uint16_t(id | (isBlip ? kBlipFlag : 0)), value, {}};
    if (id == opRotation)
        items_.insert(items_.begin(), std::move(e));
    else
        items_.push_back(std::move(e));
}

std::vector<uint8_t> TOPT::TextBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : Utf8ToUtf16(text)) AppendU16LE(bytes, uint16_t(c));
    AppendU16LE(bytes, 0);
    return bytes;
}

void TOPT::AddString(uint16_t id, const std::string& text) {
    TEntry e{uint16_t(id | kBlipFlag | kComplexFlag), 0, TextBytes(text)};
    e.value = int32_t(e.extra.size());
    items_.push_back(std::move(e));
}

void TOPT::SetValue(int index, int32_t value) {
    if (Complex(index)) throw EFormatError("OPT value is complex");
    items_[size_t(index)].value = value;
}

int TOPT::IndexOfId(uint16_t id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if ((items_[i].opid & 0x3FFF) == id) return int(i);
    return -1;
}

int32_t TOPT::GetValueById(uint16_t id) const {
    const int i = IndexOfId(id);
    return i < 0 ? -1 : items_[size_t(i)].value;
}

void TOPT::SetValueById(uint16_t id, int32_t value) {
    const int i = IndexOfId(id);
    if (i >= 0) items_[size_t(i)].value = value;
}

std::string TOPT::GetStringById(uint16_t id) const {
    const int i = IndexOfId(id);
    if (i < 0) return {};
    const std::vector<uint8_t>& extra = items_[size_t(i)].extra;
    std::u16string text;
    for (size_t k = 0; k + 1 < extra.size(); k += 2) {
        const char16_t c = char16_t(GetU16LE(extra.data() + k));
        if (c == 0) break;
        text.push_back(c);
    }
    return Utf16ToUtf8(text);
}

void TOPT::SetStringById(uint16_t id, const std::string& text) {
    const int i = IndexOfId(id);
    if (i < 0) return;
    TEntry& e = items_[size_t(i)];
    e.extra = TextBytes(text);
    e.value = int32_t(e.extra.size());
}

int32_t TOPT::GetTextId() const {
    const int i = IndexOfId(opTextId);
    return i < 0 ? 0 : items_[size_t(i)].value;
}

int32_t TOPT::GetBlipId() const {
    for (const TEntry& e : items_)
        if ((e.opid & kBlipFlag) && !(e.opid & kComplexFlag)) return e.value;
    return -1;
}

void TOPT::SetBlipId(int32_t value) {
    for (TEntry& e : items_)
        if ((e.opid & kBlipFlag) && !(e.opid & kComplexFlag)) {
            e.value = value;
            return;
        }
    throw EFormatError("Shape has no Blip Id");
}
