// UCompoundFile.cpp — parsing of the compound document header, allocation tables and
// directory, and the sector lists of opened streams.
#include "UCompoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "UByteOrder.h"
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

// Memory held by the source itself.
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    void ReadAt(uint64_t offset, void* buffer, size_t count) const override {
        if (count == 0) return;  // an empty source has no data pointer to copy from
        std::memcpy(buffer, bytes_.data() + offset, count);
    }
    const uint8_t* Data() const override { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

// An open file read with positioned reads.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            const int error = errno;
            if (fd_ >= 0) ::close(fd_);
            throw EFileError(Format("Cannot open file \"%s\": %s", path.c_str(), std::strerror(error)));
        }
        size_ = uint64_t(st.st_size);
    }
    ~TFileSource() override { ::close(fd_); }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    uint64_t Size() const override { return size_; }
    void ReadAt(uint64_t offset, void* buffer, size_t count) const override {
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            const ssize_t got = ::pread(fd_, out, count, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0)
                throw EFileError(Format("Cannot read file \"%s\" at byte %llu: %s", path_.c_str(),
                                        static_cast<unsigned long long>(offset),
                                        got < 0 ? std::strerror(errno) : "the file has become shorter"));
            out += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace

// --- TCompoundStream ------------------------------------------------------------------------

size_t TCompoundStream::ReadAt(uint64_t position, void* buffer, size_t count) const {
    if (position >= size_) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - position));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint8_t* memory = base_->Data();
    size_t done = 0;
    while (done < count) {
        const uint64_t at = position + done;
        size_t take;
        if (memory) {
            // Opening checked that every byte of the stream lies inside base_.
            const uint32_t inSector = uint32_t(at % sectorSize_);
            take = std::min<size_t>(count - done, sectorSize_ - inSector);
            std::memcpy(out + done, memory + sectors_[size_t(at / sectorSize_)] + inSector, take);
        } else {
            if (at < windowStart_ || at >= windowStart_ + window_.size()) FillWindow(at);
            take = std::min<size_t>(count - done, size_t(windowStart_ + window_.size() - at));
            std::memcpy(out + done, window_.data() + (at - windowStart_), take);
        }
        done += take;
    }
    return done;
}

void TCompoundStream::FillWindow(uint64_t position) const {
    // Sectors that follow each other in the file are read with one call, up to 256 KiB.
    constexpr uint64_t kWindow = 256 * 1024;
    const size_t first = size_t(position / sectorSize_);
    size_t last = first;
    while (last + 1 < sectors_.size() && sectors_[last + 1] == sectors_[last] + sectorSize_ &&
           (last + 2 - first) * uint64_t(sectorSize_) <= kWindow)
        ++last;
    const uint64_t start = uint64_t(first) * sectorSize_;
    const uint64_t end = std::min<uint64_t>(uint64_t(last + 1) * sectorSize_, size_);
    window_.resize(size_t(end - start));
    windowStart_ = start;
    try {
        base_->ReadAt(sectors_[first], window_.data(), window_.size());
    } catch (...) {
        window_.clear();
        throw;
    }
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
    return std::make_unique<TCompoundFile>(std::make_shared<const TFileSource>(path), path);
}

TCompoundFile::TCompoundFile(std::vector<uint8_t> bytes, std::string name)
    : bytes_(std::make_shared<const TMemorySource>(std::move(bytes))), name_(std::move(name)) {
    Parse();
}

TCompoundFile::TCompoundFile(std::shared_ptr<const TByteSource> source, std::string name)
    : bytes_(std::move(source)), name_(std::move(name)) {
    Parse();
}

void TCompoundFile::Parse() {
    const uint64_t size = bytes_->Size();
    uint8_t b[kHeaderSize] = {};
    bytes_->ReadAt(0, b, size_t(std::min<uint64_t>(size, kHeaderSize)));
    if (!HasSignature(b, size_t(std::min<uint64_t>(size, kHeaderSize))))
        Fail("the compound document signature is missing");
    if (size < kHeaderSize)
        Fail(Format("the file holds %llu bytes, fewer than the 512 of the header", static_cast<unsigned long long>(size)));
    majorVersion_ = GetU16LE(&b[0x1A]);
    if (majorVersion_ != 3 && majorVersion_ != 4)
        Fail(Format("unknown format version %u", unsigned(majorVersion_)));
    if (GetU16LE(&b[0x1C]) != 0xFFFE) Fail("the byte-order mark is wrong");
    sectorShift_ = GetU16LE(&b[0x1E]);
    if (sectorShift_ != 9 && sectorShift_ != 12)
        Fail(Format("unsupported sector size 2^%u", sectorShift_));
    sectorSize_ = 1u << sectorShift_;
    if (GetU16LE(&b[0x20]) != 6) Fail("unsupported mini sector size");
    miniCutoff_ = GetU32LE(&b[0x38]);
    firstMiniFat_ = GetU32LE(&b[0x3C]);
    // The header takes the place of sector -1, so sector n starts at (n + 1) * sector size.
    const uint64_t sectors = size > sectorSize_ ? (size - sectorSize_ + sectorSize_ - 1) / sectorSize_ : 0;
    sectorCount_ = uint32_t(std::min<uint64_t>(sectors, 0xFFFFFFF0u));
    ReadFat(b);
    ReadDirectory(b);
}

void TCompoundFile::Fail(const std::string& what) const {
    throw EFormatError(Format("%s: damaged or unknown compound document: %s", name_.c_str(), what.c_str()));
}

uint64_t TCompoundFile::SectorOffset(uint32_t sector) const {
    return (uint64_t(sector) + 1) << sectorShift_;
}

std::vector<uint8_t> TCompoundFile::ReadSector(uint32_t sector, const char* what) const {
    if (sector >= sectorCount_) Fail(Format("%s sector %u lies beyond the end of the file", what, sector));
    const uint64_t at = SectorOffset(sector);
    if (at + sectorSize_ > bytes_->Size()) Fail(Format("%s sector %u is cut off by the end of the file", what, sector));
    std::vector<uint8_t> bytes(sectorSize_);
    bytes_->ReadAt(at, bytes.data(), bytes.size());
    return bytes;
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

void TCompoundFile::ReadFat(const uint8_t* header) {
    const uint32_t fatCount = GetU32LE(header + 0x2C);
    if (fatCount > sectorCount_)
        Fail(Format("the header counts %u FAT sectors, the file holds only %u sectors", fatCount, sectorCount_));
    // Sectors listed by the header, then by the chain of DIFAT sectors.
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < kHeaderDifatCount && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(GetU32LE(header + 0x4C + 4 * i));
    const size_t perDifat = sectorSize_ / 4 - 1;  // the last slot links to the next DIFAT sector
    std::vector<bool> seen(sectorCount_);
    uint32_t difat = GetU32LE(header + 0x44);
    while (fatSectors.size() < fatCount) {
        if (difat >= sectorCount_)
            Fail(Format("the DIFAT lists %zu of %u FAT sectors, then refers to sector %u", fatSectors.size(),
                        fatCount, difat));
        if (seen[difat]) Fail(Format("the DIFAT loops back to sector %u", difat));
        seen[difat] = true;
        const std::vector<uint8_t> sector = ReadSector(difat, "DIFAT");
        for (size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(GetU32LE(&sector[4 * i]));
        difat = GetU32LE(&sector[4 * perDifat]);
    }
    const size_t perSector = sectorSize_ / 4;
    fat_.reserve(fatSectors.size() * perSector);
    for (uint32_t number : fatSectors) {
        const std::vector<uint8_t> sector = ReadSector(number, "FAT");
        for (size_t i = 0; i < perSector; ++i) fat_.push_back(GetU32LE(&sector[4 * i]));
    }
    // Sectors past the file's end can never be read; dropping their entries makes every
    // chain that refers to them fail its bounds check.
    fatEntries_ = fat_.size();
    if (fat_.size() > sectorCount_) fat_.resize(sectorCount_);
}

void TCompoundFile::ReadDirectory(const uint8_t* header) {
    const std::vector<uint32_t> chain = Chain(GetU32LE(header + 0x30), fat_, 0, "the directory");
    const size_t perSector = sectorSize_ / kEntrySize;
    entries_.reserve(chain.size() * perSector);
    for (uint32_t number : chain) {
        const std::vector<uint8_t> sector = ReadSector(number, "directory");
        for (size_t i = 0; i < perSector; ++i) {
            const uint8_t* e = &sector[i * kEntrySize];
            TCompoundEntry entry;
            const size_t nameBytes = std::min<size_t>(GetU16LE(e + 0x40), 64);
            std::string name = Utf16BytesToUtf8(std::string_view(reinterpret_cast<const char*>(e), nameBytes & ~size_t(1)));
            while (!name.empty() && name.back() == '\0') name.pop_back();
            entry.name = std::move(name);
            const uint8_t type = e[0x42];
            entry.type = type == cetStorage || type == cetStream || type == cetRoot ? TCompoundEntryType(type) : cetEmpty;
            entry.left = GetU32LE(e + 0x44);
            entry.right = GetU32LE(e + 0x48);
            entry.child = GetU32LE(e + 0x4C);
            entry.start = GetU32LE(e + 0x74);
            entry.size = GetU32LE(e + 0x78);
            // Version 3 writers may leave garbage in the high half of the size.
            if (majorVersion_ == 4) entry.size |= uint64_t(GetU32LE(e + 0x7C)) << 32;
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
    std::vector<uint32_t> table;
    const std::vector<uint32_t> chain = Chain(firstMiniFat_, fat_, 0, "the mini FAT");
    const size_t perSector = sectorSize_ / 4;
    table.reserve(chain.size() * perSector);
    for (uint32_t number : chain) {
        const std::vector<uint8_t> sector = ReadSector(number, "mini FAT");
        for (size_t i = 0; i < perSector; ++i) table.push_back(GetU32LE(&sector[4 * i]));
    }
    auto container = std::make_shared<const TMemorySource>(OpenStream(0).ReadAll());
    const uint64_t miniSectors = (container->Size() + kMiniSectorSize - 1) / kMiniSectorSize;
    if (table.size() > miniSectors) table.resize(size_t(miniSectors));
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
            if (stream.sectors_[i] + length > stream.base_->Size())
                Fail(Format("\"%s\" reaches past the end of the file (the file is truncated)", entry.name.c_str()));
        }
    }
    return stream;
}
