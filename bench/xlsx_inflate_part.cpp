// xlsx_inflate_part — inflates one part of an .xlsx package through the zip reader alone (no
// XML), reading it in chunks as the workbook reader does, and prints the best of RUNS runs:
// the part's size, the time and the rate. Usage: xlsx_inflate_part BOOK [PART] [RUNS] [CHUNK]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "UException.h"
#include "UXLSZipArchive.h"

namespace {

// Inflates the whole entry (its size and CRC-32 are checked at its end); returns its size.
uint64_t InflateOnce(TXLSZipFile& entry, char* chunk, size_t chunkSize) {
    const auto in = entry.NewDataStream();
    uint64_t total = 0;
    while (const size_t got = in->Read(chunk, chunkSize)) total += got;
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsx_inflate_part BOOK [PART] [RUNS] [CHUNK]\n");
        return 2;
    }
    const std::string part = argc > 2 ? argv[2] : "xl/worksheets/sheet1.xml";
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const size_t chunkSize = argc > 4 ? size_t(std::atol(argv[4])) : size_t(1) << 20;
    try {
        TXLSZipArchive zip;
        zip.LoadFromFile(argv[1]);
        const int i = zip.FindFile(part);
        if (i < 0) throw Exception("no part " + part);
        const auto chunk = std::make_unique<char[]>(chunkSize);
        double best = 1e30;
        uint64_t bytes = 0;
        for (int run = 0; run < runs; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            bytes = InflateOnce(zip.Items(i), chunk.get(), chunkSize);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%llu bytes, best of %d: %.3f s, %.0f MB/s\n", (unsigned long long)bytes, runs, best,
                    double(bytes) / best / 1e6);
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsx_inflate_part: %s\n", e.what());
        return 1;
    }
    return 0;
}
