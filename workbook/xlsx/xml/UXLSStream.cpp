#include "UXLSStream.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "UFormat.h"

size_t TXLSStream::Write(const void*, size_t) {
    throw EFileError("Stream is read-only");
}

int64_t TXLSStream::Size() {
    const int64_t here = Position();
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return size;
}

void TXLSStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count) throw EFormatError("Stream read error");
}

void TXLSStream::WriteBuffer(const void* buffer, size_t count) {
    if (Write(buffer, count) != count) throw EFileError("Stream write error");
}

int64_t TXLSStream::CopyFrom(TXLSStream& source, int64_t count) {
    char block[65536];
    int64_t copied = 0;
    while (count < 0 || copied < count) {
        size_t want = sizeof block;
        if (count >= 0 && uint64_t(count - copied) < want) want = size_t(count - copied);
        const size_t got = source.Read(block, want);
        if (got == 0) break;
        WriteBuffer(block, got);
        copied += int64_t(got);
    }
    if (count >= 0 && copied != count) throw EFormatError("Stream read error");
    return copied;
}

size_t TXLSMemoryStream::Read(void* buffer, size_t count) {
    if (pos_ >= data_.size()) return 0;
    const size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t TXLSMemoryStream::Write(const void* buffer, size_t count) {
    if (pos_ > data_.size()) data_.resize(pos_);
    const size_t overlap = std::min(count, data_.size() - pos_);
    std::memcpy(data_.data() + pos_, buffer, overlap);
    data_.append(static_cast<const char*>(buffer) + overlap, count - overlap);
    pos_ += count;
    return count;
}

int64_t TXLSMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent   ? int64_t(pos_)
                                                      : int64_t(data_.size());
    const int64_t target = base + offset;
    if (target < 0) throw EFormatError("Stream seek before its start");
    pos_ = size_t(target);
    return target;
}

TXLSFileStream::TXLSFileStream(const std::string& path, TMode mode) : path_(path) {
    fd_ = mode == fmOpenRead ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                             : ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw EFileError(Format("Cannot open file \"%s\": %s", path.c_str(), std::strerror(errno)));
}

TXLSFileStream::~TXLSFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

size_t TXLSFileStream::Read(void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(Format("Cannot read file \"%s\": %s", path_.c_str(), std::strerror(errno)));
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

size_t TXLSFileStream::Write(const void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(Format("Cannot write file \"%s\": %s", path_.c_str(), std::strerror(errno)));
        }
        done += size_t(n);
    }
    return done;
}

int64_t TXLSFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                          : SEEK_END;
    const off_t at = ::lseek(fd_, off_t(offset), whence);
    if (at < 0)
        throw EFileError(Format("Cannot seek in file \"%s\": %s", path_.c_str(), std::strerror(errno)));
    return int64_t(at);
}

int64_t TXLSFileStream::Size() {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw EFileError(Format("Cannot read file \"%s\": %s", path_.c_str(), std::strerror(errno)));
    return int64_t(st.st_size);
}
