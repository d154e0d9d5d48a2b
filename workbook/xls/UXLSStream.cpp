// UXLSStream.cpp — opening, gathered reads, decryption in step with the position, and the
// memory write side of the BIFF record stream.
#include "UXLSStream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

constexpr uint16_t kContinueFrt12 = 0x0866;
constexpr uint16_t kContinueChart = 0x1066;
constexpr int kFrtHeaderSize = 14;  // dropped at the start of each 0x0866 continuation

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        throw EFileError(Format("Cannot open file \"%s\": %s", path.c_str(),
                                ec ? ec.message().c_str() : "it cannot be read"));
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        throw EFileError(Format("Cannot read file \"%s\"", path.c_str()));
    return bytes;
}

// The whole source stream from its start, read in large blocks; the source is left at 0.
std::vector<uint8_t> ReadWholeSource(std::istream& source) {
    std::vector<uint8_t> bytes;
    source.clear();
    source.seekg(0);
    constexpr size_t kBlock = 1 << 16;
    for (;;) {
        const size_t at = bytes.size();
        bytes.resize(at + kBlock);
        source.read(reinterpret_cast<char*>(bytes.data() + at), std::streamsize(kBlock));
        bytes.resize(at + size_t(source.gcount()));
        if (size_t(source.gcount()) < kBlock) break;
    }
    source.clear();
    source.seekg(0);
    return bytes;
}

// Version from the first record of a workbook stream: the BOF's id, and for BIFF5 and BIFF8
// the version field of its data.
TExcelVersion VersionOfFirstRecord(const uint8_t* head, size_t size) {
    if (size < 4 || head[0] != 0x09) return xvNone;
    const uint16_t id = GetU16LE(head);
    if (id < 0x0100) return xvExcel21;
    if (id >= 0x0200 && id <= 0x02FF) return xvExcel30;
    if (id >= 0x0400 && id <= 0x04FF) return xvExcel40;
    if (id == brBOF && size >= 6) {
        const uint16_t vers = GetU16LE(head + 4);
        if (vers == 0x0600) return xvExcel97;
        if (vers == 0x0500) return xvExcel50;
        return xvExcelUnknown;
    }
    return xvNone;
}

// What a file that is no workbook looks like, for the message that refuses it.
std::string DescribeContent(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "it is empty";
    if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4)
        return "it is a zip package (an .xlsx workbook?)";
    size_t at = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    std::string head(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + 64)));
    for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (head.rfind("<?xml", 0) == 0) return "it is an XML document";
    if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 || head.rfind("<table", 0) == 0)
        return "it is an HTML document";
    return "it does not start with a BOF record";
}

}  // namespace

TXLSStream::TXLSStream() = default;

TXLSStream::~TXLSStream() { Close(); }

void TXLSStream::Close() {
    compound_.reset();
    workbook_ = TCompoundStream();
    memory_.clear();
    memory_.shrink_to_fit();
    kind_ = ssNone;
    size_ = 0;
    position_ = 0;
    written_ = 0;
    continueHeader_ = -1;
    maxRecordLength_ = 0;
    recordLength_ = MAXRECSZ_97;
    recordId_ = 0;
    continuePos_ = 0;
    continueRead_ = false;
    decrypting_ = true;
    encrypted_ = false;
    cipher_ = TXLSCipher();
}

TExcelVersion TXLSStream::OpenRead(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (source_) {
        bytes = ReadWholeSource(*source_);
        if (TCompoundFile::HasSignature(bytes.data(), bytes.size())) {
            Close();
            return OpenCompoundFile(std::make_shared<const TCompoundFile>(
                std::move(bytes), fileName.empty() ? std::string("workbook") : fileName));
        }
    } else {
        // A compound file is read in place; a plain one is small and read whole.
        if (TCompoundFile::IsStorageFile(fileName)) return OpenCompound(fileName);
        bytes = ReadWholeFile(fileName);
    }
    const std::string described = DescribeContent(bytes);
    if (OpenPlainBytes(std::move(bytes)) == xvNone) {
        Close();
        throw EFormatError("The file is not an Excel workbook: " + described);
    }
    return version_;
}

TExcelVersion TXLSStream::OpenCompound(const std::string& fileName) {
    Close();
    const std::string name = fileName.empty() ? std::string("workbook") : fileName;
    if (source_) return OpenCompoundFile(std::make_shared<const TCompoundFile>(ReadWholeSource(*source_), name));
    return OpenCompoundFile(TCompoundFile::OpenFile(fileName));
}

TExcelVersion TXLSStream::OpenCompoundFile(std::shared_ptr<const TCompoundFile> file) {
    uint32_t index = file->FindStream("Workbook");
    TExcelVersion byName = xvExcel97;
    if (index == TCompoundFile::kNoStream) index = file->FindStream("Book"), byName = xvExcel50;
    if (index == TCompoundFile::kNoStream) throw EFormatError("The file is not an Excel workbook");
    workbook_ = file->OpenStream(index);
    if (extras_) {
        extras_->Clear();
        extras_->storage_ = file;
        for (uint32_t child : file->Children())
            if (child != index && !SameText(file->Entries()[child].name, "Workbook") &&
                !SameText(file->Entries()[child].name, "Book"))
                extras_->names_.push_back(file->Entries()[child].name);
    }
    compound_ = std::move(file);
    kind_ = ssCompound;
    size_ = int64_t(workbook_.Size());
    position_ = 0;
    // The version is the first BOF's, whatever the stream is called; the name decides only
    // when the BOF carries an unknown version.
    uint8_t head[6] = {};
    const size_t got = workbook_.ReadAt(0, head, sizeof head);
    const TExcelVersion byBof = VersionOfFirstRecord(head, got);
    if (byBof == xvNone) {
        Close();
        throw EFormatError("The file is not an Excel workbook: its workbook stream does not start with a BOF record");
    }
    version_ = byBof == xvExcelUnknown ? byName : byBof;
    return version_;
}

TExcelVersion TXLSStream::OpenPlain(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (source_) {
        bytes = ReadWholeSource(*source_);
    } else {
        bytes = ReadWholeFile(fileName);
    }
    return OpenPlainBytes(std::move(bytes));
}

TExcelVersion TXLSStream::OpenPlainBytes(std::vector<uint8_t> bytes) {
    Close();
    memory_ = std::move(bytes);
    kind_ = ssMemory;
    size_ = int64_t(memory_.size());
    position_ = 0;
    version_ = VersionOfFirstRecord(memory_.data(), memory_.size());
    // A plain BIFF5 or BIFF8 stream with a BOF of unknown version is read as BIFF8.
    if (version_ == xvExcelUnknown) version_ = xvExcel97;
    return version_;
}

void TXLSStream::OpenMemory() {
    Close();
    kind_ = ssMemory;
    version_ = xvExcel97;
}

// --- Reading ------------------------------------------------------------------------------

int TXLSStream::ReadAtPosition(uint8_t* buffer, int count) {
    if (count <= 0 || position_ >= size_) return 0;
    size_t got = 0;
    if (kind_ == ssCompound) {
        got = workbook_.ReadAt(uint64_t(position_), buffer, size_t(count));
    } else if (kind_ == ssMemory) {
        got = size_t(std::min<int64_t>(count, size_ - position_));
        std::memcpy(buffer, memory_.data() + position_, got);
    }
    position_ += int64_t(got);
    return int(got);
}

int TXLSStream::Read(void* buffer, int count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (continueRead_) return GatheredRead(out, count);
    const int got = ReadAtPosition(out, count);
    if (encrypted_ && decrypting_) Decrypt(out, got);
    return got;
}

int TXLSStream::GatheredRead(uint8_t* out, int count) {
    if (count <= 0) return 0;
    if (continuePos_ + int64_t(count) <= recordLength_) {
        const int got = ReadAtPosition(out, count);
        if (encrypted_ && decrypting_) Decrypt(out, got);
        continuePos_ += got;
        return got;
    }
    // The request crosses the end of the record: go on in the records that continue it.
    int total = 0;
    for (;;) {
        const int part = std::min(count - total, std::max(0, recordLength_ - continuePos_));
        if (part > 0) {
            const int got = ReadAtPosition(out + total, part);
            if (encrypted_ && decrypting_) Decrypt(out + total, got);
            total += got;
            continuePos_ += got;
            if (got < part) break;  // end of the stream
        }
        if (total == count) break;
        TBIFFHeader header;
        if (ReadHeader(header) < 4) break;
        if (header.recId != brContinue && header.recId != brMsoDrawingGroup &&
            header.recId != kContinueFrt12 && header.recId != kContinueChart)
            throw EFormatError("CONTINUE record is missing");
        if (header.recId == kContinueFrt12) {
            if (header.length < kFrtHeaderSize)
                throw EFormatError(Format("CONTINUE record of %u bytes is shorter than its 14-byte header",
                                          unsigned(header.length)));
            uint8_t skipped[kFrtHeaderSize];
            const int got = ReadAtPosition(skipped, kFrtHeaderSize);
            if (encrypted_ && decrypting_) Decrypt(skipped, got);
            continuePos_ = got;
            if (got < kFrtHeaderSize) break;
        }
    }
    return total;
}

int TXLSStream::ReadRaw(void* buffer, int count) {
    const bool was = decrypting_;
    decrypting_ = false;
    int got;
    try {
        got = Read(buffer, count);
    } catch (...) {
        decrypting_ = was;
        throw;
    }
    decrypting_ = was;
    return got;
}

int TXLSStream::ReadUnencrypted(void* buffer, int count) {
    const int got = ReadRaw(buffer, count);
    if (encrypted_) SkipCipher(position_ - got, got);
    return got;
}

void TXLSStream::ReadRecordData(void* buffer, int count) {
    const int got = Read(buffer, count);
    if (got != count)
        throw EFormatError(Format("The file is truncated: record 0x%04X needs %d data bytes, the stream ends after %d",
                                  unsigned(recordId_), count, got));
}

int TXLSStream::ReadHeader(TBIFFHeader& header) {
    uint8_t bytes[4];
    const int got = ReadAtPosition(bytes, 4);
    if (encrypted_) SkipCipher(position_ - got, got);
    if (got == 4) {
        header.recId = GetU16LE(bytes);
        header.length = GetU16LE(bytes + 2);
        recordId_ = header.recId;
        recordLength_ = header.length;
        continuePos_ = 0;
    }
    return got;
}

int TXLSStream::ReadHeaderInContinue(TBIFFHeader& header) {
    // The header is read outside the gathered accounting; the gathered read then goes on in
    // the record it starts.
    return ReadHeader(header);
}

uint16_t TXLSStream::PeekRecId() {
    uint8_t bytes[4];
    const int got = ReadAtPosition(bytes, 4);
    if (got < 4) return 0;
    position_ -= 4;
    return GetU16LE(bytes);
}

uint16_t TXLSStream::PeekMSORecType() {
    uint8_t bytes[4];
    const int got = ReadAtPosition(bytes, 4);
    position_ -= got;
    return got < 4 ? 0 : GetU16LE(bytes + 2);
}

int TXLSStream::ReadUnicodeString(int count, std::string& text) {
    text.clear();
    if (count < 0) throw EFormatError(Format("Invalid string length %d", count));
    uint8_t option;
    ReadRecordData(&option, 1);
    const int bytes = option == 1 ? 2 * count : count;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    ReadRecordData(data.data(), bytes);
    if (option == 1) {
        text = Utf16BytesToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } else {
        for (uint8_t b : data) AppendUtf8(text, char32_t(b));
    }
    return bytes + 1;
}

void TXLSStream::BeginContinueRead() {
    if (continueRead_) throw Exception("CONTINUE read active");
    continueRead_ = true;
    continuePos_ = 0;
}

void TXLSStream::EndContinueRead() {
    continueRead_ = false;
    continuePos_ = 0;
}

int64_t TXLSStream::Seek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = position_; break;
        case 2: base = size_; break;
        default: return kind_ == ssCompound ? 0 : position_;
    }
    if (offset < -base) throw EFormatError("Seek before the start of the workbook stream");
    position_ = base + offset;
    return position_;
}

// --- Writing ------------------------------------------------------------------------------

void TXLSStream::EnsureWritable() const {
    if (kind_ != ssMemory || compound_) throw Exception("The workbook stream is open for reading only");
}

int TXLSStream::WriteRaw(const void* buffer, int count) {
    EnsureWritable();
    if (count <= 0) return 0;
    const size_t end = size_t(position_) + size_t(count);
    if (end > memory_.size()) memory_.resize(end);
    std::memcpy(memory_.data() + position_, buffer, size_t(count));
    position_ = int64_t(end);
    size_ = int64_t(memory_.size());
    return count;
}

int TXLSStream::Write(const void* buffer, int count) {
    if (maxRecordLength_ > 0) {
        WriteWithContinue(buffer, count);
        return 0;
    }
    WriteRaw(buffer, count);
    written_ += count;
    return count;
}

void TXLSStream::WriteWithContinue(const void* buffer, int count) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    const int max = maxRecordLength_ > 0 ? maxRecordLength_ : MAXRECSZ_97;
    while (written_ + count > max) {
        // Close the current record at the maximum and open a CONTINUE record.
        const int fits = max - written_;
        if (continueHeader_ >= 0) {
            Seek(continueHeader_ + 2, 0);
            WriteWord(uint16_t(max));
            Seek(0, 2);
        }
        WriteRaw(p, fits);
        p += fits;
        count -= fits;
        continueHeader_ = position_;
        WriteHeader(brContinue, 0);
        written_ = 0;
    }
    WriteRaw(p, count);
    written_ += count;
}

void TXLSStream::BeginWriteWithContinue(uint16_t recId, int maxLength) {
    continueHeader_ = position_;
    WriteHeader(recId, 0);
    written_ = 0;
    maxRecordLength_ = maxLength;
}

void TXLSStream::EndWriteWithContinue() {
    if (continueHeader_ >= 0) {
        const int64_t end = position_;
        Seek(continueHeader_ + 2, 0);
        WriteWord(uint16_t(written_));
        Seek(end, 0);
    }
    continueHeader_ = -1;
    maxRecordLength_ = 0;
    written_ = 0;
}

void TXLSStream::WriteHeader(uint16_t recId, uint16_t length) {
    WriteWord(recId);
    WriteWord(length);
}

void TXLSStream::WriteByte(uint8_t value) { WriteRaw(&value, 1); }

void TXLSStream::WriteWord(uint16_t value) {
    uint8_t bytes[2];
    PutU16LE(bytes, value);
    WriteRaw(bytes, 2);
}

void TXLSStream::WriteDWord(uint32_t value) {
    uint8_t bytes[4];
    PutU32LE(bytes, value);
    WriteRaw(bytes, 4);
}

void TXLSStream::WriteRecord(uint16_t recId, const void* data, int length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint16_t id = recId;
    do {
        const int part = std::min(length, MAXRECSZ_97);
        WriteHeader(id, uint16_t(part));
        WriteRaw(p, part);
        p += part;
        length -= part;
        id = brContinue;
    } while (length > 0);
}

void TXLSStream::WriteMSOHeader(uint16_t version, uint16_t instance, uint32_t length, uint16_t recType) {
    WriteWord(uint16_t(version + instance * 16));
    WriteWord(recType);
    WriteDWord(length);
}

void TXLSStream::WriteShortString(const std::string& bytes) {
    if (bytes.empty()) {
        WriteByte(0);
        return;
    }
    const size_t chars = bytes[0] == 1 ? (bytes.size() - 1) / 2 : bytes.size() - 1;
    WriteByte(uint8_t(chars));
    WriteRaw(bytes.data(), int(bytes.size()));
}

// --- Decryption ---------------------------------------------------------------------------

bool TXLSStream::SetReadPassword(const uint8_t* filePass, size_t size, const std::string& password) {
    TXLSCipher trial;
    if (!trial.VerifyPassword(filePass, size, password)) return false;
    cipher_ = trial;
    encrypted_ = true;
    cipher_.SkipTo(position_);
    return true;
}

void TXLSStream::Decrypt(uint8_t* buffer, int count) {
    if (count > 0) cipher_.Crypt(buffer, size_t(count), position_ - count);
}

void TXLSStream::SkipCipher(int64_t position, int64_t count) { cipher_.SkipTo(position + count); }
