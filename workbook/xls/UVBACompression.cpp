#include "UVBACompression.h"

#include <algorithm>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"

namespace {

constexpr size_t kChunkSize = 4096;

// A copy token's offset takes as many high bits as the decompressed part of the chunk needs to
// be reached (at least 4); the low bits are the length - 3.
unsigned OffsetBits(size_t decompressedInChunk) {
    unsigned bits = 4;
    while ((size_t(1) << bits) < decompressedInChunk) ++bits;
    return bits;
}

void Grow(std::vector<uint8_t>& out, size_t more) {
    if (out.size() + more > kMaxVBADecompressed)
        throw EFormatError(Format("A VBA stream decompresses to more than %zu bytes", kMaxVBADecompressed));
}

// The tokens of one compressed chunk, data[at, end), appended to `out`.
void DecompressChunk(const uint8_t* data, size_t at, size_t end, std::vector<uint8_t>& out) {
    const size_t chunkStart = out.size();
    while (at < end) {
        const uint8_t flags = data[at++];
        for (int bit = 0; bit < 8 && at < end; ++bit) {
            if (!(flags & (1u << bit))) {
                Grow(out, 1);
                out.push_back(data[at++]);
                continue;
            }
            if (end - at < 2) throw EFormatError(Format("A VBA copy token is cut off at byte %zu", at));
            const unsigned token = unsigned(GetU16LE(data + at));
            at += 2;
            const unsigned bits = OffsetBits(out.size() - chunkStart);
            const size_t length = (token & (0xFFFFu >> bits)) + 3;
            const size_t offset = (token >> (16 - bits)) + 1;
            if (offset > out.size() - chunkStart)
                throw EFormatError(Format("A VBA copy token at byte %zu reaches %zu bytes back, before its chunk",
                                          at - 2, offset));
            if (out.size() - chunkStart + length > kChunkSize)
                throw EFormatError(Format("A VBA chunk decompresses to more than %zu bytes", kChunkSize));
            Grow(out, length);
            // Byte by byte: a copy may overlap what it writes, repeating a short run.
            for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - offset]);
        }
    }
}

}  // namespace

std::vector<uint8_t> DecompressVBA(const uint8_t* data, size_t size, size_t start) {
    if (start >= size) throw EFormatError(Format("A VBA stream has no compressed text at offset %zu", start));
    std::vector<uint8_t> out;
    size_t at = start + 1;  // past the signature byte
    while (at < size) {
        if (size - at < 2) throw EFormatError(Format("A VBA chunk header is cut off at byte %zu", at));
        const unsigned header = unsigned(GetU16LE(data + at));
        const size_t chunkEnd = std::min(size, at + (header & 0x0FFF) + 3);
        at += 2;
        if (header & 0x8000) {
            DecompressChunk(data, at, chunkEnd, out);
        } else {
            if (size - at < kChunkSize)
                throw EFormatError(Format("An uncompressed VBA chunk at byte %zu holds fewer than %zu bytes", at - 2,
                                          kChunkSize));
            Grow(out, kChunkSize);
            out.insert(out.end(), data + at, data + at + kChunkSize);
            at += kChunkSize;
            continue;
        }
        at = chunkEnd;
    }
    return out;
}
