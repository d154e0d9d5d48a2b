// UCompoundFile.cpp — parsing of the compound document header, allocation tables and
// directory, and the sector lists of opened streams.
#include "UCompoundFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifatCount = 109;  // FAT sector numbers held in the header itself
constexpr size_t kEntrySize = 128;
constexpr uint32_t kMiniSectorSize = 64;

inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// --- TCompoundStream ------------------------------------------------------------------------

size_t TCompoundStream::ReadAt(uint64_t position, void* buffer, size_t count) const {
    if (position >= size_) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - position));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = position + done;
        const uint64_t index = at / sectorSize_;
        const uint32_t inSector = uint32_t(at % sectorSize_);
        const size_t take = std::min<size_t>(count - done, sectorSize_ - inSector);
        const uint64_t from = sectors_[size_t(index)] + inSector;
        // Opening checked that every byte of the stream lies inside base_.
        if (from > base_->size() || base_->size() - from < take)
            throw EFormatError("Compound document stream reaches past the end of the file");
        std::memcpy(out + done, base_->data() + from, take);
        done += take;
    }
    return done;
}

std::vector<uint8_t> TCompoundStream::ReadAll() const {
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

// --- TCompoundFile --------------------------------------------------------------------------

bool TCompoundFile::HasSignature(const void* data, size_t size) {
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool TCompoundFile::IsStorageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[sizeof kSignature];
    return in && in.read(reinterpret_cast<char*>(head), sizeof head) && HasSignature(head, sizeof head);
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        throw EFileError(Format("Cannot open file \"%s\": %s", path.c_str(),
                                ec ? ec.message().c_str() : "it cannot be read"));
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        throw EFileError(Format("Cannot read file \"%s\"", path.c_str()));
    return std::make_unique<TCompoundFile>(std::move(bytes), path);
}

TCompoundFile::TCompoundFile(std::vector<uint8_t> bytes, std::string name)
    : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))), name_(std::move(name)) {
    const std::vector<uint8_t>& b = *bytes_;
    if (!HasSignature(b.data(), b.size())) Fail("the compound document signature is missing");
    if (b.size() < kHeaderSize)
        Fail(Format("the file holds %zu bytes, fewer than the 512 of the header", b.size()));
    majorVersion_ = LoadLE16(&b[0x1A]);
    if (majorVersion_ != 3 && majorVersion_ != 4)
        Fail(Format("unknown format version %u", unsigned(majorVersion_)));
    if (LoadLE16(&b[0x1C]) != 0xFFFE) Fail("the byte-order mark is wrong");
    sectorShift_ = LoadLE16(&b[0x1E]);
    if (sectorShift_ != 9 && sectorShift_ != 12)
        Fail(Format("unsupported sector size 2^%u", sectorShift_));
    sectorSize_ = 1u << sectorShift_;
    if (LoadLE16(&b[0x20]) != 6) Fail("unsupported mini sector size");
    miniCutoff_ = LoadLE32(&b[0x38]);
    // The header takes the place of sector -1, so sector n starts at (n + 1) * sector size.
    sectorCount_ = b.size() > sectorSize_ ? uint32_t((b.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_) : 0;
    ReadFat();
    ReadDirectory();
}

void TCompoundFile::Fail(const std::string& what) const {
    throw EFormatError(Format("%s: damaged or unknown compound document: %s", name_.c_str(), what.c_str()));
}

uint64_t TCompoundFile::SectorOffset(uint32_t sector) const {
    return (uint64_t(sector) + 1) << sectorShift_;
}

std::vector<uint32_t> TCompoundFile::Chain(uint32_t start, const std::vector<uint32_t>& table, size_t limit,
                                           const char* what) const {
    if (limit > table.size())
        Fail(Format("%s needs %zu sectors, the allocation table has %zu (the file is truncated)", what, limit,
                    table.size()));
    std::vector<uint32_t> chain;
    chain.reserve(limit);
    std::vector<bool> seen(table.size());
    uint32_t sector = start;
    while (limit == 0 || chain.size() < limit) {
        if (sector == kEndOfChain) {
            if (limit != 0)
                Fail(Format("%s ends after %zu of its %zu sectors (the file is truncated)", what, chain.size(), limit));
            break;
        }
        if (sector >= table.size())
            Fail(Format("%s refers to sector %u, beyond the end of the file%s", what, sector,
                        &table == &fat_ && sector < fatEntries_ ? " (the file is truncated)" : ""));
        if (seen[sector]) Fail(Format("%s loops back to sector %u", what, sector));
        seen[sector] = true;
        chain.push_back(sector);
        sector = table[sector];
    }
    return chain;
}

void TCompoundFile::ReadFat() {
    const std::vector<uint8_t>& b = *bytes_;
    const uint32_t fatCount = LoadLE32(&b[0x2C]);
    if (fatCount > sectorCount_)
        Fail(Format("the header counts %u FAT sectors, the file holds only %u sectors", fatCount, sectorCount_));
    // Sectors listed by the header, then by the chain of DIFAT sectors.
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < kHeaderDifatCount && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(LoadLE32(&b[0x4C + 4 * i]));
    const size_t perDifat = sectorSize_ / 4 - 1;  // the last slot links to the next DIFAT sector
    std::vector<bool> seen(sectorCount_);
    uint32_t difat = LoadLE32(&b[0x44]);
    while (fatSectors.size() < fatCount) {
        if (difat >= sectorCount_)
            Fail(Format("the DIFAT lists %zu of %u FAT sectors, then refers to sector %u", fatSectors.size(),
                        fatCount, difat));
        if (seen[difat]) Fail(Format("the DIFAT loops back to sector %u", difat));
        seen[difat] = true;
        const uint64_t at = SectorOffset(difat);
        if (at + sectorSize_ > b.size()) Fail(Format("DIFAT sector %u is cut off by the end of the file", difat));
        for (size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(LoadLE32(&b[at + 4 * i]));
        difat = LoadLE32(&b[at + 4 * perDifat]);
    }
    const size_t perSector = sectorSize_ / 4;
    fat_.reserve(fatSectors.size() * perSector);
    for (uint32_t sector : fatSectors) {
        if (sector >= sectorCount_) Fail(Format("FAT sector %u lies beyond the end of the file", sector));
        const uint64_t at = SectorOffset(sector);
        if (at + sectorSize_ > b.size()) Fail(Format("FAT sector %u is cut off by the end of the file", sector));
        for (size_t i = 0; i < perSector; ++i) fat_.push_back(LoadLE32(&b[at + 4 * i]));
    }
    // Sectors past the file's end can never be read; dropping their entries makes every
    // chain that refers to them fail its bounds check.
    fatEntries_ = fat_.size();
    if (fat_.size() > sectorCount_) fat_.resize(sectorCount_);
}

void TCompoundFile::ReadDirectory() {
    const std::vector<uint8_t>& b = *bytes_;
    const std::vector<uint32_t> chain = Chain(LoadLE32(&b[0x30]), fat_, 0, "the directory");
    const size_t perSector = sectorSize_ / kEntrySize;
    entries_.reserve(chain.size() * perSector);
    for (uint32_t sector : chain) {
        const uint64_t at = SectorOffset(sector);
        if (at + sectorSize_ > b.size())
            Fail(Format("directory sector %u is cut off by the end of the file", sector));
        for (size_t i = 0; i < perSector; ++i) {
            const uint8_t* e = &b[at + i * kEntrySize];
            TCompoundEntry entry;
            const size_t nameBytes = std::min<size_t>(LoadLE16(e + 0x40), 64);
            std::string name = Utf16BytesToUtf8(std::string_view(reinterpret_cast<const char*>(e), nameBytes & ~size_t(1)));
            while (!name.empty() && name.back() == '\0') name.pop_back();
            entry.name = std::move(name);
            const uint8_t type = e[0x42];
            entry.type = type == cetStorage || type == cetStream || type == cetRoot ? TCompoundEntryType(type) : cetEmpty;
            entry.left = LoadLE32(e + 0x44);
            entry.right = LoadLE32(e + 0x48);
            entry.child = LoadLE32(e + 0x4C);
            entry.start = LoadLE32(e + 0x74);
            entry.size = LoadLE32(e + 0x78);
            // Version 3 writers may leave garbage in the high half of the size.
            if (majorVersion_ == 4) entry.size |= uint64_t(LoadLE32(e + 0x7C)) << 32;
            entries_.push_back(std::move(entry));
        }
    }
    if (entries_.empty() || entries_[0].type != cetRoot) Fail("the directory has no root entry");
}

std::vector<uint32_t> TCompoundFile::Children(uint32_t storage) const {
    std::vector<uint32_t> children;
    if (storage >= entries_.size()) return children;
    std::vector<bool> seen(entries_.size());
    seen[storage] = true;
    std::vector<uint32_t> pending;  // in-order walk without recursion
    uint32_t current = entries_[storage].child;
    for (;;) {
        while (current < entries_.size() && !seen[current] && entries_[current].type != cetEmpty) {
            seen[current] = true;
            pending.push_back(current);
            current = entries_[current].left;
        }
        if (pending.empty()) break;
        current = pending.back();
        pending.pop_back();
        children.push_back(current);
        current = entries_[current].right;
    }
    return children;
}

uint32_t TCompoundFile::FindStream(std::string_view name, uint32_t storage) const {
    for (uint32_t i : Children(storage))
        if (entries_[i].type == cetStream && SameText(entries_[i].name, name)) return i;
    if (storage == 0)
        for (uint32_t i = 1; i < entries_.size(); ++i)
            if (entries_[i].type == cetStream && SameText(entries_[i].name, name)) return i;
    return kNoStream;
}

void TCompoundFile::LoadMiniStream() const {
    if (miniLoaded_) return;
    const std::vector<uint8_t>& b = *bytes_;
    std::vector<uint32_t> table;
    const std::vector<uint32_t> chain = Chain(LoadLE32(&b[0x3C]), fat_, 0, "the mini FAT");
    const size_t perSector = sectorSize_ / 4;
    table.reserve(chain.size() * perSector);
    for (uint32_t sector : chain) {
        const uint64_t at = SectorOffset(sector);
        if (at + sectorSize_ > b.size()) Fail(Format("mini FAT sector %u is cut off by the end of the file", sector));
        for (size_t i = 0; i < perSector; ++i) table.push_back(LoadLE32(&b[at + 4 * i]));
    }
    auto container = std::make_shared<const std::vector<uint8_t>>(OpenStream(0).ReadAll());
    const size_t miniSectors = container->size() / kMiniSectorSize + (container->size() % kMiniSectorSize ? 1 : 0);
    if (table.size() > miniSectors) table.resize(miniSectors);
    miniFat_ = std::move(table);
    miniStream_ = std::move(container);
    miniLoaded_ = true;
}

TCompoundStream TCompoundFile::OpenStream(uint32_t index) const {
    if (index >= entries_.size() || (entries_[index].type != cetStream && entries_[index].type != cetRoot))
        Fail(Format("entry %u is no stream", index));
    const TCompoundEntry& entry = entries_[index];
    const std::string what = Format("the sector chain of \"%s\"", entry.name.c_str());
    TCompoundStream stream;
    stream.size_ = entry.size;
    // Small streams live in the mini stream, which is the root entry's own stream.
    const bool mini = index != 0 && entry.size < miniCutoff_;
    if (mini) {
        LoadMiniStream();
        stream.base_ = miniStream_;
        stream.sectorSize_ = kMiniSectorSize;
    } else {
        stream.base_ = bytes_;
        stream.sectorSize_ = sectorSize_;
    }
    const std::vector<uint32_t>& table = mini ? miniFat_ : fat_;
    const uint64_t needed = (entry.size + stream.sectorSize_ - 1) / stream.sectorSize_;
    if (needed > table.size())
        Fail(Format("\"%s\" holds %llu bytes, more than the file has room for (the file is truncated)",
                    entry.name.c_str(), static_cast<unsigned long long>(entry.size)));
    const std::vector<uint32_t> chain = Chain(entry.start, table, size_t(needed), what.c_str());
    stream.sectors_.reserve(chain.size());
    for (uint32_t sector : chain)
        stream.sectors_.push_back(mini ? uint64_t(sector) * kMiniSectorSize : SectorOffset(sector));
    // Every byte of the stream must lie inside the bytes it is read from.
    if (!chain.empty()) {
        const uint64_t lastBytes = entry.size - (needed - 1) * stream.sectorSize_;
        for (size_t i = 0; i < stream.sectors_.size(); ++i) {
            const uint64_t length = i + 1 == stream.sectors_.size() ? lastBytes : stream.sectorSize_;
            if (stream.sectors_[i] + length > stream.base_->size())
                Fail(Format("\"%s\" reaches past the end of the file (the file is truncated)", entry.name.c_str()));
        }
    }
    return stream;
}
