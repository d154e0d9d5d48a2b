#include "UXLSZipArchive.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <isa-l/igzip_lib.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <zlib.h>

#include "UByteOrder.h"
#include "UCodePage.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

namespace {

constexpr uint32_t kSigLocal = 0x04034B50;
constexpr uint32_t kSigCentral = 0x02014B50;
constexpr uint32_t kSigEnd = 0x06054B50;
constexpr uint32_t kSigZip64Locator = 0x07064B50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kInputBlock = 65536;

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

std::string NameToUtf8(const std::string& raw, uint16_t flags) {
    if ((flags & 0x0800) || IsValidUtf8(raw)) return raw;
    try {
        return CodePageToUtf8(raw, SystemAnsiCodePage());
    } catch (const Exception&) {
        return Utf16ToUtf8(Utf8ToUtf16(raw));
    }
}

uint32_t DosNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const uint32_t date = uint32_t(std::max(0, tm.tm_year - 80)) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
    const uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
    return date << 16 | time;
}

#if defined(__x86_64__)
// ISA-L's AVX-512 decoder returns with the upper halves of the vector registers in use. Left
// so, they slow down the plain SSE code that runs next on the thread (the parse of every cell).
__attribute__((target("avx"))) void ClearUpperVectorHalves() { _mm256_zeroupper(); }
#endif

// One call of the decoder, the vector registers left clean after it.
int InflateSome(inflate_state& s) {
    const int rc = isal_inflate(&s);
#if defined(__x86_64__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) ClearUpperVectorHalves();
#endif
    return rc;
}

}  // namespace

// ---- TXLSZipInflater ----

// ISA-L's decoder state is large (about 85 KB, most of it buffers): each inflater makes one and
// resets it for every start.
struct TXLSZipInflater::TState {
    inflate_state isal;
};

TXLSZipInflater::TXLSZipInflater(TStream& source, int64_t dataPos, uint64_t compressedSize, const TXLSZipEntryData& info)
    : source_(&source), dataPos_(dataPos), compressedSize_(compressedSize),
      info_{info.Name, std::string(), info.Method, info.Crc32, info.UncompressedSize} {
    Start();
}

TXLSZipInflater::TXLSZipInflater(TXLSZipEntryData data)
    : ownSource_(std::make_unique<TMemoryStream>(std::move(data.Compressed))),
      source_(ownSource_.get()),
      dataPos_(0),
      compressedSize_(uint64_t(ownSource_->Size())),
      info_{std::move(data.Name), std::string(), data.Method, data.Crc32, data.UncompressedSize} {
    Start();
}

TXLSZipInflater::~TXLSZipInflater() = default;

std::string TXLSZipInflater::MethodName(uint16_t method) {
    const char* name = nullptr;
    switch (method) {
        case 0: name = "stored"; break;
        case 1: name = "shrunk"; break;
        case 6: name = "imploded"; break;
        case 8: name = "deflated"; break;
        case 9: name = "Deflate64"; break;
        case 12: name = "bzip2"; break;
        case 14: name = "LZMA"; break;
        case 93: name = "Zstandard"; break;
        case 95: name = "XZ"; break;
        case 98: name = "PPMd"; break;
        case 99: name = "AES-encrypted"; break;
        default: break;
    }
    return "method " + std::to_string(method) + (name ? std::string(" (") + name + ")" : std::string());
}

void TXLSZipInflater::Start() {
    if (info_.Method != 0 && info_.Method != 8)
        throw EFormatError(Format("ZIP entry \"%s\" is compressed with %s, which can not be read: only stored and "
                                  "deflated entries are supported",
                                  info_.Name.c_str(), MethodName(info_.Method).c_str()));
    if (info_.UncompressedSize > kAlwaysAllowedSize && info_.UncompressedSize > kMaxInflationRatio * compressedSize_)
        throw EFormatError(Format("ZIP entry \"%s\" would inflate from %llu to %u bytes, more than %llu times its "
                                  "compressed size: the file is damaged or built to exhaust memory",
                                  info_.Name.c_str(), (unsigned long long)compressedSize_, info_.UncompressedSize,
                                  (unsigned long long)kMaxInflationRatio));
    inUsed_ = 0;
    produced_ = 0;
    crc_ = 0;
    finished_ = false;
    fault_.clear();
    if (info_.Method == 8) {
        if (!in_) in_.reset(new char[kInputBlock]);
        if (!state_) state_.reset(new TState);  // its buffers need no zeroing: the init sets what is read
        isal_inflate_init(&state_->isal);
        // Zip entries carry the CRC-32 that gzip uses: the decoder computes it as it inflates.
        state_->isal.crc_flag = ISAL_GZIP_NO_HDR;
    }
    if (info_.UncompressedSize == 0 && info_.Method == 0) Finish();
}

size_t TXLSZipInflater::ReadInput(uint64_t at) {
    const size_t want = size_t(std::min<uint64_t>(compressedSize_ - at, kInputBlock));
    if (want == 0) return 0;
    source_->Seek(dataPos_ + int64_t(at), TSeekOrigin::Beginning);
    const size_t got = source_->Read(in_.get(), want);
    if (got < want) throw EFormatError(Format("ZIP entry \"%s\" is truncated", info_.Name.c_str()));
    return got;
}

void TXLSZipInflater::FillInput() {
    const size_t got = ReadInput(inUsed_);
    inUsed_ += got;
    state_->isal.next_in = reinterpret_cast<uint8_t*>(in_.get());
    state_->isal.avail_in = uint32_t(got);
}

void TXLSZipInflater::Finish() {
    finished_ = true;
    if (produced_ != info_.UncompressedSize)
        throw EFormatError(Format("ZIP entry \"%s\" is damaged: %llu bytes instead of %u", info_.Name.c_str(),
                                  (unsigned long long)produced_, info_.UncompressedSize));
    if (crc_ != info_.Crc32)
        throw EFormatError(Format("ZIP entry \"%s\" is damaged: CRC-32 mismatch", info_.Name.c_str()));
}

size_t TXLSZipInflater::Read(void* buffer, size_t count) {
    if (finished_ || count == 0) return 0;
    count = std::min<size_t>(count, 1u << 30);
    return info_.Method == 0 ? ReadStored(buffer, count) : ReadDeflated(buffer, count);
}

size_t TXLSZipInflater::ReadStored(void* buffer, size_t count) {
    const uint64_t left = std::min<uint64_t>(compressedSize_, info_.UncompressedSize) - inUsed_;
    const size_t want = size_t(std::min<uint64_t>(left, count));
    size_t produced = 0;
    if (want > 0) {
        source_->Seek(dataPos_ + int64_t(inUsed_), TSeekOrigin::Beginning);
        produced = source_->Read(buffer, want);
        if (produced < want) throw EFormatError(Format("ZIP entry \"%s\" is truncated", info_.Name.c_str()));
        inUsed_ += produced;
    }
    crc_ = uint32_t(crc32(crc_, static_cast<const Bytef*>(buffer), uInt(produced)));
    produced_ += produced;
    if (inUsed_ >= std::min<uint64_t>(compressedSize_, info_.UncompressedSize)) Finish();
    return produced;
}

size_t TXLSZipInflater::ReadDeflated(void* buffer, size_t count) {
    if (!fault_.empty()) throw EFormatError(fault_);
    const bool ended = Inflate(buffer, count);
    const size_t produced = count - state_->isal.avail_out;
    crc_ = state_->isal.crc;
    produced_ += produced;
    if (produced_ > info_.UncompressedSize)
        throw EFormatError(Format("ZIP entry \"%s\" is damaged: it inflates to more than its stated %u bytes",
                                  info_.Name.c_str(), info_.UncompressedSize));
    if (ended) Finish();
    return produced;
}

bool TXLSZipInflater::Inflate(void* buffer, size_t count) {
    inflate_state& s = state_->isal;
    s.next_out = static_cast<uint8_t*>(buffer);
    s.avail_out = uint32_t(count);
    while (s.avail_out > 0) {
        if (s.avail_in == 0) FillInput();
        const uint32_t inBefore = s.avail_in, outBefore = s.avail_out;
        const int rc = InflateSome(s);
        if (rc == ISAL_DECOMP_OK && s.block_state == ISAL_BLOCK_FINISH) return true;
        // A decoder that takes nothing more and gives nothing more wants input the entry lacks.
        const bool stalled = rc == ISAL_DECOMP_OK && s.avail_in == inBefore && s.avail_out == outBefore &&
                             (s.avail_in > 0 || inUsed_ == compressedSize_);
        if (rc != ISAL_DECOMP_OK || stalled) {
            // Past a fault the decoder would go on decoding: the error is kept and raised again.
            fault_ = DescribeFault(stalled ? Format("ZIP entry \"%s\" is truncated", info_.Name.c_str())
                                           : Format("ZIP entry \"%s\" is damaged: invalid deflate data", info_.Name.c_str()));
            throw EFormatError(fault_);
        }
    }
    return false;
}

// ISA-L tells only that the data is damaged or ends short, and of damage only its kind (a bad
// block, symbol or distance); zlib names it, in the words this reader has always reported. So the
// entry is inflated again through zlib from its start, into scratch space, until zlib stops.
std::string TXLSZipInflater::DescribeFault(std::string fallback) {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return fallback;
    Bytef scratch[16384];
    uint64_t at = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.avail_in == 0) {
            const size_t got = ReadInput(at);
            at += got;
            zs.next_in = reinterpret_cast<Bytef*>(in_.get());
            zs.avail_in = uInt(got);
        }
        zs.next_out = scratch;
        zs.avail_out = sizeof scratch;
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    // With room for output, zlib stops with a buffer error only when the input has run out.
    if (rc == Z_DATA_ERROR && zs.msg)
        fallback = Format("ZIP entry \"%s\" is damaged: %s", info_.Name.c_str(), zs.msg);
    else if (rc == Z_BUF_ERROR)
        fallback = Format("ZIP entry \"%s\" is truncated", info_.Name.c_str());
    inflateEnd(&zs);
    return fallback;
}

int64_t TXLSZipInflater::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = origin == TSeekOrigin::Beginning ? offset
                   : origin == TSeekOrigin::Current   ? int64_t(produced_) + offset
                                                        : int64_t(info_.UncompressedSize) + offset;
    if (target < 0) throw EFormatError("Stream seek before its start");
    if (uint64_t(target) < produced_) Start();
    char skip[16384];
    while (produced_ < uint64_t(target) && !finished_) {
        const size_t n = Read(skip, size_t(std::min<uint64_t>(sizeof skip, uint64_t(target) - produced_)));
        if (n == 0) break;
    }
    return int64_t(produced_);
}

// ---- TXLSZipFile ----

TXLSZipFile::TXLSZipFile(TXLSZipArchive& archive, TCentralDirectoryFile central, TLocalFile local)
    : archive_(archive), central_(std::move(central)), local_(std::move(local)) {
    name_ = NameToUtf8(central_.Name, central_.Flags);
}

TXLSZipFile::~TXLSZipFile() = default;

TXLSZipEntryData TXLSZipFile::Info() const {
    return TXLSZipEntryData{name_, std::string(), central_.Method, central_.Crc32, central_.UncompressedSize};
}

std::unique_ptr<TXLSZipInflater> TXLSZipFile::NewDataStream() {
    if (central_.Flags & 1)
        throw EFormatError(Format("ZIP entry \"%s\" is encrypted", name_.c_str()));
    return std::make_unique<TXLSZipInflater>(*archive_.stream_, local_.DataPos, central_.CompressedSize, Info());
}

void TXLSZipFile::OpenData() { data_ = NewDataStream(); }
void TXLSZipFile::CloseData() { data_.reset(); }

size_t TXLSZipFile::Read(void* buffer, size_t count) {
    if (!data_) throw EFormatError("ZIP file is not open");
    return data_->Read(buffer, count);
}

void TXLSZipFile::Write(const void*, size_t) { throw Exception("Not implemented, write"); }

int64_t TXLSZipFile::Seek(int64_t offset, TSeekOrigin origin) {
    if (!data_) throw EFormatError("ZIP file is not open");
    return data_->Seek(offset, origin);
}

void TXLSZipFile::ExtractToStream(TStream& target) {
    OpenData();
    struct TClose {
        TXLSZipFile& f;
        ~TClose() { f.CloseData(); }
    } close{*this};
    if (!data_) throw EFormatError("ZIP file is not open");
    target.CopyFrom(*data_, -1);
}

TXLSZipEntryData TXLSZipFile::ReadCompressed() {
    TXLSZipEntryData d = Info();
    // The size was checked against the archive when the directory was read.
    d.Compressed.resize(central_.CompressedSize);
    archive_.stream_->Seek(local_.DataPos, TSeekOrigin::Beginning);
    archive_.stream_->ReadBuffer(d.Compressed.data(), d.Compressed.size());
    return d;
}

// ---- Compression stream of an entry being written ----

class TXLSZipCompressionStream : public TStream {
public:
    TXLSZipCompressionStream(TStream& out) : out_(out) {
        if (deflateInit2(&zs_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Exception("Cannot start the deflater");
    }
    ~TXLSZipCompressionStream() override { deflateEnd(&zs_); }

    size_t Read(void*, size_t) override { throw Exception("Compression stream is write-only"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (offset == 0 && origin != TSeekOrigin::Beginning) return int64_t(total_);
        throw Exception("Compression stream cannot seek");
    }
    void Write(const void* buffer, size_t count) override {
        crc_ = uint32_t(crc32(crc_, static_cast<const Bytef*>(buffer), uInt(count)));
        total_ += count;
        zs_.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(buffer));
        zs_.avail_in = uInt(count);
        Pump(Z_NO_FLUSH);
    }
    void Finish() { Pump(Z_FINISH); }

    uint32_t Crc() const { return crc_; }
    uint64_t Total() const { return total_; }
    uint64_t Compressed() const { return compressed_; }
    TLocalFile local;
    int64_t headerAt = 0;
    size_t entry = 0;

private:
    void Pump(int flush) {
        char block[65536];
        for (;;) {
            zs_.next_out = reinterpret_cast<Bytef*>(block);
            zs_.avail_out = sizeof block;
            const int rc = deflate(&zs_, flush);
            const size_t n = sizeof block - zs_.avail_out;
            if (n) out_.Write(block, n), compressed_ += n;
            if (rc == Z_STREAM_END) return;
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw Exception("Deflate failed");
            if (flush == Z_NO_FLUSH && zs_.avail_in == 0 && zs_.avail_out != 0) return;
        }
    }
    TStream& out_;
    z_stream zs_{};
    uint32_t crc_ = 0;
    uint64_t total_ = 0;
    uint64_t compressed_ = 0;
};

// ---- TXLSZipArchive ----

TXLSZipArchive::TXLSZipArchive() = default;

TXLSZipArchive::~TXLSZipArchive() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed write; Close() called explicitly does.
    }
}

TXLSZipFile& TXLSZipArchive::Items(int index) {
    if (index < 0 || index >= Count())
        throw EFormatError(Format("ZIP entry index %d out of bounds (0..%d)", index, Count() - 1));
    return *items_[size_t(index)];
}

int TXLSZipArchive::FindFile(std::string_view name) const {
    const auto it = index_.find(LowerAscii(name));
    return it == index_.end() ? -1 : it->second;
}

void TXLSZipArchive::LoadFromStream(TStream& stream) {
    Close();
    mode_ = zmReading;
    stream_ = &stream;
    ReadDirectory();
}

void TXLSZipArchive::LoadFromFile(const std::string& path) {
    Close();
    ownStream_ = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    mode_ = zmReading;
    stream_ = ownStream_.get();
    ReadDirectory();
}

void TXLSZipArchive::Close() {
    active_.reset();
    if (mode_ == zmWriting && stream_) {
        const int64_t cdStart = stream_->Position();
        std::string cd;
        for (const TCentralDirectoryFile& c : written_) {
            AppendU32LE(cd, kSigCentral);
            AppendU16LE(cd, c.VersionMadeBy), AppendU16LE(cd, c.VersionNeeded), AppendU16LE(cd, c.Flags), AppendU16LE(cd, c.Method);
            AppendU32LE(cd, c.DosDateTime), AppendU32LE(cd, c.Crc32), AppendU32LE(cd, c.CompressedSize), AppendU32LE(cd, c.UncompressedSize);
            AppendU16LE(cd, uint16_t(c.Name.size())), AppendU16LE(cd, uint16_t(c.Extra.size())), AppendU16LE(cd, uint16_t(c.Comment.size()));
            AppendU16LE(cd, c.DiskStart), AppendU16LE(cd, c.InternalAttributes), AppendU32LE(cd, c.ExternalAttributes), AppendU32LE(cd, c.LocalHeaderOffset);
            cd += c.Name, cd += c.Extra, cd += c.Comment;
        }
        if (uint64_t(cdStart) + cd.size() > 0xFFFFFFFFu) throw EFileError("ZIP archive larger than 4 GB");
        end_.CentralDirSize = uint32_t(cd.size());
        end_.CentralDirOffset = uint32_t(cdStart);
        end_.EntriesOnDisk = end_.TotalEntries = uint16_t(written_.size());
        AppendU32LE(cd, kSigEnd);
        AppendU16LE(cd, 0), AppendU16LE(cd, 0), AppendU16LE(cd, end_.EntriesOnDisk), AppendU16LE(cd, end_.TotalEntries);
        AppendU32LE(cd, end_.CentralDirSize), AppendU32LE(cd, end_.CentralDirOffset);
        AppendU16LE(cd, uint16_t(end_.Comment.size()));
        cd += end_.Comment;
        mode_ = zmClosed;
        stream_->WriteText(cd);
    }
    mode_ = zmClosed;
    stream_ = nullptr;
    ownStream_.reset();
    items_.clear();
    index_.clear();
    written_.clear();
    end_ = TEndOfCentralDir();
}

void TXLSZipArchive::AddEntry(TCentralDirectoryFile central, TLocalFile local) {
    auto file = std::make_unique<TXLSZipFile>(*this, std::move(central), std::move(local));
    index_.emplace(LowerAscii(file->GetFileName()), int(items_.size()));
    items_.push_back(std::move(file));
}

void TXLSZipArchive::ReadDirectory() {
    const int64_t size = stream_->Size();
    int64_t endAt;
    if (FindEndRecord(size, endAt)) ReadCentralDirectory(endAt, size);
    else ScanLocalHeaders(size);
}

// The end record is the last 22 bytes unless the archive has a comment (at most 65,535 bytes),
// so the search covers the last 65,557 bytes, from the end backwards. A signature counts only
// when its comment ends within the file; one whose comment ends exactly at the end is preferred.
bool TXLSZipArchive::FindEndRecord(int64_t size, int64_t& at) {
    if (size < int64_t(kEndSize)) return false;
    const int64_t span = std::min<int64_t>(size, int64_t(kEndSize) + 65535);
    std::string tail(size_t(span), '\0');
    stream_->Seek(size - span, TSeekOrigin::Beginning);
    stream_->ReadBuffer(tail.data(), tail.size());
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    int64_t fallback = -1;
    for (int64_t i = span - int64_t(kEndSize); i >= 0; --i) {
        if (t[i] != 0x50 || GetU32LE(t + i) != kSigEnd) continue;
        const int64_t commentEnd = i + int64_t(kEndSize) + GetU16LE(t + i + 20);
        if (commentEnd == span) {
            at = size - span + i;
            return true;
        }
        if (commentEnd < span && fallback < 0) fallback = i;
    }
    if (fallback < 0) return false;
    at = size - span + fallback;
    return true;
}

void TXLSZipArchive::ReadCentralDirectory(int64_t endAt, int64_t size) {
    unsigned char e[kEndSize];
    stream_->Seek(endAt, TSeekOrigin::Beginning);
    stream_->ReadBuffer(e, kEndSize);
    end_.DiskNumber = GetU16LE(e + 4);
    end_.CentralDirDisk = GetU16LE(e + 6);
    end_.EntriesOnDisk = GetU16LE(e + 8);
    end_.TotalEntries = GetU16LE(e + 10);
    end_.CentralDirSize = GetU32LE(e + 12);
    end_.CentralDirOffset = GetU32LE(e + 16);
    const uint16_t commentLen = GetU16LE(e + 20);
    const int64_t commentAvail = std::min<int64_t>(commentLen, size - endAt - int64_t(kEndSize));
    end_.Comment.resize(size_t(commentAvail));
    stream_->ReadBuffer(end_.Comment.data(), end_.Comment.size());

    if (endAt >= 20) {
        unsigned char loc[4];
        stream_->Seek(endAt - 20, TSeekOrigin::Beginning);
        stream_->ReadBuffer(loc, 4);
        if (GetU32LE(loc) == kSigZip64Locator) throw EFormatError("ZIP64 archives are not supported");
    }
    if (end_.DiskNumber != 0 || end_.CentralDirDisk != 0 || end_.EntriesOnDisk != end_.TotalEntries)
        throw EFormatError("Multi-disk ZIP archives are not supported");
    // The directory lies between the entries' data and the end record.
    if (uint64_t(end_.CentralDirOffset) + end_.CentralDirSize > uint64_t(endAt) ||
        uint64_t(end_.EntriesOnDisk) * kCentralSize > end_.CentralDirSize)
        throw EFormatError("File is not a valid ZIP file");

    std::string cd(end_.CentralDirSize, '\0');
    stream_->Seek(end_.CentralDirOffset, TSeekOrigin::Beginning);
    stream_->ReadBuffer(cd.data(), cd.size());
    const auto* p = reinterpret_cast<const unsigned char*>(cd.data());
    size_t at = 0;
    items_.reserve(end_.EntriesOnDisk);
    for (unsigned i = 0; i < end_.EntriesOnDisk; ++i) {
        if (cd.size() - at < kCentralSize || GetU32LE(p + at) != kSigCentral)
            throw EFormatError("File is not a valid ZIP file");
        TCentralDirectoryFile c;
        const unsigned char* r = p + at;
        c.VersionMadeBy = GetU16LE(r + 4), c.VersionNeeded = GetU16LE(r + 6), c.Flags = GetU16LE(r + 8), c.Method = GetU16LE(r + 10);
        c.DosDateTime = GetU32LE(r + 12), c.Crc32 = GetU32LE(r + 16), c.CompressedSize = GetU32LE(r + 20), c.UncompressedSize = GetU32LE(r + 24);
        const size_t nameLen = GetU16LE(r + 28), extraLen = GetU16LE(r + 30), commentLen2 = GetU16LE(r + 32);
        c.DiskStart = GetU16LE(r + 34), c.InternalAttributes = GetU16LE(r + 36), c.ExternalAttributes = GetU32LE(r + 38);
        c.LocalHeaderOffset = GetU32LE(r + 42);
        if (cd.size() - at - kCentralSize < nameLen + extraLen + commentLen2)
            throw EFormatError("File is not a valid ZIP file");
        c.Name.assign(cd, at + kCentralSize, nameLen);
        c.Extra.assign(cd, at + kCentralSize + nameLen, extraLen);
        c.Comment.assign(cd, at + kCentralSize + nameLen + extraLen, commentLen2);
        at += kCentralSize + nameLen + extraLen + commentLen2;
        if (c.CompressedSize == 0xFFFFFFFFu || c.UncompressedSize == 0xFFFFFFFFu || c.LocalHeaderOffset == 0xFFFFFFFFu)
            throw EFormatError("ZIP64 archives are not supported");
        TLocalFile l;
        ReadLocalHeader(c, l, end_.CentralDirOffset);
        AddEntry(std::move(c), std::move(l));
    }
}

// Reads and checks the local header that `central` points at; the entry's data must end at
// or before `limit`.
void TXLSZipArchive::ReadLocalHeader(TCentralDirectoryFile& central, TLocalFile& local, int64_t limit) {
    const std::string name = NameToUtf8(central.Name, central.Flags);
    if (uint64_t(central.LocalHeaderOffset) + kLocalSize > uint64_t(limit))
        throw EFormatError(Format("ZIP entry \"%s\": local header lies outside the archive", name.c_str()));
    unsigned char h[kLocalSize];
    stream_->Seek(central.LocalHeaderOffset, TSeekOrigin::Beginning);
    stream_->ReadBuffer(h, kLocalSize);
    if (GetU32LE(h) != kSigLocal) throw EFormatError("Unknown zip file");
    local.VersionNeeded = GetU16LE(h + 4), local.Flags = GetU16LE(h + 6), local.Method = GetU16LE(h + 8);
    local.DosDateTime = GetU32LE(h + 10), local.Crc32 = GetU32LE(h + 14);
    local.CompressedSize = GetU32LE(h + 18), local.UncompressedSize = GetU32LE(h + 22);
    const size_t nameLen = GetU16LE(h + 26), extraLen = GetU16LE(h + 28);
    const uint64_t dataPos = uint64_t(central.LocalHeaderOffset) + kLocalSize + nameLen + extraLen;
    if (dataPos > uint64_t(limit))
        throw EFormatError(Format("ZIP entry \"%s\": local header lies outside the archive", name.c_str()));
    local.Name.resize(nameLen);
    local.Extra.resize(extraLen);
    stream_->ReadBuffer(local.Name.data(), nameLen);
    stream_->ReadBuffer(local.Extra.data(), extraLen);
    local.DataPos = int64_t(dataPos);
    // With a data descriptor (flag bit 3) the local header's CRC and sizes are zero; the
    // central record's are used in every case.
    if (dataPos + central.CompressedSize > uint64_t(limit))
        throw EFormatError(Format("ZIP entry \"%s\": data runs past the end of the archive", name.c_str()));
    if (central.Method == 0 && central.CompressedSize != central.UncompressedSize)
        throw EFormatError(Format("ZIP entry \"%s\": stored entry with different sizes", name.c_str()));
}

// Recovery of an archive without an end record: entries are taken from consecutive local
// headers from offset 0. The scan stops at the first position without one, and at an entry
// written with a data descriptor, whose size its local header does not tell.
void TXLSZipArchive::ScanLocalHeaders(int64_t size) {
    int64_t pos = 0;
    while (size - pos >= int64_t(kLocalSize)) {
        unsigned char h[kLocalSize];
        stream_->Seek(pos, TSeekOrigin::Beginning);
        stream_->ReadBuffer(h, kLocalSize);
        if (GetU32LE(h) != kSigLocal) break;
        const uint16_t flags = GetU16LE(h + 6);
        const size_t nameLen = GetU16LE(h + 26), extraLen = GetU16LE(h + 28);
        TCentralDirectoryFile c;
        c.VersionNeeded = GetU16LE(h + 4), c.Flags = flags, c.Method = GetU16LE(h + 8);
        c.DosDateTime = GetU32LE(h + 10), c.Crc32 = GetU32LE(h + 14);
        c.CompressedSize = GetU32LE(h + 18), c.UncompressedSize = GetU32LE(h + 22);
        c.LocalHeaderOffset = uint32_t(pos);
        if (pos > int64_t(0xFFFFFFFFu) || (flags & 8)) break;
        if (uint64_t(pos) + kLocalSize + nameLen > uint64_t(size))
            throw EFormatError("ZIP file is truncated");
        c.Name.resize(nameLen);
        stream_->ReadBuffer(c.Name.data(), nameLen);
        c.ExternalAttributes = !c.Name.empty() && c.Name.back() == '/' ? 16 : 32;
        const uint64_t next = uint64_t(pos) + kLocalSize + nameLen + extraLen + c.CompressedSize;
        if (next > uint64_t(size))
            throw EFormatError(Format("ZIP file is truncated: entry \"%s\" ends past the end of the file",
                                      NameToUtf8(c.Name, flags).c_str()));
        TLocalFile l;
        ReadLocalHeader(c, l, size);
        end_.CentralDirSize += uint32_t(kCentralSize + c.Name.size());
        AddEntry(std::move(c), std::move(l));
        pos = int64_t(next);
        if (items_.size() >= 65535) break;
    }
    end_.EntriesOnDisk = end_.TotalEntries = uint16_t(items_.size());
    end_.CentralDirOffset = uint32_t(std::min<int64_t>(pos, 0xFFFFFFFF));
}

// ---- Writing ----

void TXLSZipArchive::OpenWrite(TStream& stream) {
    Close();
    mode_ = zmWriting;
    stream_ = &stream;
}

void TXLSZipArchive::CheckWriting() const {
    if (mode_ != zmWriting) throw Exception("ZIP archive is not open for writing");
    if (active_) throw Exception("There is an active zip");
    if (written_.size() >= 65535) throw EFileError("Too many entries for a ZIP archive");
}

std::string TXLSZipArchive::NormalizeName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t drive = name.find(":/");
    if (drive != std::string::npos) name.erase(0, drive + 2);
    const size_t share = name.find("//");
    if (share != std::string::npos) {
        size_t at = share + 2;
        for (int segment = 0; segment < 2 && at != std::string::npos; ++segment) {
            at = name.find('/', at);
            if (at != std::string::npos) ++at;
        }
        name.erase(0, at == std::string::npos ? name.size() : at);
    }
    return name;
}

std::string TXLSZipArchive::PrepareName(const std::string& name) {
    std::string n = NormalizeName(name);
    if (!keepPaths_) {
        const size_t slash = n.rfind('/');
        if (slash != std::string::npos) n.erase(0, slash + 1);
    }
    if (n.size() > 65535) throw Exception("ZIP entry name too long");
    for (const TCentralDirectoryFile& c : written_)
        if (LowerAscii(c.Name) == LowerAscii(n)) throw Exception(Format("Duplicate file \"%s\" in Zip", n.c_str()));
    return n;
}

void TXLSZipArchive::WriteLocalHeader(const TLocalFile& l, int64_t at) {
    std::string h;
    AppendU32LE(h, kSigLocal);
    AppendU16LE(h, l.VersionNeeded), AppendU16LE(h, l.Flags), AppendU16LE(h, l.Method);
    AppendU32LE(h, l.DosDateTime), AppendU32LE(h, l.Crc32), AppendU32LE(h, l.CompressedSize), AppendU32LE(h, l.UncompressedSize);
    AppendU16LE(h, uint16_t(l.Name.size())), AppendU16LE(h, uint16_t(l.Extra.size()));
    h += l.Name, h += l.Extra;
    stream_->Seek(at, TSeekOrigin::Beginning);
    stream_->WriteText(h);
}

void TXLSZipArchive::AddFile(const std::string& name, TStream& source) {
    CheckWriting();
    const std::string n = PrepareName(name);
    char first[65536];
    const size_t got = source.Read(first, sizeof first);
    if (got == 0) {
        TLocalFile l;
        l.Name = n;
        l.Method = 0;
        l.DosDateTime = DosNow();
        const int64_t at = stream_->Seek(0, TSeekOrigin::End);
        WriteLocalHeader(l, at);
        TCentralDirectoryFile c;
        c.Method = 0, c.DosDateTime = l.DosDateTime, c.Name = n, c.LocalHeaderOffset = uint32_t(at);
        written_.push_back(std::move(c));
        return;
    }
    TStream& out = BeginFile(n);
    out.Write(first, got);
    for (;;) {
        const size_t more = source.Read(first, sizeof first);
        if (more == 0) break;
        out.Write(first, more);
    }
    EndFile(out);
}

TStream& TXLSZipArchive::BeginFile(const std::string& name) {
    CheckWriting();
    const std::string n = PrepareName(name);
    const int64_t at = stream_->Seek(0, TSeekOrigin::End);
    if (at > int64_t(0xFFFFFFFFu)) throw EFileError("ZIP archive larger than 4 GB");
    auto s = std::make_unique<TXLSZipCompressionStream>(*stream_);
    s->local.Name = n;
    s->local.Method = 8;
    s->local.DosDateTime = DosNow();
    s->headerAt = at;
    WriteLocalHeader(s->local, at);
    active_ = std::move(s);
    return *active_;
}

bool TXLSZipArchive::IsActiveFile(const TStream& stream) const { return active_ && active_.get() == &stream; }

void TXLSZipArchive::EndFile(TStream& stream) {
    if (!IsActiveFile(stream)) throw Exception("Stream is not TCompressionStream");
    TXLSZipCompressionStream& s = *active_;
    s.Finish();
    if (s.Total() > 0xFFFFFFFFu || s.Compressed() > 0xFFFFFFFFu) throw EFileError("ZIP entry larger than 4 GB");
    s.local.Crc32 = s.Crc();
    s.local.CompressedSize = uint32_t(s.Compressed());
    s.local.UncompressedSize = uint32_t(s.Total());
    WriteLocalHeader(s.local, s.headerAt);
    stream_->Seek(0, TSeekOrigin::End);
    TCentralDirectoryFile c;
    c.Method = 8, c.DosDateTime = s.local.DosDateTime, c.Crc32 = s.local.Crc32;
    c.CompressedSize = s.local.CompressedSize, c.UncompressedSize = s.local.UncompressedSize;
    c.Name = s.local.Name, c.LocalHeaderOffset = uint32_t(s.headerAt);
    written_.push_back(std::move(c));
    active_.reset();
}
