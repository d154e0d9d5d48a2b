// replay_main.cpp — runs a fuzz target over files given on the command line (a folder means
// every file in it, a missing path is skipped), so CTest replays seeds and crash inputs
// without libFuzzer. Any crash or sanitizer report fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static void RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        if (fs::is_directory(p)) {
            for (const auto& entry : fs::recursive_directory_iterator(p))
                if (entry.is_regular_file()) RunFile(entry.path()), ++count;
        } else if (fs::is_regular_file(p)) {
            RunFile(p), ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
