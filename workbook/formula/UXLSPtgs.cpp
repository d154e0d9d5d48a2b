// UXLSPtgs.cpp — the token-size table.
#include "UXLSPtgs.h"

#include <array>

namespace {

std::array<uint8_t, 256> BuildSizes() {
    std::array<uint8_t, 256> s{};
    for (int id = 0x03; id <= 0x0E; ++id) s[id] = 1;
    s[0x0F] = 2;
    for (int id = 0x10; id <= 0x15; ++id) s[id] = 1;
    s[0x16] = 1;
    s[0x18] = 2;
    s[0x1C] = 2;
    s[0x1D] = 2;
    s[0x1E] = 3;
    s[0x1F] = 9;
    // MS-XLS operand tokens in their three classes.
    for (int cls = 0; cls < 3; ++cls) {
        const int b = 0x20 * cls;
        s[b + 0x20] = 8;
        s[b + 0x21] = 3;
        s[b + 0x22] = 4;
        s[b + 0x23] = 5;
        s[b + 0x24] = 5;
        s[b + 0x25] = 9;
        s[b + 0x2A] = 5;
        s[b + 0x2B] = 9;
        s[b + 0x2C] = 5;
        s[b + 0x2D] = 9;
        s[b + 0x39] = 7;
        s[b + 0x3A] = 7;
        s[b + 0x3B] = 11;
        s[b + 0x3C] = 7;
        s[b + 0x3D] = 11;
    }
    s[0x80] = 7;
    s[0x81] = 3;
    s[0x82] = 4;
    s[0x83] = 3;
    s[0x84] = 7;
    s[0x86] = 13;
    s[0x87] = 7;
    s[0x88] = 13;
    s[0x89] = 5;
    s[0xA0] = 2;
    s[0xA1] = 1;
    s[0xA2] = 8;
    s[0xA3] = 9;
    s[0xA4] = 10;
    s[0xA5] = 11;
    s[0xA6] = 14;
    s[0xA7] = 15;
    s[0xA8] = 16;
    s[0xA9] = 17;
    s[0xB0] = 8;
    s[0xB1] = 9;
    s[0xB2] = 14;
    s[0xB3] = 15;
    s[0xB8] = 7;
    s[0xB9] = 7;
    s[0xBA] = 14;
    s[0xBB] = 7;
    s[0xBC] = 19;
    s[0xBD] = 18;
    s[0xBE] = 16;
    s[0xF0] = 1;
    s[0xF1] = 1;
    return s;
}

const std::array<uint8_t, 256> kSizes = BuildSizes();

}  // namespace

uint8_t XLSPtgSize(uint8_t id) { return kSizes[id]; }
