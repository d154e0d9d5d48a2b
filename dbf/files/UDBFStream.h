// UDBFStream.h — the file under a DBF table, memo or index file: positional reads and writes
// with a read-ahead cache and a write-behind buffer, so that appending records costs large
// block writes. A deferred head (the table or memo header) is written after the buffered
// data at every flush, so the header on disk never counts data that is not there yet.
// Sharing follows the table's connect mode through advisory locks (flock).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UDBFConsts.h"

enum TDBFFileAccess { faRead, faReadWrite };
enum TDBFFileLock { flNone, flShared, flExclusive };

class TDBFStream {
public:
    // Opens an existing file; `create` makes (or truncates) it. Throws EFileError naming the
    // path and the system's reason, or saying that another program holds the file.
    TDBFStream(std::string path, TDBFFileAccess access, TDBFFileLock lock, bool create = false);
    ~TDBFStream();  // flushes; errors at that point are swallowed (call Flush to see them)
    TDBFStream(const TDBFStream&) = delete;
    TDBFStream& operator=(const TDBFStream&) = delete;

    const std::string& Path() const { return path_; }
    bool Writable() const { return access_ == faReadWrite; }
    uint64_t Size() const { return size_; }
    uint64_t Position() const { return pos_; }
    void Seek(uint64_t position) { pos_ = position; }

    // Reads up to `count` bytes at the position and advances; returns the count read
    // (short at the end of the file).
    size_t Read(void* dest, size_t count);
    // Writes `count` bytes at the position and advances. Throws EFileError on failure.
    void Write(const void* data, size_t count);
    // Writes `count` bytes at offset 0 when the buffered data is flushed (and on close).
    void SetDeferredHead(const void* data, size_t count);
    // Cuts (or extends with zeros) the file to `size` bytes.
    void Truncate(uint64_t size);
    // Writes the buffered data, then the deferred head.
    void Flush();

private:
    void FlushData();
    void PWriteAll(const void* data, size_t count, uint64_t at);
    size_t PReadSome(void* dest, size_t count, uint64_t at);

    std::string path_;
    TDBFFileAccess access_;
    int fd_ = -1;
    uint64_t pos_ = 0;
    uint64_t size_ = 0;  // logical size, buffered data included

    std::vector<uint8_t> wbuf_;  // dirty bytes starting at wstart_
    uint64_t wstart_ = 0;
    std::vector<uint8_t> head_;  // deferred head, written at offset 0
    std::vector<uint8_t> rbuf_;  // clean bytes starting at rstart_
    uint64_t rstart_ = 0;
};

// Lock level of a connect mode.
TDBFFileLock LockOfConnectMode(TDBFConnectMode mode);
