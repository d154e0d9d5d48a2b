/*
 * Byte streams built on two primitives that each stream type supplies, Read and Seek. ReadBuffer
 * and CopyFrom loop over Read until they have their counts, and Size and Position are built from
 * Seek. TFileStream wraps a POSIX descriptor: it retries calls cut short by signals and turns
 * other failures into EFileError with the path and the strerror text. TMemoryStream keeps its
 * bytes in a std::string, with a position that may lie past the end.
 */
#include "UStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "UException.h"
#include "UFormat.h"

void TStream::ReadBuffer(void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        // Read may return fewer bytes than asked, so this loops; a 0 means the end and throws with
        // the bytes gathered, e.g. 8 wanted, 5 found.
        const size_t n = Read(static_cast<char*>(buffer) + done, count - done);
        if (n == 0) throw EFileError(Format("Stream read error: %zu bytes wanted, %zu found", count, done));
        done += n;
    }
}

void TStream::Write(const void*, size_t) { throw EFileError("Stream is read-only"); }

int64_t TStream::Size() {
    // The position is restored after measuring, so Size can be called in the middle of reading.
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::End);
    SetPosition(here);
    return end;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // The 64 KiB block lives on the stack for each call.
    char block[65536];
    int64_t copied = 0;
    while (count < 0 || copied < count) {
        size_t want = sizeof block;
        // Each round asks for at most what is left: a count of 70000 reads 65536, then 4464.
        if (count >= 0 && uint64_t(count - copied) < want) want = size_t(count - copied);
        const size_t got = source.Read(block, want);
        if (got == 0) break;
        Write(block, got);
        copied += int64_t(got);
    }
    // A short source is an error only when a count was given; the bytes already copied stay
    // written.
    if (count >= 0 && copied != count)
        throw EFileError(Format("Stream read error: %lld bytes wanted, %lld found", (long long)count, (long long)copied));
    return copied;
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; mode 0644 matters only when
    // O_CREAT makes the file.
    int flags = O_CLOEXEC;
    switch (mode) {
        case TFileMode::OpenRead: flags |= O_RDONLY; break;
        case TFileMode::OpenReadWrite: flags |= O_RDWR; break;
        case TFileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0)
        throw EFileError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno)));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        // A 0 at end of file is returned as is; EINTR goes round the loop again.
        if (n >= 0) return size_t(n);
        if (errno != EINTR)
            throw EFileError(Format("Cannot read file \"%s\". %s", path_.c_str(), std::strerror(errno)));
    }
}

void TFileStream::Write(const void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        // write may take only part of the buffer; the loop goes on from `done` until all is
        // written.
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(Format("Cannot write file \"%s\". %s", path_.c_str(), std::strerror(errno)));
        }
        done += size_t(n);
    }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fd_, off_t(offset), whence);
    if (r < 0) throw EFileError(Format("Cannot seek in file \"%s\". %s", path_.c_str(), std::strerror(errno)));
    return int64_t(r);
}

int64_t TFileStream::Size() {
    const int64_t here = Position();
    const int64_t size = Seek(0, TSeekOrigin::End);
    SetPosition(here);
    return size;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    if (position_ >= data_.size()) return 0;
    const size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
    // Writing past the end first pads with zero bytes: size 3 and position 5, writing "ab" gives 7
    // bytes with two zeros before "ab".
    if (position_ > data_.size()) data_.resize(position_, '\0');
    // Overwrites up to the current end and extends with the rest: "abcdef" at position 4, writing
    // "XYZ" gives "abcdXYZ".
    const size_t overlap = std::min(count, data_.size() - position_);
    data_.replace(position_, overlap, static_cast<const char*>(buffer), count);
    position_ += count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? int64_t(position_) : int64_t(data_.size());
    const int64_t target = base + offset;
    // Only a negative target is refused; a position past the end is allowed, and Read then returns
    // 0.
    if (target < 0) throw EFileError("Stream seek before the beginning");
    position_ = size_t(target);
    return target;
}
