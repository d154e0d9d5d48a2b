// UXLSStream.h — byte-level access to the workbook stream of an .xls file: opens a compound
// document (stream "Workbook" or "Book") or a plain BIFF file, reads record headers and data,
// gathers a record across its CONTINUE records, deciphers encrypted workbooks, and writes
// records into memory. One stream belongs to one reader for one load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "UBIFFRecordIds.h"
#include "UCompoundFile.h"
#include "UXLSCipher.h"
#include "UXc12Utils.h"  // TExcelVersion, the BIFF version of a workbook


// Longest record data of BIFF8; longer data is split into CONTINUE records.
constexpr int MAXRECSZ_97 = 8224;

struct TBIFFHeader {
    uint16_t recId = 0;
    uint16_t length = 0;
};

// The elements of the opened compound document other than the workbook streams, kept for a
// writer that would put them back. Owned by the workbook container; filled by OpenCompound.
class TExtraObjects {
public:
    void Clear() { storage_.reset(), names_.clear(); }
    bool Empty() const { return names_.empty(); }
    // The opened document (nullptr after Clear or before a compound document was opened).
    const TCompoundFile* Storage() const { return storage_.get(); }
    // Names of the root's elements other than "Workbook" and "Book", in directory order.
    const std::vector<std::string>& Names() const { return names_; }

private:
    friend class TXLSStream;
    std::shared_ptr<const TCompoundFile> storage_;
    std::vector<std::string> names_;
};

class TXLSStream;

// An object that reads itself from and writes itself to a record stream.
class TXLSStreamObj {
public:
    virtual ~TXLSStreamObj() = default;
    virtual void LoadFromStream(TXLSStream& stream) = 0;
    virtual void SaveToStream(TXLSStream& stream) = 0;
};

class TXLSStream {
public:
    TXLSStream();
    ~TXLSStream();
    TXLSStream(const TXLSStream&) = delete;
    TXLSStream& operator=(const TXLSStream&) = delete;

    // When set, the workbook is read from this stream (not owned) instead of a file.
    void SetSourceStream(std::istream* source) { source_ = source; }
    // When set, OpenCompound hands it the rest of the compound document (not owned).
    void SetExtraObjects(TExtraObjects* extras) { extras_ = extras; }

    TExcelVersion Version() const { return version_; }
    int64_t Size() const { return size_; }
    bool Encrypted() const { return encrypted_; }
    bool IsCompound() const { return compound_ != nullptr; }

    // Opens the source stream or the file: a compound document through OpenCompound, any
    // other content as a plain BIFF file. Raises EFormatError "The file is not an Excel
    // workbook" (saying what the file looks like) when a plain file starts with no BOF record.
    TExcelVersion OpenRead(const std::string& fileName);
    // Opens the workbook stream of a compound document ("Workbook", else "Book", compared
    // without regard to case). The version comes from the stream's first BOF record.
    TExcelVersion OpenCompound(const std::string& fileName);
    // Opens a plain BIFF file; the version follows from its first record (xvNone when that is
    // no BOF record).
    TExcelVersion OpenPlain(const std::string& fileName);
    // Starts an empty memory stream for writing (version xvExcel97).
    void OpenMemory();
    void Close();

    // Reads up to `count` bytes (fewer at the end of the stream) and deciphers them when the
    // stream is encrypted. With the gathered read on, a read that crosses the end of the
    // current record continues in the next CONTINUE record after skipping its header.
    int Read(void* buffer, int count);
    // Read without deciphering; the cipher does not move.
    int ReadRaw(void* buffer, int count);
    // Reads bytes stored in clear (the data of BOF records) and keeps the cipher in step.
    int ReadUnencrypted(void* buffer, int count);
    // Reads `count` record data bytes; raises EFormatError when the stream ends before them
    // (a truncated file).
    void ReadRecordData(void* buffer, int count);
    // Reads a 4-byte record header in clear; returns the bytes read (fewer than 4 at the end).
    // The header's record becomes the current record of gathered reads.
    int ReadHeader(TBIFFHeader& header);
    // The same, for a CONTINUE header read by hand during a gathered read: the gathered read
    // stays on and goes on in the new record.
    int ReadHeaderInContinue(TBIFFHeader& header);
    // Record id of the next header without moving; 0 when fewer than 4 bytes remain.
    uint16_t PeekRecId();
    // Record type of the 8-byte OfficeArt header at the position without moving; 0 at the end.
    uint16_t PeekMSORecType();
    // Reads an option byte and `count` characters (UTF-16LE when the option is 1, else one byte
    // each, widened without code page); returns the bytes consumed. Raises at the stream's end.
    int ReadUnicodeString(int count, std::string& text);

    // Gathered read. Begin raises "CONTINUE read active" when it is already on.
    void BeginContinueRead();
    void EndContinueRead();
    void ClearContinuePos() { continuePos_ = 0; }
    // Data bytes read so far from the current record during a gathered read.
    int ContinuePos() const { return continuePos_; }

    // Origin 0 from the start, 1 from the position, 2 from the end; returns the position.
    int64_t Seek(int64_t offset, int origin);
    int64_t GetPosition() const { return position_; }

    // Writing into the memory stream of OpenMemory.
    int WriteRaw(const void* buffer, int count);
    // With a maximum record length set, writes through WriteWithContinue and returns 0.
    int Write(const void* buffer, int count);
    void WriteWithContinue(const void* buffer, int count);
    void WriteHeader(uint16_t recId, uint16_t length);
    void WriteByte(uint8_t value);
    void WriteWord(uint16_t value);
    void WriteDWord(uint32_t value);
    // Writes a record, splitting data longer than 8,224 bytes into CONTINUE records.
    void WriteRecord(uint16_t recId, const void* data, int length);
    void WriteMSOHeader(uint16_t version, uint16_t instance, uint32_t length, uint16_t recType);
    // A byte string that starts with its option byte: count byte, then the bytes as they are.
    void WriteShortString(const std::string& bytes);
    // Writes a header for `recId` and sets the maximum record length `maxLength` for the data
    // that follows; EndWriteWithContinue fixes the last record's length and clears it.
    void BeginWriteWithContinue(uint16_t recId, int maxLength);
    void EndWriteWithContinue();
    // The bytes of the memory stream.
    const std::vector<uint8_t>& Memory() const { return memory_; }

    // Switches decryption on when `password` opens the RC4 FILEPASS data; the cipher is
    // brought to the current position. On failure nothing changes.
    bool SetReadPassword(const uint8_t* filePass, size_t size, const std::string& password);
    // Deciphers `count` bytes just read that end at the current position.
    void Decrypt(uint8_t* buffer, int count);
    // Brings the cipher to position + count without deciphering.
    void SkipCipher(int64_t position, int64_t count);

private:
    enum TSource : uint8_t { ssNone, ssCompound, ssMemory };

    TExcelVersion OpenCompoundFile(std::shared_ptr<const TCompoundFile> file);
    TExcelVersion OpenPlainBytes(std::vector<uint8_t> bytes);
    // Reads at the position from the current source; no decryption, no accounting.
    int ReadAtPosition(uint8_t* buffer, int count);
    int GatheredRead(uint8_t* buffer, int count);
    void EnsureWritable() const;

    std::shared_ptr<const TCompoundFile> compound_;
    TCompoundStream workbook_;
    std::istream* source_ = nullptr;
    TExtraObjects* extras_ = nullptr;
    TExcelVersion version_ = xvNone;
    TSource kind_ = ssNone;
    std::vector<uint8_t> memory_;  // a plain file's bytes, or what was written
    int64_t size_ = 0;
    int64_t position_ = 0;
    int written_ = 0;              // data bytes written into the current record
    int64_t continueHeader_ = -1;  // position of the header being continued while writing
    int maxRecordLength_ = 0;      // 0 when writing without continuation
    uint16_t continueRecId_ = 0;
    int recordLength_ = MAXRECSZ_97;  // data length of the current record
    uint16_t recordId_ = 0;
    int continuePos_ = 0;
    bool continueRead_ = false;
    bool decrypting_ = true;  // off while a raw read runs
    bool encrypted_ = false;
    TXLSCipher cipher_;
};
