// UXLSZipArchive.h — reader and writer of ZIP archives, the container of every .xlsx package.
// Reading checks every size, offset and count against the file; entries are inflated as they
// are read (raw deflate through ISA-L) and each entry's CRC-32 and size are verified at its end.
// Writing deflates through zlib.
// Sizes and offsets are 32-bit and counts 16-bit: ZIP64 and multi-disk archives are refused.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "UStreams.h"

// Local file header (30 bytes, then name and extra field).
struct TLocalFile {
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosDateTime = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    std::string Name;   // as stored (bytes)
    std::string Extra;
    int64_t DataPos = 0;  // where the entry's data starts in the archive stream
};

// Central directory file header (46 bytes, then name, extra field and comment).
struct TCentralDirectoryFile {
    uint16_t VersionMadeBy = 20;
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosDateTime = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t DiskStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 32;
    uint32_t LocalHeaderOffset = 0;
    std::string Name;
    std::string Extra;
    std::string Comment;
};

// End of central directory record (22 bytes, then the archive comment).
struct TEndOfCentralDir {
    uint16_t DiskNumber = 0;
    uint16_t CentralDirDisk = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    std::string Comment;
};

// An entry's data kept compressed in memory (a part that no reader took), with what is
// needed to inflate and check it later.
struct TXLSZipEntryData {
    std::string Name;
    std::string Compressed;
    uint16_t Method = 0;
    uint32_t Crc32 = 0;
    uint32_t UncompressedSize = 0;
};

// A read stream over one entry's uncompressed data. Reads the compressed bytes from its source
// at its own position (so several entries of one archive can be read in turns), inflates them
// and, when the entry ends, checks its size and CRC-32; a mismatch, damaged or truncated data
// raises EFormatError naming the entry. Produces never more than the stated size, and refuses
// at once an entry whose stated size is out of proportion to its compressed size. Once damaged
// or short deflate data is met, every later read raises the same error until a rewind.
class TXLSZipInflater : public TStream {
public:
    // How many times its compressed size an entry may inflate to. Workbooks that programs
    // write stay far below it (about 6 to 20 times); a "zip bomb" far above it would make the
    // load take memory out of all proportion to the file.
    static constexpr uint64_t kMaxInflationRatio = 100;
    // Entries up to this size inflate whatever their ratio (a tiny part compresses to a few bytes).
    static constexpr uint64_t kAlwaysAllowedSize = 4096;
    // The name of a compression method, as the zip format numbers them ("method 14 (LZMA)").
    static std::string MethodName(uint16_t method);

    // Over `compressedSize` bytes at `dataPos` of `source` (not owned); info.Compressed unused.
    TXLSZipInflater(TStream& source, int64_t dataPos, uint64_t compressedSize, const TXLSZipEntryData& info);
    // Over kept compressed bytes, which the stream owns.
    explicit TXLSZipInflater(TXLSZipEntryData data);
    ~TXLSZipInflater() override;

    size_t Read(void* buffer, size_t count) override;
    // Supports the current position, rewinding and skipping forward.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return info_.UncompressedSize; }

private:
    void Start();
    void Finish();
    size_t ReadStored(void* buffer, size_t count);
    size_t ReadDeflated(void* buffer, size_t count);
    // Inflates into `buffer` until it is full or the stream ends; returns whether it ended.
    bool Inflate(void* buffer, size_t count);
    void FillInput();
    // Reads up to a block of compressed bytes at `at` into the input buffer; returns how many.
    size_t ReadInput(uint64_t at);
    // The error the entry's deflate data deserves as zlib reads it: the damage zlib names, or
    // data that ends short; `fallback` when zlib finds neither.
    std::string DescribeFault(std::string fallback);

    std::unique_ptr<TMemoryStream> ownSource_;
    TStream* source_;
    int64_t dataPos_;
    uint64_t compressedSize_;
    TXLSZipEntryData info_;
    struct TState;
    std::unique_ptr<TState> state_;  // the deflate decoder, made once and reset by each Start
    std::unique_ptr<char[]> in_;
    uint64_t inUsed_ = 0;    // compressed bytes taken from the source
    uint64_t produced_ = 0;  // uncompressed bytes handed out
    uint32_t crc_ = 0;
    bool finished_ = false;
    std::string fault_;  // the error damaged or short deflate data raised; every later read raises it again
};

class TXLSZipArchive;

// One entry of an archive opened for reading; itself a read stream over its data between
// OpenData and CloseData.
class TXLSZipFile : public TStream {
public:
    TXLSZipFile(TXLSZipArchive& archive, TCentralDirectoryFile central, TLocalFile local);
    ~TXLSZipFile() override;

    // Opens the entry's data; an encrypted entry, or one compressed with a method other than
    // stored or deflated, raises EFormatError naming the entry and the method.
    void OpenData();
    void CloseData();
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return central_.UncompressedSize; }

    // A new, independent read stream over the entry's data; raises as OpenData.
    std::unique_ptr<TXLSZipInflater> NewDataStream();
    // Copies the whole uncompressed data into `target`.
    void ExtractToStream(TStream& target);
    // The compressed bytes and what is needed to inflate them later.
    TXLSZipEntryData ReadCompressed();

    // The entry's name as UTF-8.
    const std::string& GetFileName() const { return name_; }
    const TCentralDirectoryFile& Central() const { return central_; }
    const TLocalFile& Local() const { return local_; }

private:
    TXLSZipEntryData Info() const;
    TXLSZipArchive& archive_;
    TCentralDirectoryFile central_;
    TLocalFile local_;
    std::string name_;
    std::unique_ptr<TXLSZipInflater> data_;
};

class TXLSZipCompressionStream;

class TXLSZipArchive {
public:
    enum TMode { zmClosed, zmReading, zmWriting };

    TXLSZipArchive();
    TXLSZipArchive(const TXLSZipArchive&) = delete;
    TXLSZipArchive& operator=(const TXLSZipArchive&) = delete;
    ~TXLSZipArchive();

    // Reads the directory of `stream` (not owned). Raises EFormatError for a damaged archive;
    // a stream that holds no archive at all opens with no entries.
    void LoadFromStream(TStream& stream);
    // Opens a file for reading; the archive owns the file stream.
    void LoadFromFile(const std::string& path);
    // Starts writing a new archive into `stream` (not owned).
    void OpenWrite(TStream& stream);
    // Writing: writes the central directory and end record. Then forgets every entry.
    void Close();

    TMode Mode() const { return mode_; }
    int Count() const { return int(items_.size()); }
    TXLSZipFile& Items(int index);
    // Index of the entry whose name equals `name` ignoring ASCII case, or -1.
    int FindFile(std::string_view name) const;
    const TEndOfCentralDir& EndRecord() const { return end_; }
    TStream* Stream() const { return stream_; }

    bool KeepPaths() const { return keepPaths_; }
    void SetKeepPaths(bool on) { keepPaths_ = on; }

    // Adds an entry with the rest of `source` as its data (deflated at best speed, or stored
    // when there is none). Raises "Duplicate file \"%s\" in Zip".
    void AddFile(const std::string& name, TStream& source);
    // Adds an entry whose data the caller writes into the returned stream (owned by the
    // archive) until EndFile. Raises "There is an active zip" while one is open.
    TStream& BeginFile(const std::string& name);
    void EndFile(TStream& stream);
    bool IsActiveFile(const TStream& stream) const;

    // Name normalisation for writing: "\" → "/", drive and network-share prefixes removed.
    static std::string NormalizeName(std::string name);

private:
    friend class TXLSZipFile;
    void ReadDirectory();
    bool FindEndRecord(int64_t size, int64_t& at);
    void ReadCentralDirectory(int64_t endAt, int64_t size);
    void ScanLocalHeaders(int64_t size);
    void ReadLocalHeader(TCentralDirectoryFile& central, TLocalFile& local, int64_t limit);
    void AddEntry(TCentralDirectoryFile central, TLocalFile local);
    std::string PrepareName(const std::string& name);
    void WriteLocalHeader(const TLocalFile& local, int64_t at);
    void CheckWriting() const;

    TMode mode_ = zmClosed;
    TStream* stream_ = nullptr;
    std::unique_ptr<TStream> ownStream_;
    TEndOfCentralDir end_;
    bool keepPaths_ = true;
    std::vector<std::unique_ptr<TXLSZipFile>> items_;
    std::unordered_map<std::string, int> index_;  // ASCII-lower-cased name → first entry
    // Writing.
    std::vector<TCentralDirectoryFile> written_;
    std::unique_ptr<TXLSZipCompressionStream> active_;
};
