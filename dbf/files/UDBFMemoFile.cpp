#include "UDBFMemoFile.h"

#include <algorithm>
#include <cstring>

#include "UCodePage.h"
#include "UDBFBinary.h"
#include "UDBFDBase.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

namespace {
// Blob objects are copied into the file in pieces of this size.
constexpr size_t kCopyPiece = 65536;
}  // namespace

// ---------------------------------------------------------------------------------------
// dBase III

TDBFMemoFile::TDBFMemoFile(TDBFDBase* parent, std::string fileName)
    : dbf_(parent), fileName_(std::move(fileName)) {}

TDBFMemoFile::~TDBFMemoFile() = default;

void TDBFMemoFile::Close() {
    if (!stream_) return;
    const std::unique_ptr<TDBFStream> stream = std::move(stream_);
    stream->Close();
}

void TDBFMemoFile::Flush() {
    if (stream_) stream_->Flush();
}

void TDBFMemoFile::OpenFile() {
    const TDBFFileMode mode = dbf_ ? dbf_->GetFileMode(dbf_->ForceReadOnly(), dbf_->ForceExclusive())
                                   : TDBFFileMode{faReadWrite, flNone};
    stream_ = std::make_unique<TDBFStream>(fileName_, mode.Access, mode.Lock);
}

TDBFStream& TDBFMemoFile::Stream() {
    if (!stream_) throw EFileError(Format("Memo file \"%s\" is not open", fileName_.c_str()));
    return *stream_;
}

uint32_t TDBFMemoFile::HeaderNextBlock() const {
    return bigEndianHeader_ ? GetU32BE(header_.data()) : GetU32LE(header_.data());
}

void TDBFMemoFile::SetHeaderNextBlock(uint32_t block) {
    if (bigEndianHeader_)
        PutU32BE(header_.data(), block);
    else
        PutU32LE(header_.data(), block);
}

void TDBFMemoFile::WriteHeader() {
    Stream().SetDeferredHead(header_.data(), header_.size());
}

void TDBFMemoFile::ReadHeaderBytes(size_t size) {
    header_.assign(size, 0);
    TDBFStream& s = Stream();
    s.Seek(0);
    if (s.Read(header_.data(), size) != size)
        throw EFormatError(Format("Error opening memo file\r\n%s", fileName_.c_str()));
}

void TDBFMemoFile::CheckBlockSize(uint32_t size) {
    // Another variant's memo file read with this layout typically shows 0 here.
    if (size == 0)
        throw EFormatError(Format("Memo file \"%s\" has block size 0 in its header; it is damaged or "
                                  "was written for another table format",
                                  fileName_.c_str()));
}

void TDBFMemoFile::CreateMemoFile() {
    blockSize_ = 512;
    nextBlock_ = 1;
    firstBlock_ = 1;
    buffer_.assign(blockSize_, 0);
    PutU32LE(buffer_.data(), nextBlock_);
    stream_ = std::make_unique<TDBFStream>(fileName_, faReadWrite, flNone, true);
    stream_->Write(buffer_.data(), buffer_.size());
    header_.assign(buffer_.begin(), buffer_.begin() + 4);
}

void TDBFMemoFile::Open() {
    ReadHeaderBytes(4);
    blockSize_ = 512;
    firstBlock_ = 1;
    buffer_.assign(blockSize_, 0);
    nextBlock_ = HeaderNextBlock();
}

void TDBFMemoFile::ZapMemo() {
    nextBlock_ = firstBlock_;
    SetHeaderNextBlock(nextBlock_);
    TDBFStream& s = Stream();
    s.Truncate(uint64_t(firstBlock_) * blockSize_);
    s.Seek(0);
    s.Write(header_.data(), header_.size());
    s.Flush();
}

uint32_t TDBFMemoFile::AppendBlock() const {
    const uint64_t size = stream_ ? stream_->Size() : 0;
    const uint64_t used = (size + blockSize_ - 1) / blockSize_;
    uint64_t block = std::max<uint64_t>(HeaderNextBlock(), firstBlock_);
    // Never write over values that lie behind a stale header.
    block = std::max<uint64_t>(block, used);
    if (block > 0xFFFFFFFFull / blockSize_ || block > 0xFFFFFFFEull)
        throw EFormatError(Format("Memo file \"%s\" is full", fileName_.c_str()));
    return uint32_t(block);
}

void TDBFMemoFile::CheckBlockInFile(uint32_t block) const {
    const uint64_t at = uint64_t(block) * blockSize_;
    if (block < firstBlock_ || !stream_ || at >= stream_->Size())
        throw EFormatError(Format("Memo block %u lies outside the memo file \"%s\"", block, fileName_.c_str()));
}

std::string TDBFMemoFile::ValueBytes(const TVirtualValue& value, int textCodePage) {
    switch (value.ValueType) {
    case vvText:
    case vvAnsiText:
    case vvWideText: {
        std::string text = value.Value.Kind() == TFieldVariant::vkText ? value.Value.AsText()
                                                                      : value.Value.ToString();
        if (text.empty()) return text;
        if (textCodePage <= 0 || textCodePage == kCodePageUtf8 || IsAscii(text)) return text;
        return Utf8ToCodePage(text, textCodePage);
    }
    case vvBlob:
        if (value.Value.Kind() == TFieldVariant::vkBytes) return value.Value.AsText();
        if (value.Value.Kind() == TFieldVariant::vkBlob) {
            std::string out;
            if (const TBlobPtr& blob = value.Value.AsBlob()) {
                out.resize(blob->Size());
                for (size_t at = 0; at < out.size(); at += kCopyPiece)
                    blob->Read(at, std::min(kCopyPiece, out.size() - at), out.data() + at);
            }
            return out;
        }
        throw EConvertError(Format("Unknown v_type %d", int(value.Value.Kind())));
    default: throw EConvertError(Format("Unknown ValueType %d", int(value.ValueType)));
    }
}

void TDBFMemoFile::WritePadding(uint64_t written) {
    const uint64_t rest = written % blockSize_;
    if (rest == 0) return;
    static const std::vector<uint8_t> zeros(65536, 0);
    uint64_t pad = blockSize_ - rest;
    while (pad > 0) {
        const size_t n = size_t(std::min<uint64_t>(pad, zeros.size()));
        Stream().Write(zeros.data(), n);
        pad -= n;
    }
}

void TDBFMemoFile::ReadExact(std::string& out, size_t count) {
    TDBFStream& s = Stream();
    // The stored length is checked against the file before anything is allocated.
    const uint64_t left = s.Size() > s.Position() ? s.Size() - s.Position() : 0;
    if (count > left)
        throw EFormatError(Format("DBT read error, %d bytes instead of %d", int(left), int(count)));
    const size_t at = out.size();
    out.resize(at + count);
    const size_t n = s.Read(out.data() + at, count);
    if (n != count) throw EFormatError(Format("DBT read error, %d bytes instead of %d", int(n), int(count)));
}

void TDBFMemoFile::AppendDecoded(TBlob& blob, std::string&& bytes, int textCodePage) {
    const bool wasEnabled = blob.RollbackEnabled();
    blob.SetRollbackEnabled(false);
    if (textCodePage > 0 && textCodePage != kCodePageUtf8 && !IsAscii(bytes))
        blob.Append(CodePageToUtf8(bytes, textCodePage));
    else
        blob.Append(bytes);
    blob.SetRollbackEnabled(wasEnabled);
}

void TDBFMemoFile::Read(TBlob& blob, uint32_t startIndex, uint32_t, int textCodePage) {
    CheckBlockInFile(startIndex);
    TDBFStream& s = Stream();
    s.Seek(uint64_t(startIndex) * blockSize_);
    std::string value;
    buffer_.resize(blockSize_);
    for (;;) {
        const size_t n = s.Read(buffer_.data(), blockSize_);
        const auto end = std::find(buffer_.begin(), buffer_.begin() + n, EndOfFileMarker);
        value.append(reinterpret_cast<const char*>(buffer_.data()), size_t(end - buffer_.begin()));
        if (end != buffer_.begin() + n) break;
        // The last block of a file may be short, but it must hold the terminator.
        if (n != blockSize_)
            throw EFormatError(Format("Error when reading BLOB data: %d bytes instead of %d", int(n),
                                      int(blockSize_)));
    }
    AppendDecoded(blob, std::move(value), textCodePage);
}

uint32_t TDBFMemoFile::Write(const TVirtualValue& value, int textCodePage) {
    const std::string bytes = ValueBytes(value, textCodePage);
    const uint32_t block = AppendBlock();
    TDBFStream& s = Stream();
    s.Seek(uint64_t(block) * blockSize_);
    s.Write(bytes.data(), bytes.size());
    static const uint8_t terminator[2] = {EndOfFileMarker, EndOfFileMarker};
    s.Write(terminator, 2);
    const uint64_t written = bytes.size() + 2;
    WritePadding(written);
    const uint64_t blocks = (written + blockSize_ - 1) / blockSize_;
    nextBlock_ = uint32_t(block + blocks);
    SetHeaderNextBlock(nextBlock_);
    WriteHeader();
    lastWriteLength_ = uint32_t(bytes.size());
    return block;
}

uint32_t TDBFMemoFile::CopyValue(TDBFMemoFile& from, uint32_t startIndex, uint32_t length) {
    TBlob blob;
    from.Read(blob, startIndex, length, 0);
    return Write(TVirtualValue::MakeBytes(blob.Bytes()), 0);
}

std::string TDBFMemoFile::ReadHeadedBlock(uint32_t startIndex, uint32_t& sign) {
    CheckBlockInFile(startIndex);
    Stream().Seek(uint64_t(startIndex) * blockSize_);
    std::string head;
    ReadExact(head, 8);
    const auto* h = reinterpret_cast<const uint8_t*>(head.data());
    sign = GetU32LE(h);
    const uint32_t stored = GetU32LE(h + 4);
    if (stored < 8) throw EFormatError(Format("Wrong DBT BlockHeader Size %.8X", stored));
    std::string value;
    ReadExact(value, stored - 8);
    return value;
}

uint32_t TDBFMemoFile::WriteHeadedBlock(const std::string& bytes, uint8_t signByte) {
    if (bytes.size() > 0xFFFFFFFFu - 8) throw EConvertError("Memo value is too long");
    const uint32_t block = AppendBlock();
    TDBFStream& s = Stream();
    s.Seek(uint64_t(block) * blockSize_);
    uint8_t head[8] = {0xFF, 0xFF, signByte, 0x00};
    PutU32LE(head + 4, uint32_t(bytes.size() + 8));
    s.Write(head, 8);
    s.Write(bytes.data(), bytes.size());
    const uint64_t written = bytes.size() + 8;
    WritePadding(written);
    nextBlock_ = uint32_t(block + (written + blockSize_ - 1) / blockSize_);
    SetHeaderNextBlock(nextBlock_);
    WriteHeader();
    lastWriteLength_ = uint32_t(bytes.size());
    return block;
}

// ---------------------------------------------------------------------------------------
// Clipper

void TDBFClipperMemo::Read(TBlob& blob, uint32_t startIndex, uint32_t, int textCodePage) {
    uint32_t sign = 0;
    std::string value = ReadHeadedBlock(startIndex, sign);
    if ((sign & 0xFF) != 0xFF && (sign >> 8 & 0xFF) != 0xFF) throw EFormatError("Invalid DBT format");
    AppendDecoded(blob, std::move(value), textCodePage);
}

uint32_t TDBFClipperMemo::Write(const TVirtualValue& value, int textCodePage) {
    return WriteHeadedBlock(ValueBytes(value, textCodePage), 0x80);
}

// ---------------------------------------------------------------------------------------
// dBase IV

TDBFIVMemo::TDBFIVMemo(TDBFDBase* parent, std::string fileName) : TDBFMemoFile(parent, std::move(fileName)) {
    blockSize_ = 1024;
}

void TDBFIVMemo::CreateMemoFile() {
    blockSize_ = 1024;
    nextBlock_ = 1;
    firstBlock_ = 1;
    buffer_.assign(blockSize_, 0);
    PutU32LE(buffer_.data(), nextBlock_);
    // Bytes 8–15: the file's own name without folder and extension, at most 8 bytes.
    std::string name = fileName_;
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    std::string ansi;
    if (!TryUtf8ToCodePage(name, SystemAnsiCodePage(), ansi)) ansi.clear();
    std::memcpy(buffer_.data() + 8, ansi.data(), std::min<size_t>(ansi.size(), 8));
    buffer_[16] = 0x00;
    buffer_[17] = 0x00;
    buffer_[18] = 0x02;
    buffer_[19] = 0x01;
    PutU16LE(buffer_.data() + 20, blockSize_);
    stream_ = std::make_unique<TDBFStream>(fileName_, faReadWrite, flNone, true);
    stream_->Write(buffer_.data(), buffer_.size());
    header_.assign(buffer_.begin(), buffer_.begin() + 22);
}

void TDBFIVMemo::Open() {
    ReadHeaderBytes(22);
    const uint16_t size = GetU16LE(header_.data() + 20);
    CheckBlockSize(size);
    blockSize_ = size;
    firstBlock_ = 1;
    buffer_.assign(blockSize_, 0);
    nextBlock_ = HeaderNextBlock();
}

void TDBFIVMemo::ZapMemo() {
    TDBFMemoFile::ZapMemo();
}

void TDBFIVMemo::Read(TBlob& blob, uint32_t startIndex, uint32_t, int textCodePage) {
    uint32_t sign = 0;
    std::string value = ReadHeadedBlock(startIndex, sign);
    if (sign != 0x0008FFFFu) throw EFormatError(Format("Wrong DBT BlockHeader Sign %.8X", sign));
    AppendDecoded(blob, std::move(value), textCodePage);
}

uint32_t TDBFIVMemo::Write(const TVirtualValue& value, int textCodePage) {
    return WriteHeadedBlock(ValueBytes(value, textCodePage), 0x08);
}

// ---------------------------------------------------------------------------------------
// FoxPro

TDBFFoxProMemo::TDBFFoxProMemo(TDBFDBase* parent, std::string fileName)
    : TDBFMemoFile(parent, std::move(fileName)) {
    blockSize_ = 64;
    bigEndianHeader_ = true;
    firstBlock_ = 8;
}

void TDBFFoxProMemo::CreateMemoFile() {
    blockSize_ = 64;
    nextBlock_ = 8;
    firstBlock_ = 8;
    header_.assign(512, 0);
    PutU32BE(header_.data(), nextBlock_);
    PutU16BE(header_.data() + 6, blockSize_);
    buffer_.assign(blockSize_, 0);
    stream_ = std::make_unique<TDBFStream>(fileName_, faReadWrite, flNone, true);
    stream_->Write(header_.data(), header_.size());
}

void TDBFFoxProMemo::Open() {
    ReadHeaderBytes(512);
    const uint16_t size = GetU16BE(header_.data() + 6);
    CheckBlockSize(size);
    blockSize_ = size;
    // The 512 header bytes come first, whatever the block size.
    firstBlock_ = uint32_t((512 + blockSize_ - 1) / blockSize_);
    buffer_.assign(blockSize_, 0);
    nextBlock_ = HeaderNextBlock();
}

void TDBFFoxProMemo::ZapMemo() {
    nextBlock_ = firstBlock_;
    SetHeaderNextBlock(nextBlock_);
    TDBFStream& s = Stream();
    s.Truncate(512);
    s.Seek(0);
    s.Write(header_.data(), header_.size());
    s.Flush();
}

void TDBFFoxProMemo::Read(TBlob& blob, uint32_t startIndex, uint32_t, int textCodePage) {
    CheckBlockInFile(startIndex);
    TDBFStream& s = Stream();
    s.Seek(uint64_t(startIndex) * blockSize_);
    std::string head;
    ReadExact(head, 8);
    const uint32_t stored = GetU32BE(reinterpret_cast<const uint8_t*>(head.data()) + 4);
    std::string value;
    ReadExact(value, stored);
    AppendDecoded(blob, std::move(value), textCodePage);
}

uint32_t TDBFFoxProMemo::Write(const TVirtualValue& value, int textCodePage) {
    return WriteBlock(ValueBytes(value, textCodePage), 1);
}

uint32_t TDBFFoxProMemo::CopyValue(TDBFMemoFile& from, uint32_t startIndex, uint32_t length) {
    auto* source = dynamic_cast<TDBFFoxProMemo*>(&from);
    if (!source) return TDBFMemoFile::CopyValue(from, startIndex, length);
    source->CheckBlockInFile(startIndex);
    source->Stream().Seek(uint64_t(startIndex) * source->blockSize_);
    std::string head, value;
    source->ReadExact(head, 8);
    const auto* h = reinterpret_cast<const uint8_t*>(head.data());
    source->ReadExact(value, GetU32BE(h + 4));
    return WriteBlock(value, GetU32BE(h));
}

uint32_t TDBFFoxProMemo::WriteBlock(const std::string& bytes, uint32_t kind) {
    if (bytes.size() > 0xFFFFFFFFu) throw EConvertError("Memo value is too long");
    const uint32_t block = AppendBlock();
    TDBFStream& s = Stream();
    s.Seek(uint64_t(block) * blockSize_);
    uint8_t head[8];
    PutU32BE(head, kind);
    PutU32BE(head + 4, uint32_t(bytes.size()));
    s.Write(head, 8);
    s.Write(bytes.data(), bytes.size());
    const uint64_t written = bytes.size() + 8;
    WritePadding(written);
    nextBlock_ = uint32_t(block + (written + blockSize_ - 1) / blockSize_);
    SetHeaderNextBlock(nextBlock_);
    WriteHeader();
    lastWriteLength_ = uint32_t(bytes.size());
    return block;
}

// ---------------------------------------------------------------------------------------
// HiPer-Six

TDBFHiPerSixMemo::TDBFHiPerSixMemo(TDBFDBase* parent, std::string fileName)
    : TDBFMemoFile(parent, std::move(fileName)) {
    blockSize_ = 64;
    firstBlock_ = 8;
}

void TDBFHiPerSixMemo::CreateMemoFile() {
    blockSize_ = 64;
    nextBlock_ = 8;
    firstBlock_ = 8;
    std::vector<uint8_t> file(512, 0);
    PutU32LE(file.data(), nextBlock_);
    PutU32LE(file.data() + 4, blockSize_);
    std::memcpy(file.data() + 8, "SIxMemo", 7);
    header_.assign(file.begin(), file.begin() + 16);
    buffer_.assign(blockSize_, 0);
    stream_ = std::make_unique<TDBFStream>(fileName_, faReadWrite, flNone, true);
    stream_->Write(file.data(), file.size());
}

void TDBFHiPerSixMemo::Open() {
    ReadHeaderBytes(16);
    const uint16_t size = GetU16LE(header_.data() + 4);
    CheckBlockSize(size);
    blockSize_ = size;
    firstBlock_ = uint32_t((16 + blockSize_ - 1) / blockSize_);
    buffer_.assign(blockSize_, 0);
    nextBlock_ = HeaderNextBlock();
}

void TDBFHiPerSixMemo::ZapMemo() {
    nextBlock_ = 8;
    SetHeaderNextBlock(nextBlock_);
    TDBFStream& s = Stream();
    s.Truncate(uint64_t(8) * blockSize_);
    s.Seek(0);
    s.Write(header_.data(), header_.size());
    s.Flush();
}

void TDBFHiPerSixMemo::Read(TBlob& blob, uint32_t startIndex, uint32_t length, int textCodePage) {
    CheckBlockInFile(startIndex);
    Stream().Seek(uint64_t(startIndex) * blockSize_);
    std::string value;
    ReadExact(value, length);
    AppendDecoded(blob, std::move(value), textCodePage);
}

uint32_t TDBFHiPerSixMemo::Write(const TVirtualValue& value, int textCodePage) {
    const std::string bytes = ValueBytes(value, textCodePage);
    if (bytes.size() > 0xFFFFFFFFu) throw EConvertError("Memo value is too long");
    TDBFStream& s = Stream();
    const uint64_t size = s.Size();
    const uint64_t block = (size + blockSize_ - 1) / blockSize_;
    if (block > 0xFFFFFFFEull) throw EFormatError(Format("Memo file \"%s\" is full", fileName_.c_str()));
    s.Seek(size);
    WritePadding(size);
    s.Seek(block * blockSize_);
    s.Write(bytes.data(), bytes.size());
    const uint64_t end = block * blockSize_ + bytes.size();
    nextBlock_ = uint32_t((end + blockSize_ - 1) / blockSize_);
    SetHeaderNextBlock(nextBlock_);
    WriteHeader();
    lastWriteLength_ = uint32_t(bytes.size());
    return uint32_t(block);
}
