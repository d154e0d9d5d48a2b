#include "UDBFStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "UFormat.h"

namespace {
constexpr size_t kReadBufferSize = 1 << 16;

std::string SystemMessage(int error) {
    return std::strerror(error);
}
}  // namespace

TDBFFileLock LockOfConnectMode(TDBFConnectMode mode, TDBFFileAccess access) {
    switch (mode) {
    case cmExclusive: return flExclusive;
    case cmShared: return access == faReadWrite ? flExclusive : flShared;
    default: return flNone;
    }
}

TDBFStream::TDBFStream(std::string path, TDBFFileAccess access, TDBFFileLock lock, bool create)
    : path_(std::move(path)), access_(create ? faReadWrite : access) {
    TDBFFileSystem& fs = TDBFFileSystem::Current();
    bufferSize_ = std::max<size_t>(fs.WriteBufferSize(), 1);
    if (const int error = fs.Open(path_, access_ == faReadWrite, create, file_)) {
        const std::string message = Format("Cannot open file \"%s\": %s", path_.c_str(), SystemMessage(error).c_str());
        // A file that may not be written (read-only, on a read-only disk) refuses every row
        // alike: the writer stops instead of blaming each row.
        if (access_ == faReadWrite) throw EInOutError(message, error);
        throw EFileError(message);
    }
    if (const int error = file_->Lock(lock)) {
        file_->Close();
        if (error == EWOULDBLOCK)
            throw EInOutError(Format("\"%s\" is in use by another program or connection; try again when it "
                                    "has finished",
                                    path_.c_str()),
                              error);
        throw EFileError(Format("Cannot lock file \"%s\": %s", path_.c_str(), SystemMessage(error).c_str()));
    }
    if (const int error = file_->GetSize(size_)) {
        file_->Close();
        throw EFileError(Format("Cannot read the size of \"%s\": %s", path_.c_str(), SystemMessage(error).c_str()));
    }
}

TDBFStream::~TDBFStream() {
    if (file_) file_->Close();
}

void TDBFStream::CheckUsable() const {
    if (failure_) throw *failure_;
    if (!file_) throw EFileError(Format("File \"%s\" is closed", path_.c_str()));
}

void TDBFStream::Fail(const std::string& what, int error) {
    failure_.emplace(Format("Cannot %s \"%s\": %s", what.c_str(), path_.c_str(), SystemMessage(error).c_str()), error);
    wbuf_.clear();
    head_.clear();
    rbuf_.clear();
    throw *failure_;
}

void TDBFStream::WriteOut(const uint8_t* data, size_t count, uint64_t at) {
    while (count > 0) {
        const TFileIo io = file_->WriteAt(data, count, at);
        if (io.Error) Fail("write to", io.Error);
        // A write that moves nothing and names no reason would loop for ever.
        if (io.Bytes == 0) Fail("write to", EIO);
        data += io.Bytes;
        at += io.Bytes;
        count -= io.Bytes;
    }
}

void TDBFStream::WriteBuffered() {
    if (wbuf_.empty()) return;
    WriteOut(wbuf_.data(), wbuf_.size(), wstart_);
    wbuf_.clear();  // keeps the capacity
}

void TDBFStream::WriteHead() {
    if (head_.empty()) return;
    WriteOut(head_.data(), head_.size(), 0);
    headOnDisk_.swap(head_);
    head_.clear();
}

void TDBFStream::Flush() {
    CheckUsable();
    if (wbuf_.empty() && head_.empty()) return;
    if (flushFirst_) flushFirst_();
    WriteBuffered();
    WriteHead();
    if (flushAfter_) flushAfter_();
}

void TDBFStream::Close() {
    if (!file_) return;
    try {
        Flush();
    } catch (...) {
        file_->Close();
        file_.reset();
        throw;
    }
    const int error = file_->Close();
    file_.reset();
    if (error) Fail("close", error);
}

size_t TDBFStream::ReadSome(void* dest, size_t count, uint64_t at) {
    const TFileIo io = file_->ReadAt(dest, count, at);
    if (io.Error)
        throw EInOutError(Format("Cannot read from \"%s\": %s", path_.c_str(), SystemMessage(io.Error).c_str()),
                          io.Error);
    return io.Bytes;
}

size_t TDBFStream::Read(void* dest, size_t count) {
    CheckUsable();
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
            done += ReadSome(out + done, count - done, at);
            break;
        }
        rbuf_.resize(kReadBufferSize);
        const size_t n = ReadSome(rbuf_.data(), kReadBufferSize, at);
        rbuf_.resize(n);
        rstart_ = at;
        if (n == 0) break;
    }
    pos_ += done;
    return done;
}

size_t TDBFStream::ReadBlock(void* dest, size_t count, uint64_t at) {
    CheckUsable();
    if (!wbuf_.empty() || !head_.empty()) Flush();
    pos_ = at;
    if (at >= size_ || count == 0) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - at));
    if (at >= rstart_ && at + count <= rstart_ + rbuf_.size()) {
        std::memcpy(dest, rbuf_.data() + (at - rstart_), count);
    } else {
        size_t done = 0;
        while (done < count) {
            const size_t n = ReadSome(static_cast<char*>(dest) + done, count - done, at + done);
            if (n == 0) break;
            done += n;
        }
        count = done;
    }
    pos_ = at + count;
    return count;
}

void TDBFStream::Write(const void* data, size_t count) {
    CheckUsable();
    if (access_ != faReadWrite) throw EFileError(Format("File \"%s\" is open read-only", path_.c_str()));
    if (count == 0) return;
    rbuf_.clear();
    const uint64_t end = wstart_ + wbuf_.size();
    const bool joins = !wbuf_.empty() && pos_ >= wstart_ && pos_ <= end && pos_ + count - wstart_ <= bufferSize_;
    if (!joins) {
        // Every flush of data is followed by the head that counts it.
        Flush();
        if (count >= bufferSize_) {
            if (flushFirst_) flushFirst_();
            WriteOut(static_cast<const uint8_t*>(data), count, pos_);
            pos_ += count;
            size_ = std::max(size_, pos_);
            if (flushAfter_) flushAfter_();
            return;
        }
        if (wbuf_.capacity() < bufferSize_) wbuf_.reserve(bufferSize_);
        wstart_ = pos_;
    }
    // Bytes over the buffered ones replace them; the rest are appended.
    const size_t at = size_t(pos_ - wstart_);
    const size_t over = std::min(count, wbuf_.size() - at);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::memcpy(wbuf_.data() + at, bytes, over);
    wbuf_.insert(wbuf_.end(), bytes + over, bytes + count);
    pos_ += count;
    size_ = std::max(size_, pos_);
    if (wbuf_.size() >= bufferSize_) Flush();
}

void TDBFStream::SetDeferredHead(const void* data, size_t count) {
    CheckUsable();
    if (access_ != faReadWrite) throw EFileError(Format("File \"%s\" is open read-only", path_.c_str()));
    rbuf_.clear();
    head_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    size_ = std::max<uint64_t>(size_, count);
}

void TDBFStream::Truncate(uint64_t size) {
    Flush();
    rbuf_.clear();
    if (const int error = file_->Truncate(size)) Fail("resize", error);
    size_ = size;
}
