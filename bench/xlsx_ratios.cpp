// xlsx_ratios — prints, for each zip package given, its entry with the highest inflation ratio
// (uncompressed ÷ compressed size) and how far that stays below the reader's limit. Used by
// bench/xlsx_ratios.sh. Usage: xlsx_ratios FILE...
#include <cstdio>

#include "UException.h"
#include "UXLSZipArchive.h"

int main(int argc, char** argv) {
    double worst = 0;
    for (int i = 1; i < argc; ++i) {
        TXLSZipArchive zip;
        try {
            zip.LoadFromFile(argv[i]);
        } catch (const Exception& e) {
            std::printf("%-60s not a zip package: %s\n", argv[i], e.what());
            continue;
        }
        double best = 0;
        std::string name;
        for (int k = 0; k < zip.Count(); ++k) {
            const TCentralDirectoryFile& c = zip.Items(k).Central();
            if (c.CompressedSize == 0) continue;
            const double ratio = double(c.UncompressedSize) / c.CompressedSize;
            if (ratio > best) best = ratio, name = zip.Items(k).GetFileName();
        }
        if (zip.Count() == 0) continue;
        if (best > worst) worst = best;
        std::printf("%-60s %7.2f  %s\n", argv[i], best, name.c_str());
    }
    const double limit = double(TXLSZipInflater::kMaxInflationRatio);
    std::printf("highest ratio %.2f; limit %.0f; margin %.1f times\n", worst, limit, worst > 0 ? limit / worst : 0.0);
    return 0;
}
