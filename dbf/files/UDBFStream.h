// UDBFStream.h — the file under a DBF table, memo or index file: positional reads and writes
// with a read-ahead cache and a write-behind buffer, so that appending records costs large
// block writes. A deferred head (the table or memo header) is written after the buffered data
// at every flush, so the header on disk never counts data that is not there yet; a flush-first
// hook lets the table write its memo and index files before its own records. Files go through
// TDBFFileSystem::Current(). After a failed write every later write, flush, read and close
// raises the same EInOutError, so nothing is written behind a hole. Nothing is forced to the
// device (no fsync): the order holds against a process that dies, not against a power cut.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UDBFConsts.h"
#include "UDBFFileSystem.h"
#include "UException.h"

enum TDBFFileAccess { faRead, faReadWrite };

class TDBFStream {
public:
    // Opens an existing file; `create` makes (or truncates) it. Throws EFileError naming the
    // path and the system's reason, or EInOutError (EWOULDBLOCK) saying that it is in use.
    TDBFStream(std::string path, TDBFFileAccess access, TDBFFileLock lock, bool create = false);
    // Releases the file without writing what is still buffered: call Close on the success
    // path, so that a failing last write is reported.
    ~TDBFStream();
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
    // Reads up to `count` bytes at `at`, as Seek and Read, but without reading ahead: for
    // blocks read in no particular order (index nodes), where read-ahead only costs.
    size_t ReadBlock(void* dest, size_t count, uint64_t at);
    // Writes `count` bytes at the position and advances. Throws EInOutError when a flush
    // that this write causes fails.
    void Write(const void* data, size_t count);
    // Writes `count` bytes at offset 0 after the buffered data, at every flush.
    void SetDeferredHead(const void* data, size_t count);
    // Cuts (or extends with zeros) the file to `size` bytes.
    void Truncate(uint64_t size);
    // Runs the flush-first hook, writes the buffered data, then the deferred head.
    void Flush();
    // Flush, then releases the file; raises the first failure (the file is released anyway).
    void Close();
    // Runs before this stream's buffered data is written (the table writes its memo file).
    void SetFlushFirst(std::function<void()> hook) { flushFirst_ = std::move(hook); }
    // Runs once this stream's buffered data and head are written (the table then lets go of
    // index keys that only the records written before needed).
    void SetFlushAfter(std::function<void()> hook) { flushAfter_ = std::move(hook); }
    // The head as this stream last wrote it; empty before its first head write.
    const std::vector<uint8_t>& HeadOnDisk() const { return headOnDisk_; }

private:
    void CheckUsable() const;
    [[noreturn]] void Fail(const std::string& what, int error);
    void WriteOut(const uint8_t* data, size_t count, uint64_t at);
    void WriteBuffered();
    void WriteHead();
    size_t ReadSome(void* dest, size_t count, uint64_t at);

    std::string path_;
    TDBFFileAccess access_;
    std::unique_ptr<TDBFFile> file_;
    size_t bufferSize_;
    uint64_t pos_ = 0;
    uint64_t size_ = 0;  // logical size, buffered data included
    std::optional<EInOutError> failure_;
    std::function<void()> flushFirst_;
    std::function<void()> flushAfter_;

    std::vector<uint8_t> wbuf_;  // dirty bytes starting at wstart_
    uint64_t wstart_ = 0;
    std::vector<uint8_t> head_;  // deferred head, written at offset 0
    std::vector<uint8_t> headOnDisk_;
    std::vector<uint8_t> rbuf_;  // clean bytes starting at rstart_
    uint64_t rstart_ = 0;
};

// Lock level of a connect mode for a file opened with `access`: a writer in shared mode locks
// others out, readers share; exclusive mode locks everyone out; unsafe mode locks nothing.
TDBFFileLock LockOfConnectMode(TDBFConnectMode mode, TDBFFileAccess access);
