// UCompoundFile.h — a read-only reader of compound documents (the structured-storage
// container of .xls files): header, FAT, DIFAT, mini FAT and directory of format versions
// 3 (512-byte sectors) and 4 (4,096-byte sectors). Every chain is bounds-checked and
// cycle-checked when a stream is opened; damaged input raises EFormatError. A file is read
// in place (positioned reads through a window), not loaded whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Object types of directory entries.
enum TCompoundEntryType : uint8_t { cetEmpty = 0, cetStorage = 1, cetStream = 2, cetRoot = 5 };

struct TCompoundEntry {
    std::string name;  // UTF-8
    TCompoundEntryType type = cetEmpty;
    uint32_t left = 0xFFFFFFFF;   // sibling entries of the red-black tree
    uint32_t right = 0xFFFFFFFF;
    uint32_t child = 0xFFFFFFFF;  // root of the tree of a storage's children
    uint32_t start = 0xFFFFFFFE;  // first sector (mini sector for small streams)
    uint64_t size = 0;            // bytes; only the low 32 bits count in version 3
};

// Bytes a compound document is read from: a file or a block of memory.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies exactly `count` bytes from `offset`; the caller has checked that they lie inside.
    // Throws EFileError when the file cannot be read (it shrank, an I/O error).
    virtual void ReadAt(uint64_t offset, void* buffer, size_t count) const = 0;
    // All bytes when the source is memory, else nullptr.
    virtual const uint8_t* Data() const { return nullptr; }
};

// The bytes of one stream, read at any position. Keeps the bytes it reads from alive, so it
// may outlive the TCompoundFile that opened it.
class TCompoundStream {
public:
    TCompoundStream() = default;

    uint64_t Size() const { return size_; }
    // Copies up to `count` bytes from `position`; returns how many were copied (fewer at the
    // end of the stream, 0 from or past it).
    size_t ReadAt(uint64_t position, void* buffer, size_t count) const;
    // The whole stream in one buffer.
    std::vector<uint8_t> ReadAll() const;

private:
    friend class TCompoundFile;
    // Reads the run of adjacent sectors from the one holding `position` into the window.
    void FillWindow(uint64_t position) const;

    std::shared_ptr<const TByteSource> base_;  // the file, or the mini stream
    std::vector<uint64_t> sectors_;            // offset in base_ of each sector
    uint32_t sectorSize_ = 512;
    uint64_t size_ = 0;
    // Stream bytes [windowStart_, windowStart_ + window_.size()) when base_ is a file.
    mutable std::vector<uint8_t> window_;
    mutable uint64_t windowStart_ = 0;
};

class TCompoundFile {
public:
    static constexpr uint32_t kNoStream = 0xFFFFFFFF;

    // True when `data` starts with the 8-byte compound document signature.
    static bool HasSignature(const void* data, size_t size);
    // True when the file exists and starts with the signature (never throws).
    static bool IsStorageFile(const std::string& path);
    // Opens a file and parses it; the file stays open while the object or a stream opened
    // from it lives. Throws EFileError when it cannot be read and EFormatError when it is no
    // sound compound document.
    static std::unique_ptr<TCompoundFile> OpenFile(const std::string& path);

    // Parses a compound document held in memory; `name` appears in messages.
    explicit TCompoundFile(std::vector<uint8_t> bytes, std::string name = "compound document");
    TCompoundFile(std::shared_ptr<const TByteSource> source, std::string name);
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    uint16_t MajorVersion() const { return majorVersion_; }
    uint32_t SectorSize() const { return sectorSize_; }
    // Directory entries; entry 0 is the root storage.
    const std::vector<TCompoundEntry>& Entries() const { return entries_; }

    // Entries below a storage (0 = root), in the order of the directory tree. A damaged tree
    // (index out of range, an entry reached twice) ends the walk at the damage.
    std::vector<uint32_t> Children(uint32_t storage = 0) const;
    // The stream called `name` directly below `storage`, compared without regard to case;
    // kNoStream when there is none. When the tree below the root does not lead to it, every
    // stream entry of the directory is looked at.
    uint32_t FindStream(std::string_view name, uint32_t storage = 0) const;
    // Opens a stream entry. Throws EFormatError when its chain leaves the file, loops or ends
    // before the stream's size is reached.
    TCompoundStream OpenStream(uint32_t entry) const;

private:
    [[noreturn]] void Fail(const std::string& what) const;
    uint64_t SectorOffset(uint32_t sector) const;
    // Follows a chain of the FAT (or the mini FAT) from `start`; stops after `limit` sectors
    // when limit is not 0, else at the end-of-chain mark.
    std::vector<uint32_t> Chain(uint32_t start, const std::vector<uint32_t>& table, size_t limit,
                                const char* what) const;
    // Reads whole sectors; each must lie inside the file.
    std::vector<uint8_t> ReadSector(uint32_t sector, const char* what) const;
    void Parse();
    void ReadFat(const uint8_t* header);
    void ReadDirectory(const uint8_t* header);
    void LoadMiniStream() const;

    std::shared_ptr<const TByteSource> bytes_;
    std::string name_;
    uint16_t majorVersion_ = 3;
    uint32_t sectorShift_ = 9;
    uint32_t sectorSize_ = 512;
    uint32_t miniCutoff_ = 4096;
    uint32_t sectorCount_ = 0;  // sectors that start inside the file
    std::vector<uint32_t> fat_;
    size_t fatEntries_ = 0;  // entries the FAT sectors hold, before those past the file are dropped
    std::vector<TCompoundEntry> entries_;
    // Loaded on first use of a small stream.
    mutable bool miniLoaded_ = false;
    mutable std::vector<uint32_t> miniFat_;
    mutable std::shared_ptr<const TByteSource> miniStream_;
    uint32_t firstMiniFat_ = 0xFFFFFFFE;
};
