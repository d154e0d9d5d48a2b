// fuzz_index.cpp — the production index readers over arbitrary bytes: the input is opened as
// a CDX file and as an MDX file; every tag is walked whole and searched, then a few keys are
// added and removed, so that damaged trees meet the writing side too.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "UCDXFile.h"
#include "UMDXFile.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quillmoor_fuzz_index_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void Save(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void Exercise(TDBFIndexFile& f, bool cdx) {
    // A handful of tags is enough to reach every code path.
    for (int i = 0; i < f.GetIndexCount() && i < 8; ++i) {
        try {
            if (cdx) f.SetIndexKeyType(i, i % 2 ? 'N' : 'C');
            f.CheckTag(i, 16);
            f.TagServesSearch(i, 16);
            const std::string key(size_t(f.GetIndexKeyLength(i)), 'M');
            bool found = false;
            TDBFIndexPath path = f.FindFirstEntry(i, key, found);
            for (int step = 0; step < 8 && f.IncEntryNo(path, i); ++step) f.EntryAt(path, i);
            for (int step = 0; step < 8 && f.DecEntryNo(path, i); ++step) f.EntryAt(path, i);
            f.CollectRecords(i, &key, true, nullptr, false, 1000);
            for (uint32_t r = 1; r <= 20; ++r) f.Add(i, r, std::string(key.size(), char('A' + r % 26)));
            for (uint32_t r = 1; r <= 20; r += 3) f.Delete(i, r, std::string(key.size(), char('A' + r % 26)));
        } catch (const Exception&) {
        }
    }
    try {
        f.Close();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large seeds are whole tables; their first 64 KB make the same nodes.
    if (size > 65536) size = 65536;
    const std::string path = Folder() + "/fuzz.idx";
    TDBFIndexFileOptions options;
    options.Access = faReadWrite;
    Save(path, data, size);
    try {
        auto cdx = TCDXFile::Open(path, options);
        Exercise(*cdx, true);
    } catch (const Exception&) {
    }
    Save(path, data, size);
    try {
        auto mdx = TMDXFile::Open(path, options);
        Exercise(*mdx, false);
    } catch (const Exception&) {
    }
    return 0;
}
