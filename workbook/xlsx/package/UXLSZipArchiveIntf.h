// UXLSZipArchiveIntf.h — the zip interface through which the package layer reads and writes
// its archive, and its implementation over TXLSZipArchive. Read streams handed out belong to
// the caller; they all share the one archive stream, each keeping its own position.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "UXLSZipArchive.h"

class TXLSZipArchiveIntf {
public:
    TXLSZipArchiveIntf() = default;
    TXLSZipArchiveIntf(const TXLSZipArchiveIntf&) = delete;
    TXLSZipArchiveIntf& operator=(const TXLSZipArchiveIntf&) = delete;
    virtual ~TXLSZipArchiveIntf() = default;

    virtual int GetCount() = 0;
    virtual void OpenRead(TXLSStream& stream) = 0;
    // Index of the entry named `name` (ASCII case ignored), or -1.
    virtual int IndexOf(std::string_view name) = 0;
    // A new read stream over an entry; raises "Can not find file %s in ZIP".
    virtual std::unique_ptr<TXLSStream> OpenFile(std::string_view name) = 0;
    // A write stream for a new entry, valid until CloseFile.
    virtual TXLSStream& CreateFile(const std::string& path) = 0;
    virtual TXLSStream& CreateFileIn(const std::string& folder, const std::string& name) = 0;
    virtual void CloseFile(TXLSStream& stream) = 0;
    virtual void AddStream(const std::string& path, TXLSStream& stream) = 0;
    virtual void AddStreamIn(const std::string& folder, const std::string& name, TXLSStream& stream) = 0;
    virtual void OpenWrite(TXLSStream& stream) = 0;
    virtual void Close() = 0;
    // An entry's compressed bytes, to be inflated later (TXLSZipInflater); raises for a
    // missing entry as OpenFile does.
    virtual TXLSZipEntryData ReadCompressed(std::string_view name) = 0;

    // Joins a folder and a name with exactly one "/" (an empty folder gives the name alone).
    static std::string JoinPath(const std::string& folder, const std::string& name);
    // Splits a path at its last "/" into folder and name.
    static void SplitPath(const std::string& path, std::string& folder, std::string& name);
};

// The read stream of one entry: opens the entry's data on creation, closes it on destruction.
class TXLSOwnerStream : public TXLSStream {
public:
    explicit TXLSOwnerStream(TXLSZipFile& file);
    size_t Read(void* buffer, size_t count) override { return data_->Read(buffer, count); }
    size_t Write(const void*, size_t) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return data_->Seek(offset, origin); }
    int64_t Size() override { return file_.Size(); }
    const std::string& Name() const { return file_.GetFileName(); }

private:
    TXLSZipFile& file_;
    std::unique_ptr<TXLSZipInflater> data_;
};

class TXLSZipArchiveIntfXLS : public TXLSZipArchiveIntf {
public:
    int GetCount() override { return archive_.Count(); }
    void OpenRead(TXLSStream& stream) override { archive_.LoadFromStream(stream); }
    int IndexOf(std::string_view name) override { return archive_.FindFile(name); }
    std::unique_ptr<TXLSStream> OpenFile(std::string_view name) override;
    TXLSStream& CreateFile(const std::string& path) override;
    TXLSStream& CreateFileIn(const std::string& folder, const std::string& name) override;
    void CloseFile(TXLSStream& stream) override;
    void AddStream(const std::string& path, TXLSStream& stream) override;
    void AddStreamIn(const std::string& folder, const std::string& name, TXLSStream& stream) override;
    void OpenWrite(TXLSStream& stream) override { archive_.OpenWrite(stream); }
    void Close() override { archive_.Close(); }
    TXLSZipEntryData ReadCompressed(std::string_view name) override;

    TXLSZipArchive& Archive() { return archive_; }

private:
    TXLSZipArchive archive_;
};
