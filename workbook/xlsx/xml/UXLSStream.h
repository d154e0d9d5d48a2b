// UXLSStream.h — the byte streams of the .xlsx layer: an abstract stream with the run-time
// library's Read/Write/Seek shape, an in-memory stream and a file stream.
// Zip entries, package parts and XML documents are read and written through these.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TXLSStream {
public:
    TXLSStream() = default;
    TXLSStream(const TXLSStream&) = delete;
    TXLSStream& operator=(const TXLSStream&) = delete;
    virtual ~TXLSStream() = default;

    // Reads up to `count` bytes; fewer only at the end of the stream. Returns the bytes read.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes `count` bytes; the base raises "Stream is read-only".
    virtual size_t Write(const void* buffer, size_t count);
    // Moves the position; returns the new position. Raises for a position before the start.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // The stream's size in bytes; the base seeks to the end and back.
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Reads exactly `count` bytes or raises EFormatError "Stream read error".
    void ReadBuffer(void* buffer, size_t count);
    // Writes all bytes or raises EFileError "Stream write error".
    void WriteBuffer(const void* buffer, size_t count);
    void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
    // Copies `count` bytes from `source` (all that is left when count < 0); returns the count.
    int64_t CopyFrom(TXLSStream& source, int64_t count = -1);
};

// Bytes in memory; grows on write. Can be made from a copy of existing bytes.
class TXLSMemoryStream : public TXLSStream {
public:
    TXLSMemoryStream() = default;
    explicit TXLSMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(data_.size()); }

    const std::string& Data() const { return data_; }
    std::string& Data() { return data_; }
    void Clear() { data_.clear(), pos_ = 0; }

private:
    std::string data_;
    size_t pos_ = 0;
};

// A file opened for reading, or created (truncated) for writing and reading back.
// Raises EFileError with the path and the system's reason when it cannot be opened.
class TXLSFileStream : public TXLSStream {
public:
    enum TMode { fmOpenRead, fmCreate };
    TXLSFileStream(const std::string& path, TMode mode);
    ~TXLSFileStream() override;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};
