// fuzz_dbf.cpp — the DBF table reader and the memo readers over arbitrary bytes: the input
// is opened as a dBase III table (every value read) and as a memo file of each layout.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "UDBFDBase.h"
#include "UDBFMemoFile.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quillmoor_fuzz_dbf_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void Save(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void ReadTable() {
    try {
        TDBFDBase t(Folder(), "fuzz.dbf");
        t.SetAllFieldsAsNullable(true);
        t.Prepare();
        t.Open(true, false);
        int budget = 16;  // records; each memo read may run to the end of the file
        for (t.First(); !t.Eof() && t.RecNo() >= 0 && budget > 0; t.Next(), --budget) {
            if (!t.ReadRecord()) break;
            for (int f = 0; f < t.FieldCount(); ++f) {
                try {
                    t.GetFieldNull(f);
                    t.GetFieldValue(f);
                } catch (const EDBFDataError&) {
                }
            }
        }
    } catch (const Exception&) {
    }
}

template <class T>
void ReadMemo(const std::string& path) {
    try {
        auto memo = TDBFMemoFile::Make<T>(nullptr, path, false);
        memo->Open();
        for (uint32_t block = 0; block < 16; ++block) {
            try {
                TBlob blob;
                memo->Read(blob, block, 100, block % 2 ? 1251 : 0);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string table = Folder() + "/fuzz.dbf";
    const std::string memo = Folder() + "/fuzz.dbt";
    Save(table, data, size);
    // The input doubles as the table's memo file; for large seeds every memo read would run
    // to the end of the file, so they are read as tables without one.
    if (size <= 65536)
        Save(memo, data, size);
    else
        std::remove(memo.c_str());
    ReadTable();
    Save(memo, data, size);
    ReadMemo<TDBFMemoFile>(memo);
    ReadMemo<TDBFClipperMemo>(memo);
    ReadMemo<TDBFIVMemo>(memo);
    ReadMemo<TDBFFoxProMemo>(memo);
    ReadMemo<TDBFHiPerSixMemo>(memo);
    return 0;
}
