// UMd5.cpp — MD5 after RFC 1321: 64-byte blocks, four rounds of sixteen steps.
#include "UMd5.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UByteOrder.h"

namespace {

// T[i] = floor(2^32 * |sin(i + 1)|), computed once.
const uint32_t* SineTable() {
    static const auto table = [] {
        std::array<uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[i] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return t;
    }();
    return table.data();
}

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void TMD5::Init() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    length_ = 0;
}

void TMD5::Transform(const uint8_t block[64]) {
    const uint32_t* T = SineTable();
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = GetU32LE(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = i; break;
            case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t next = b + Rotl(a + f + T[i] + x[k], kShifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void TMD5::Update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t used = size_t(length_ % 64);
    length_ += size;
    if (used) {
        const size_t take = std::min(size, 64 - used);
        std::memcpy(buffer_ + used, p, take);
        p += take;
        size -= take;
        if (used + take < 64) return;
        Transform(buffer_);
    }
    for (; size >= 64; p += 64, size -= 64) Transform(p);
    if (size) std::memcpy(buffer_, p, size);
}

TMD5Digest TMD5::Final() {
    const uint64_t bits = length_ * 8;
    static const uint8_t pad[64] = {0x80};
    const size_t used = size_t(length_ % 64);
    Update(pad, used < 56 ? 56 - used : 120 - used);
    uint8_t tail[8];
    PutU64LE(tail, bits);
    Update(tail, 8);
    TMD5Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(state_[i] >> (8 * j));
    Init();
    return digest;
}

TMD5Digest TMD5::Of(const void* data, size_t size) {
    TMD5 md5;
    md5.Update(data, size);
    return md5.Final();
}
