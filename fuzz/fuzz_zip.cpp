// Fuzz target of the zip archive reader: opens the bytes as an archive and reads (a bounded
// prefix of) every entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UException.h"
#include "UXLSZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TXLSMemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
        TXLSZipArchive zip;
        zip.LoadFromStream(s);
        zip.FindFile("[Content_Types].xml");
        for (int i = 0; i < zip.Count(); ++i) {
            try {
                auto in = zip.Items(i).NewDataStream();
                if (!in) continue;
                char buf[65536];
                size_t total = 0;
                while (total < (size_t(4) << 20)) {
                    const size_t n = in->Read(buf, sizeof buf);
                    if (n == 0) break;
                    total += n;
                }
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
