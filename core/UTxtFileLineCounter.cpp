/*
 * Counts text lines by counting LF bytes, or LF code units when the encoding detector names the
 * file UTF-16, over reads of at most 64 MiB, and caches the counts per file name. The cache key is
 * the name as given and its stamp is the modification time plus the size, so a changed file is
 * recounted on the next GetLineCount.
 */
#include "UTxtFileLineCounter.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>

#include "UCharsetHelpers.h"

namespace {

// 64 MiB, an even number, which keeps UTF-16 code units whole across reads.
constexpr size_t kChunk = 67108864;

struct TClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int TTxtFileLineCounter::Count() {
    std::string encoding;
    try {
        encoding = GetFileEncodingName(fileName_);
    } catch (const std::exception&) {
        // A file whose encoding cannot be read counts as having no lines.
        return 0;
    }
    std::unique_ptr<std::FILE, TClose> file(std::fopen(fileName_.c_str(), "rb"));
    if (!file) return 0;
    // 1 is little-endian UTF-16 (LF as 0A 00), 2 is big-endian (00 0A), and 0 means single-byte
    // counting.
    const int pairs = encoding == "Unicode" ? 1 : encoding == "Unicode Big Endian" ? 2 : 0;
    struct stat st {};
    const size_t size = ::fstat(fileno(file.get()), &st) == 0 ? size_t(st.st_size) : kChunk;
    // At least 2 bytes and never more than the chunk; using the file size avoids a 64 MiB buffer
    // for small files, and a failed fstat uses the full chunk.
    std::string buffer(std::min(std::max<size_t>(size, 2), kChunk), '\0');
    long long count = 0, total = 0;
    unsigned char last = 0, beforeLast = 0;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
        if (pairs) {
            // Chunks hold an even number of bytes, so pairs never straddle two reads.
            for (size_t k = 0; k + 1 < got; k += 2)
                if (pairs == 1 ? (p[k] == 0x0A && p[k + 1] == 0) : (p[k] == 0 && p[k + 1] == 0x0A)) ++count;
        } else {
            for (size_t k = 0; k < got; ++k) count += p[k] == 0x0A;
        }
        // When this read returned one byte, beforeLast falls back to the previous read's last
        // byte.
        beforeLast = got >= 2 ? p[got - 2] : last;
        last = p[got - 1];
        total += got;
        // A short read means end of file, which saves an extra fread that would return 0.
        if (got < buffer.size()) break;
    }
    if (total == 0) return 0;
    // A last line without line break counts too.
    if (pairs) {
        const bool endsWithPair = total >= 2 && (pairs == 1 ? (beforeLast == 0x0A && last == 0) : (beforeLast == 0 && last == 0x0A));
        if (!endsWithPair) ++count;
    } else {
        // Example: "a\nb" counts 1 break and ends in "b", giving 2; "a\n" gives 1; a NUL after a
        // final LF also counts as ending the file.
        const bool endsWithBreak = last == 0x0A || (last == 0 && (total == 1 || beforeLast == 0x0A));
        if (!endsWithBreak) ++count;
    }
    return int(count);
}

int GetFileLineCount(const std::string& fileName) {
    return TTxtFileLineCounter::CountLines(fileName);
}

namespace {

struct TCacheEntry {
    int count;
    std::string stamp;
};

std::map<std::string, TCacheEntry>& Cache() {
    static std::map<std::string, TCacheEntry> cache;
    return cache;
}

// Modification time to the nanosecond and size: a file rewritten within a second still
// changes its stamp.
std::string FileStamp(const std::string& fileName) {
    struct stat st {};
    // A file that cannot be stat'ed gets the stamp "missing", so its count (0 when it cannot be
    // read) stays cached until the file appears.
    if (::stat(fileName.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" +
           std::to_string(st.st_size);
}

}  // namespace

int TFileLineCountCache::GetLineCount(const std::string& fileName) {
    const std::string stamp = FileStamp(fileName);
    auto found = Cache().find(fileName);
    if (found != Cache().end() && found->second.stamp == stamp) return found->second.count;
    const int count = GetFileLineCount(fileName);
    // Stores or replaces the entry; entries are only removed by Clear.
    Cache()[fileName] = {count, stamp};
    return count;
}

void TFileLineCountCache::Clear() {
    Cache().clear();
}
