#include "UDacBlob.h"

#include <algorithm>
#include <cstring>

void TBlob::SaveForRollback() {
    if (rollbackEnabled_ && !saved_) saved_ = std::make_unique<std::string>(data_);
}

void TBlob::Append(const void* data, size_t count) {
    if (count == 0) return;
    SaveForRollback();
    data_.append(static_cast<const char*>(data), count);
}

void TBlob::Write(size_t position, const void* data, size_t count) {
    if (count == 0) return;
    SaveForRollback();
    if (data_.size() < position + count) data_.resize(position + count, '\0');
    std::memcpy(data_.data() + position, data, count);
}

size_t TBlob::Read(size_t position, size_t count, void* dest) const {
    if (position >= data_.size()) return 0;
    const size_t n = std::min(count, data_.size() - position);
    std::memcpy(dest, data_.data() + position, n);
    return n;
}

void TBlob::Clear() {
    SaveForRollback();
    data_.clear();
}

void TBlob::Assign(std::string bytes) {
    SaveForRollback();
    data_ = std::move(bytes);
}

void TBlob::SetRollbackEnabled(bool value) {
    rollbackEnabled_ = value;
}

void TBlob::Commit() {
    saved_.reset();
}

void TBlob::Rollback() {
    if (saved_) {
        data_ = std::move(*saved_);
        saved_.reset();
    }
}
