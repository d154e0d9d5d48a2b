// replay_main.cpp — runs a fuzz target over files given on the command line (a folder means
// every file in it), so CTest replays seeds and crash inputs without libFuzzer. Any crash or
// sanitizer report fails the test, and so does a path that is missing or a folder without
// files: a replay that silently ran nothing would pass while checking nothing.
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
    // libFuzzer hands even an empty input over as a valid pointer; so does the replay.
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        size_t here = 0;
        if (fs::is_directory(p)) {
            for (const auto& entry : fs::recursive_directory_iterator(p))
                if (entry.is_regular_file()) RunFile(entry.path()), ++here;
        } else if (fs::is_regular_file(p)) {
            RunFile(p), ++here;
        }
        if (here == 0) {
            std::fprintf(stderr, "no input to replay at %s\n", p.c_str());
            return 1;
        }
        count += here;
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
