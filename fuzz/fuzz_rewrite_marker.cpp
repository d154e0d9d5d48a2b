// Fuzz target: the marker a table rewrite leaves beside the table, read when the table is next
// opened. Each input is a marker in a scratch folder holding a table and a few new files;
// whatever the marker says, recovery only acts on plain names inside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "UDBFRewrite.h"
#include "UException.h"

namespace {

void Write(const std::string& path, const char* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(data, std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char pattern[] = "/tmp/quillmoor_fuzz_marker_XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    const std::string folder = pattern;
    const std::string table = folder + "/t.dbf";
    Write(table, "old", 3);
    Write(TDBFRewrite::NewPath(table), "new", 3);
    Write(TDBFRewrite::NewPath(folder + "/t.fpt"), "memo", 4);
    Write(TDBFRewrite::MarkerPath(table), reinterpret_cast<const char*>(data), size);
    try {
        TDBFRewrite::Recover(table);
    } catch (const Exception&) {
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
