#include "UDBFStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "UException.h"
#include "UFormat.h"

namespace {
// Large enough that a million small records cost a few hundred writes.
constexpr size_t kWriteBufferSize = 1 << 20;
constexpr size_t kReadBufferSize = 1 << 16;
}  // namespace

TDBFFileLock LockOfConnectMode(TDBFConnectMode mode) {
    switch (mode) {
    case cmExclusive: return flExclusive;
    case cmShared: return flShared;
    default: return flNone;
    }
}

TDBFStream::TDBFStream(std::string path, TDBFFileAccess access, TDBFFileLock lock, bool create)
    : path_(std::move(path)), access_(create ? faReadWrite : access) {
    int flags = access_ == faReadWrite ? O_RDWR : O_RDONLY;
    if (create) flags |= O_CREAT | O_TRUNC;
    fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw EFileError(Format("Cannot open file \"%s\": %s", path_.c_str(), std::strerror(errno)));
    if (lock != flNone && ::flock(fd_, (lock == flExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK)
            throw EFileError(Format("File \"%s\" is in use by another program", path_.c_str()));
        throw EFileError(Format("Cannot lock file \"%s\": %s", path_.c_str(), std::strerror(err)));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EFileError(Format("Cannot read the size of \"%s\"", path_.c_str()));
    }
    size_ = uint64_t(st.st_size);
}

TDBFStream::~TDBFStream() {
    try {
        Flush();
    } catch (const Exception&) {
    }
    if (fd_ >= 0) ::close(fd_);
}

void TDBFStream::PWriteAll(const void* data, size_t count, uint64_t at) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, p, count, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw EFileError(Format("Cannot write to \"%s\": %s", path_.c_str(),
                                    n < 0 ? std::strerror(errno) : "nothing written"));
        p += n;
        at += uint64_t(n);
        count -= size_t(n);
    }
}

size_t TDBFStream::PReadSome(void* dest, size_t count, uint64_t at) {
    char* p = static_cast<char*>(dest);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, p + done, count - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw EFileError(Format("Cannot read from \"%s\": %s", path_.c_str(), std::strerror(errno)));
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

void TDBFStream::FlushData() {
    if (wbuf_.empty()) return;
    std::vector<uint8_t> pending;
    pending.swap(wbuf_);
    PWriteAll(pending.data(), pending.size(), wstart_);
    pending.clear();
    wbuf_.swap(pending);  // keep the capacity
}

void TDBFStream::Flush() {
    if (fd_ < 0) return;
    FlushData();
    if (!head_.empty()) {
        std::vector<uint8_t> head;
        head.swap(head_);
        PWriteAll(head.data(), head.size(), 0);
    }
}

size_t TDBFStream::Read(void* dest, size_t count) {
    if (!wbuf_.empty() || !head_.empty()) Flush();
    if (pos_ >= size_ || count == 0) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - pos_));
    char* out = static_cast<char*>(dest);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = pos_ + done;
        if (at >= rstart_ && at < rstart_ + rbuf_.size()) {
            const size_t n = std::min<size_t>(count - done, size_t(rstart_ + rbuf_.size() - at));
            std::memcpy(out + done, rbuf_.data() + (at - rstart_), n);
            done += n;
            continue;
        }
        if (count - done >= kReadBufferSize) {
            const size_t n = PReadSome(out + done, count - done, at);
            done += n;
            break;
        }
        rbuf_.resize(kReadBufferSize);
        const size_t n = PReadSome(rbuf_.data(), kReadBufferSize, at);
        rbuf_.resize(n);
        rstart_ = at;
        if (n == 0) break;
    }
    pos_ += done;
    return done;
}

void TDBFStream::Write(const void* data, size_t count) {
    if (access_ != faReadWrite) throw EFileError(Format("File \"%s\" is open read-only", path_.c_str()));
    if (count == 0) return;
    rbuf_.clear();
    const uint64_t end = wstart_ + wbuf_.size();
    const bool joins = !wbuf_.empty() && pos_ >= wstart_ && pos_ <= end &&
                       pos_ + count - wstart_ <= kWriteBufferSize;
    if (!joins) {
        FlushData();
        if (count >= kWriteBufferSize) {
            PWriteAll(data, count, pos_);
            pos_ += count;
            size_ = std::max(size_, pos_);
            return;
        }
        if (wbuf_.capacity() < kWriteBufferSize) wbuf_.reserve(kWriteBufferSize);
        wstart_ = pos_;
    }
    const size_t at = size_t(pos_ - wstart_);
    if (wbuf_.size() < at + count) wbuf_.resize(at + count);
    std::memcpy(wbuf_.data() + at, data, count);
    pos_ += count;
    size_ = std::max(size_, pos_);
    // A head kept back longer than the data around it would hide records already written.
    if (wbuf_.size() >= kWriteBufferSize) Flush();
}

void TDBFStream::SetDeferredHead(const void* data, size_t count) {
    if (access_ != faReadWrite) throw EFileError(Format("File \"%s\" is open read-only", path_.c_str()));
    rbuf_.clear();
    head_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    size_ = std::max<uint64_t>(size_, count);
}

void TDBFStream::Truncate(uint64_t size) {
    Flush();
    rbuf_.clear();
    if (::ftruncate(fd_, off_t(size)) != 0)
        throw EFileError(Format("Cannot resize \"%s\": %s", path_.c_str(), std::strerror(errno)));
    size_ = size;
}
