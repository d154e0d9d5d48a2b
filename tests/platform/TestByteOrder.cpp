// Tests of the byte-order codec against bytes worked out by hand from the values.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "UByteOrder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian reads in a constant expression.
constexpr uint8_t kFour[] = {0x78, 0x56, 0x34, 0x12};
static_assert(GetU32LE(kFour) == 0x12345678u);
static_assert(GetU16LE(kFour + 1) == 0x3456u);
static_assert(GetU32BE(kFour) == 0x78563412u);

// The bytes `put` writes at an odd offset of a buffer, and that `get` reads the value back from there.
template <class T, class Put, class Get>
Bytes RoundTrip(T value, size_t size, Put put, Get get) {
    alignas(8) uint8_t buffer[16] = {};
    uint8_t* at = buffer + 1;  // never aligned for a 2-, 4- or 8-byte value
    put(at, value);
    EXPECT_EQ(get(static_cast<const uint8_t*>(at)), value);
    EXPECT_EQ(buffer[0], 0) << "wrote before its place";
    EXPECT_EQ(buffer[1 + size], 0) << "wrote past its place";
    return Bytes(at, at + size);
}

}  // namespace

TEST(ByteOrder, WritesAndReadsLittleEndianIntegersAtOddAddresses) {
    auto u16 = [](uint8_t* p, uint16_t v) { PutU16LE(p, v); };
    auto i16 = [](uint8_t* p, int16_t v) { PutI16LE(p, v); };
    auto u32 = [](uint8_t* p, uint32_t v) { PutU32LE(p, v); };
    auto i32 = [](uint8_t* p, int32_t v) { PutI32LE(p, v); };
    auto u64 = [](uint8_t* p, uint64_t v) { PutU64LE(p, v); };
    auto getU16 = [](const uint8_t* p) { return GetU16LE(p); };
    auto getI16 = [](const uint8_t* p) { return GetI16LE(p); };
    auto getU32 = [](const uint8_t* p) { return GetU32LE(p); };
    auto getI32 = [](const uint8_t* p) { return GetI32LE(p); };
    auto getU64 = [](const uint8_t* p) { return GetU64LE(p); };
    auto getI64 = [](const uint8_t* p) { return GetI64LE(p); };

    EXPECT_EQ(RoundTrip<uint16_t>(0x1234, 2, u16, getU16), (Bytes{0x34, 0x12}));
    EXPECT_EQ(RoundTrip<uint16_t>(0xFFFE, 2, u16, getU16), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(RoundTrip<int16_t>(-2, 2, i16, getI16), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(RoundTrip<int16_t>(-32768, 2, i16, getI16), (Bytes{0x00, 0x80}));
    EXPECT_EQ(RoundTrip<uint32_t>(0x12345678, 4, u32, getU32), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(RoundTrip<uint32_t>(0x80000001, 4, u32, getU32), (Bytes{0x01, 0x00, 0x00, 0x80}));
    // -1000 is 0xFFFFFC18.
    EXPECT_EQ(RoundTrip<int32_t>(-1000, 4, i32, getI32), (Bytes{0x18, 0xFC, 0xFF, 0xFF}));
    EXPECT_EQ(RoundTrip<uint64_t>(0x0102030405060708ull, 8, u64, getU64),
              (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    // -2 as eight bytes: FE then seven FF.
    const uint8_t minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(getI64(minusTwo), -2);
}

TEST(ByteOrder, WritesAndReadsLittleEndianDoubles) {
    const struct { double value; Bytes bytes; const char* why; } cases[] = {
        // 1.0: sign 0, exponent 0x3FF, fraction 0 -> 3FF0 0000 0000 0000.
        {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, "one"},
        // -2.5 = -1.25 * 2^1: sign 1, exponent 0x400, fraction .25 -> C004 0000 0000 0000.
        {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}, "negative with a fraction"},
        // 0.1 is 3FB9 9999 9999 999A.
        {0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, "every byte used"},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0}, "zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RoundTrip<double>(c.value, 8, [](uint8_t* p, double v) { PutF64LE(p, v); },
                                    [](const uint8_t* p) { return GetF64LE(p); }),
                  c.bytes);
    }
}

TEST(ByteOrder, WritesAndReadsBigEndianIntegersAndDoubles) {
    EXPECT_EQ(RoundTrip<uint16_t>(0xBEEF, 2, [](uint8_t* p, uint16_t v) { PutU16BE(p, v); },
                                  [](const uint8_t* p) { return GetU16BE(p); }),
              (Bytes{0xBE, 0xEF}));
    EXPECT_EQ(RoundTrip<uint32_t>(0x12345678, 4, [](uint8_t* p, uint32_t v) { PutU32BE(p, v); },
                                  [](const uint8_t* p) { return GetU32BE(p); }),
              (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(RoundTrip<uint64_t>(0x0102030405060708ull, 8, [](uint8_t* p, uint64_t v) { PutU64BE(p, v); },
                                  [](const uint8_t* p) { return GetU64BE(p); }),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    const uint8_t minusTwoAndHalf[] = {0xC0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(GetF64BE(minusTwoAndHalf), -2.5);
}

TEST(ByteOrder, ReadsAndWritesThroughCharPointers) {
    // A plain char may be signed: bytes above 0x7F must not spread their sign into the value.
    const std::string text("\xFF\xFE\x80\x81", 4);
    EXPECT_EQ(GetU16LE(text.data()), 0xFEFFu);
    EXPECT_EQ(GetU32LE(text.data()), 0x8180FEFFu);
    EXPECT_EQ(GetI16LE(text.data() + 2), int16_t(0x8180));
    char out[4] = {};
    PutU32LE(out, 0x8180FEFFu);
    EXPECT_EQ(std::string(out, 4), text);
}

TEST(ByteOrder, AppendsToGrowingBuffers) {
    std::string s = "x";
    AppendU16LE(s, 0x0102);
    AppendU32LE(s, 0xA0B0C0D0u);
    EXPECT_EQ(s, std::string("x\x02\x01\xD0\xC0\xB0\xA0", 7));

    std::vector<uint8_t> v;
    AppendF64LE(v, -2.5);
    AppendU16LE(v, 0xFFFE);
    EXPECT_EQ(v, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, 0xFE, 0xFF}));
}
