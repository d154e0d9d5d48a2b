// UDacBlob.h — the blob object of the database-access layer: a growable byte container that
// memo reads fill and binary values carry. Bytes are opaque; a text memo holds UTF-8.
// Shared by reference (std::shared_ptr) between a value and whoever reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TBlob {
public:
    TBlob() = default;
    explicit TBlob(std::string bytes) : data_(std::move(bytes)) {}

    size_t Size() const { return data_.size(); }
    bool IsEmpty() const { return data_.empty(); }
    // The whole content; valid until the next change.
    const std::string& Bytes() const { return data_; }
    std::string_view View() const { return data_; }

    // Appends `count` bytes at the end.
    void Append(const void* data, size_t count);
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    // Writes `count` bytes at `position`, growing the blob (zero-filled) as needed.
    void Write(size_t position, const void* data, size_t count);
    // Copies at most `count` bytes from `position` into `dest`; returns the number copied
    // (0 at or past the end).
    size_t Read(size_t position, size_t count, void* dest) const;
    void Clear();
    void Assign(std::string bytes);

    // Rollback recording: while enabled, the first change saves the content so that
    // Rollback can restore it; Commit drops the saved copy.
    bool RollbackEnabled() const { return rollbackEnabled_; }
    void SetRollbackEnabled(bool value);
    void Commit();
    void Rollback();

private:
    void SaveForRollback();

    std::string data_;
    bool rollbackEnabled_ = false;
    std::unique_ptr<std::string> saved_;
};

using TBlobPtr = std::shared_ptr<TBlob>;
