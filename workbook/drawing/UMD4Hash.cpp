#include "UMD4Hash.h"
#include "UByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Rotl(uint32_t x, int s) { return x << s | x >> (32 - s); }

}  // namespace

void TMD4Hash::Init() {
    state_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    bytes_ = 0;
}

void TMD4Hash::Update(const uint8_t* data, size_t size) {
    size_t fill = size_t(bytes_ % 64);
    bytes_ += size;
    while (size > 0) {
        const size_t n = std::min(size, 64 - fill);
        std::memcpy(buffer_.data() + fill, data, n);
        fill += n;
        data += n;
        size -= n;
        if (fill == 64) {
            Transform(buffer_.data());
            fill = 0;
        }
    }
}

TMD4Hash::TDigest TMD4Hash::Final() {
    const uint64_t bits = bytes_ * 8;
    static const uint8_t pad[64] = {0x80};
    const size_t fill = size_t(bytes_ % 64);
    Update(pad, fill < 56 ? 56 - fill : 120 - fill);
    uint8_t length[8];
    PutU64LE(length, bits);
    Update(length, 8);
    TDigest out;
    for (int i = 0; i < 16; ++i) out[size_t(i)] = uint8_t(state_[size_t(i / 4)] >> (8 * (i % 4)));
    Init();
    return out;
}

TMD4Hash::TDigest TMD4Hash::Of(const uint8_t* data, size_t size) {
    TMD4Hash h;
    h.Update(data, size);
    return h.Final();
}

// Three rounds of sixteen steps over the block's sixteen little-endian words.
void TMD4Hash::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = GetU32LE(block + 4 * i);
    uint32_t r[4] = {state_[0], state_[1], state_[2], state_[3]};
    static const int shifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    static const int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 16; ++i) {
            // The register written turns a, d, c, b; the others follow in that order.
            uint32_t& a = r[(16 - i) % 4];
            const uint32_t b = r[(17 - i) % 4], c = r[(18 - i) % 4], d = r[(19 - i) % 4];
            uint32_t f;
            int k;
            if (round == 0) {
                f = (b & c) | (~b & d);
                k = i;
            } else if (round == 1) {
                f = ((b & c) | (b & d) | (c & d)) + 0x5A827999;
                k = order2[i];
            } else {
                f = (b ^ c ^ d) + 0x6ED9EBA1;
                k = order3[i];
            }
            a = Rotl(a + f + x[k], shifts[round][i % 4]);
        }
    }
    for (int i = 0; i < 4; ++i) state_[size_t(i)] += r[i];
}
