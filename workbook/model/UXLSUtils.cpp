#include "UXLSUtils.h"

#include <array>
#include <cmath>

#include "UFormat.h"
#include "UUnicode.h"

namespace {

std::array<uint32_t, 256> MakeCRCTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

const std::array<uint32_t, 256> kCRCTable = MakeCRCTable();

}  // namespace

uint32_t CalcCRC32(const void* buffer, size_t size) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = kCRCTable[(c ^ p[i]) & 255] ^ (c >> 8);
    return c;
}

int CPos(char32_t ch, std::string_view text) {
    size_t pos = 0;
    for (int n = 1; pos < text.size(); ++n)
        if (NextCodePoint(text, pos) == ch) return n;
    return -1;
}

int RCPos(char32_t ch, std::string_view text) {
    size_t pos = 0;
    int found = -1;
    for (int n = 1; pos < text.size(); ++n)
        if (NextCodePoint(text, pos) == ch) found = n;
    return found;
}

std::string SplitAtChar(char32_t ch, std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        if (NextCodePoint(text, pos) == ch) {
            std::string before = text.substr(0, start);
            text.erase(0, pos);
            return before;
        }
    }
    std::string all = std::move(text);
    text.clear();
    return all;
}

double EmuToCm(int64_t emu) { return double(emu) / 360000.0; }

int64_t CmToEmu(double cm) { return int64_t(std::nearbyint(cm * 360000.0)); }

bool IsByteString(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size())
        if (NextCodePoint(text, pos) > 0xFF) return false;
    return true;
}

int ClampInt(int value, int minimum, int maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

std::string MakeIndent(int level) { return std::string(size_t(level > 0 ? 2 * level : 0), ' '); }

bool IsZipStream(std::istream& stream) {
    const auto start = stream.tellg();
    char sig[4] = {};
    stream.read(sig, 4);
    const bool whole = stream.gcount() == 4;
    stream.clear();
    stream.seekg(start);
    return whole && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4;
}

int TIntegerList::GetItems(size_t index) const {
    if (index >= items_.size())
        throw EListError(Format("List index %zu is out of range (the list has %zu)", index, items_.size()));
    return items_[index];
}

int TIntegerList::Pop() {
    if (items_.empty()) throw EListError("List is empty");
    const int v = items_.back();
    items_.pop_back();
    return v;
}

int TIndexObjectList::Add(std::unique_ptr<TIndexObject> item) {
    item->SetIndex(int(items_.size()));
    items_.push_back(std::move(item));
    Changed();
    return int(items_.size()) - 1;
}

void TIndexObjectList::Delete(int index) { Extract(index).reset(); }

std::unique_ptr<TIndexObject> TIndexObjectList::Extract(int index) {
    Get(index);
    auto item = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    ReIndex(0);
    Changed();
    return item;
}

void TIndexObjectList::Clear() {
    items_.clear();
    Changed();
}

void TIndexObjectList::ReIndex(int start) {
    for (size_t i = size_t(start < 0 ? 0 : start); i < items_.size(); ++i)
        if (items_[i]) items_[i]->SetIndex(int(i));
}

TIndexObject* TIndexObjectList::Get(int index) const {
    if (index < 0 || size_t(index) >= items_.size())
        throw EListError(Format("%s index %d is out of range (the list has %zu)", ItemName(), index, items_.size()));
    return items_[size_t(index)].get();
}

void TPointerMemoryStream::SetData(const void* data, size_t size) {
    buf_.Set(static_cast<char*>(const_cast<void*>(data)), size);
    clear();
}

std::streambuf::pos_type TPointerMemoryStream::TBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                            std::ios_base::openmode) {
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}
