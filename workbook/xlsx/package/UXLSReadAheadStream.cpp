#include "UXLSReadAheadStream.h"

#include <algorithm>
#include <cstring>

#include "UException.h"

TXLSReadAheadStream::TXLSReadAheadStream(TStream& source, size_t chunkSize, size_t depth)
    : source_(source), chunkSize_(std::max<size_t>(chunkSize, 1)), depth_(std::max<size_t>(depth, 1)) {
    thread_ = std::thread([this] { ReadSource(); });
}

TXLSReadAheadStream::~TXLSReadAheadStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TXLSReadAheadStream::ReadSource() {
    for (;;) {
        std::string chunk(chunkSize_, '\0');
        size_t filled = 0;
        std::exception_ptr error;
        try {
            while (filled < chunk.size()) {
                const size_t got = source_.Read(chunk.data() + filled, chunk.size() - filled);
                if (got == 0) break;
                filled += got;
            }
        } catch (...) {
            error = std::current_exception();
        }
        const bool last = error || filled < chunk.size();
        chunk.resize(filled);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || chunks_.size() < depth_; });
        if (stopping_) return;
        // A chunk the source broke off in is dropped: its error stands in its place.
        if (error) error_ = error;
        else if (!chunk.empty()) chunks_.push_back(std::move(chunk));
        ended_ = last;
        lock.unlock();
        changed_.notify_all();
        if (last) return;
    }
}

bool TXLSReadAheadStream::NextChunk() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !chunks_.empty() || ended_; });
    if (chunks_.empty()) {
        if (error_) std::rethrow_exception(error_);
        return false;
    }
    current_ = std::move(chunks_.front());
    chunks_.pop_front();
    taken_ = 0;
    lock.unlock();
    changed_.notify_all();
    return true;
}

size_t TXLSReadAheadStream::Read(void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (taken_ == current_.size() && !NextChunk()) break;
        const size_t n = std::min(count - done, current_.size() - taken_);
        std::memcpy(static_cast<char*>(buffer) + done, current_.data() + taken_, n);
        taken_ += n;
        done += n;
        // Hand out what is here rather than wait for the next chunk.
        if (taken_ == current_.size()) break;
    }
    position_ += int64_t(done);
    return done;
}

int64_t TXLSReadAheadStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == 0 && origin == TSeekOrigin::Current) return position_;
    throw EFileError("A read-ahead stream cannot seek");
}
