// XLSTestUtil.h — record lists for tests of the record stream: split a workbook stream into
// records, write records back, encrypt a record list with a password, and wrap a stream in a
// compound document.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../../platform/CompoundFileBuilder.h"
#include "UCompoundFile.h"
#include "UException.h"
#include "UMd5.h"
#include "UXLSCipher.h"
#include "UXLSStream.h"

namespace xlstest {

struct Record {
    uint16_t id = 0;
    std::vector<uint8_t> data;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> SplitRecords(const std::vector<uint8_t>& stream) {
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= stream.size();) {
        Record r;
        r.id = uint16_t(stream[at] | stream[at + 1] << 8);
        const size_t length = size_t(stream[at + 2] | stream[at + 3] << 8);
        if (at + 4 + length > stream.size()) break;
        r.data.assign(stream.begin() + long(at + 4), stream.begin() + long(at + 4 + length));
        records.push_back(std::move(r));
        at += 4 + length;
    }
    return records;
}

inline std::vector<uint8_t> JoinRecords(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) {
        const size_t n = r.data.size();
        out.insert(out.end(), {uint8_t(r.id), uint8_t(r.id >> 8), uint8_t(n), uint8_t(n >> 8)});
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

// The workbook stream of a compound document file.
inline std::vector<uint8_t> WorkbookStreamOf(const std::string& path) {
    const auto file = TCompoundFile::OpenFile(path);
    return file->OpenStream(file->FindStream("Workbook")).ReadAll();
}

// RC4 FILEPASS data for `password`: version 1.1, the salt, and a verifier with its hash
// enciphered with the key of block 0.
inline std::vector<uint8_t> MakeFilePass(const std::string& password, uint8_t saltSeed = 0x5A) {
    std::vector<uint8_t> data = {1, 0, 1, 0, 1, 0};
    uint8_t salt[16], verifier[32];
    for (int i = 0; i < 16; ++i) salt[i] = uint8_t(saltSeed + 13 * i), verifier[i] = uint8_t(0xC3 ^ (i * 29));
    const TMD5Digest hash = TMD5::Of(verifier, 16);
    std::copy(hash.begin(), hash.end(), verifier + 16);
    TXLSCipher cipher;
    cipher.DeriveKey(password, salt);
    cipher.Crypt(verifier, 32, 0);
    data.insert(data.end(), salt, salt + 16);
    data.insert(data.end(), verifier, verifier + 32);
    return data;
}

// Inserts a FILEPASS record after the first BOF and enciphers the data of every later record
// except those of the BOF family, as an encrypted workbook stores them. `records` receives
// the plain records as they are in the encrypted stream (BOUNDSHEET positions moved on by
// the inserted record).
inline std::vector<uint8_t> EncryptRecords(std::vector<Record>& records, const std::string& password) {
    Record filePass{0x002F, MakeFilePass(password)};
    const uint32_t shift = uint32_t(4 + filePass.data.size());
    for (auto& r : records)
        if (r.id == 0x0085 && r.data.size() >= 4) {
            uint32_t pos = uint32_t(r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24) + shift;
            for (int i = 0; i < 4; ++i) r.data[i] = uint8_t(pos >> (8 * i));
        }
    records.insert(records.begin() + 1, filePass);
    std::vector<uint8_t> stream = JoinRecords(records);
    records.erase(records.begin() + 1);
    TXLSCipher cipher;
    uint8_t salt[16];
    std::copy(filePass.data.begin() + 6, filePass.data.begin() + 22, salt);
    cipher.DeriveKey(password, salt);
    size_t at = 0;
    for (size_t i = 0; i < records.size() + 1; ++i) {
        const uint16_t id = uint16_t(stream[at] | stream[at + 1] << 8);
        const size_t length = size_t(stream[at + 2] | stream[at + 3] << 8);
        if (i >= 2 && (id & 0xFF) != 0x09) cipher.Crypt(stream.data() + at + 4, length, int64_t(at + 4));
        at += 4 + length;
    }
    return stream;
}

inline std::vector<uint8_t> WrapCompound(const std::vector<uint8_t>& stream, const std::string& name = "Workbook") {
    return testcfb::Build({{name, stream}}).bytes;
}

// Reads every record of an open stream the way the record reader does: BOF data in clear,
// FILEPASS handed to the handler and not kept. Stops after the EOF that ends the stream.
inline std::vector<Record> ReadAllRecords(TXLSStream& stream, const TXLSPasswordRequest& request = {}) {
    std::vector<Record> records;
    TBIFFHeader header;
    while (stream.ReadHeader(header) == 4) {
        Record r{header.recId, std::vector<uint8_t>(header.length)};
        if ((header.recId & 0xFF) == 0x09) {
            if (stream.ReadUnencrypted(r.data.data(), header.length) != header.length) throw EFormatError("short BOF");
        } else {
            stream.ReadRecordData(r.data.data(), header.length);
        }
        if (header.recId == 0x002F) {
            HandleFilePass(stream, r.data.data(), r.data.size(), request);
            continue;
        }
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace xlstest
