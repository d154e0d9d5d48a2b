// UStreams.h — byte streams with 64-bit positions: the abstract TStream, a file stream and a
// memory stream. Read answers the count read (short at the end); Write throws when it cannot.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all `count` bytes or throws; the base is a read-only stream and throws.
    virtual void Write(const void* buffer, size_t count);
    // Moves the position; returns the new position. Throws for a negative result.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // The size in bytes; the base seeks to the end and back.
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    void WriteText(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Reads exactly `count` bytes or throws EFileError (the stream ended early).
    void ReadBuffer(void* buffer, size_t count);
    // Copies `count` bytes from `source` (all that is left when count < 0); returns the count.
    // Throws EFileError when the source ends before `count` bytes.
    int64_t CopyFrom(TStream& source, int64_t count = -1);
};

enum class TFileMode {
    OpenRead,       // existing file, reading; others may read and write it too
    OpenReadWrite,  // existing file, reading and writing
    Create          // created or truncated, reading and writing
};

class TFileStream : public TStream {
public:
    // Opens `path`; throws EFileError naming the path and the system's reason.
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(data_.size()); }
    const std::string& Bytes() const { return data_; }
    std::string& Bytes() { return data_; }
    void Clear() { data_.clear(), position_ = 0; }

private:
    std::string data_;
    size_t position_ = 0;
};
