// fuzz_cfb.cpp — the compound document reader and the BIFF record stream over arbitrary
// bytes: every stream of the directory is opened, then the workbook's records are read as
// the record reader reads them (BOF data in clear, FILEPASS handled, string tables gathered
// across their CONTINUE records).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "UCompoundFile.h"
#include "UException.h"
#include "UXLSStream.h"

namespace {

void WalkCompoundFile(const uint8_t* data, size_t size) {
    try {
        TCompoundFile file(std::vector<uint8_t>(data, data + size), "fuzz");
        const auto& entries = file.Entries();
        for (uint32_t i = 0; i < entries.size(); ++i) {
            if (entries[i].type == cetStorage || entries[i].type == cetRoot) file.Children(i);
            if (entries[i].type != cetStream) continue;
            try {
                const TCompoundStream stream = file.OpenStream(i);
                uint8_t buffer[256];
                stream.ReadAt(stream.Size() / 2, buffer, sizeof buffer);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
}

void ReadRecords(const uint8_t* data, size_t size) {
    try {
        std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
        TXLSStream stream;
        stream.SetSourceStream(&source);
        stream.OpenRead("fuzz.xls");
        std::vector<uint8_t> buffer;
        TBIFFHeader header;
        while (stream.ReadHeader(header) == 4) {
            buffer.resize(size_t(header.length) * 2 + 16);
            if ((header.recId & 0xFF) == 0x09) {
                stream.ReadUnencrypted(buffer.data(), header.length);
            } else if (header.recId == 0x00FC || header.recId == 0x00EB) {
                // Ask for more than the record holds, so the read crosses into its CONTINUEs.
                stream.BeginContinueRead();
                stream.Read(buffer.data(), int(buffer.size()));
                stream.EndContinueRead();
            } else if (header.recId == 0x0085 && header.length >= 8) {
                stream.ReadRecordData(buffer.data(), 6);
                uint8_t count;
                stream.ReadRecordData(&count, 1);
                std::string name;
                stream.ReadUnicodeString(count, name);
            } else {
                stream.ReadRecordData(buffer.data(), header.length);
                if (header.recId == 0x002F) HandleFilePass(stream, buffer.data(), header.length, {});
            }
            stream.PeekRecId();
            stream.PeekMSORecType();
        }
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WalkCompoundFile(data, size);
    ReadRecords(data, size);
    return 0;
}
