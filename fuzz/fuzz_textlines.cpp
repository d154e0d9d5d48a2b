// Text-file sources: the line counter and the block text reader over arbitrary bytes, with
// blocks small enough that lines cross many block boundaries.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "UBlockTextReader.h"
#include "UException.h"
#include "UTextFile.h"
#include "UTxtFileLineCounter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        char pattern[] = "/tmp/quillmoor-fuzz-textlines-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        return std::string(pattern);
    }();
    try {
        WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size));
        TTxtFileLineCounter::CountLines(file);
        for (const char* encoding : {"Auto Detect", "UTF-8", "Unicode", "Unicode Big Endian", "Ansi"}) {
            TBlockTextReader reader;
            reader.SetBlockSize(7);
            reader.Open(file);
            reader.SetEncodingName(encoding);
            reader.SetPosition(0);
            // A file cannot hold more lines than bytes (plus one); more means the reader is stuck.
            size_t lines = 0;
            while (reader.HasNext()) {
                reader.ReadLine();
                if (++lines > size + 1) std::abort();
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
