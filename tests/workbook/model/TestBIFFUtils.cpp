// Conversions of the .xls format.
#include <gtest/gtest.h>

#include <cstring>

#include "UBIFFUtils.h"
#include "UException.h"

namespace {
uint32_t RKOfDouble(double d, bool div100) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return uint32_t(bits >> 32) | (div100 ? 1u : 0u);
}
}  // namespace

TEST(BIFFUtils, RKNumbers) {
    const struct { uint32_t rk; double value; } cases[] = {
        {0x00000002u + (5u << 2), 5},
        {0x00000003u + (5u << 2), 0.05},
        {0xFFFFFFFEu, -1},
        {0x7FFFFFFEu, 536870911},
        {0x80000002u, -536870912},
        {RKOfDouble(1.5, false), 1.5},
        {RKOfDouble(1.5, true), 0.015},
        {RKOfDouble(-1234.5, false), -1234.5},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rk);
        EXPECT_EQ(DecodeRK(c.rk), c.value);
    }
}

TEST(BIFFUtils, ErrorCodes) {
    const struct { uint8_t code; TXc12CellError error; const char* text; } cases[] = {
        {0x00, errNull, "#NULL!"}, {0x07, errDiv0, "#DIV/0!"}, {0x0F, errValue, "#VALUE!"},
        {0x17, errRef, "#REF!"},   {0x1D, errName, "#NAME?"},  {0x24, errNum, "#NUM!"},
        {0x2A, errNA, "#N/A"},     {0x2B, errGettingData, "#GETTING_DATA"},
        {0x99, errUnknown, "#???"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BIFFErrorToCellError(c.code), c.error);
        EXPECT_EQ(BIFFErrorToText(c.code), c.text);
    }
}

TEST(BIFFUtils, StringLayouts) {
    EXPECT_EQ(ByteCharsToStr(std::string("caf\xE9", 4), 4), "caf\xC3\xA9");
    EXPECT_EQ(BIFF8CharsToStr(std::string("\0ab", 3), 2), "ab");
    EXPECT_EQ(BIFF8CharsToStr(std::string("\1a\0\x3A\x04", 5), 2), "a\xD0\xBA");  // a, Cyrillic ka
    EXPECT_EQ(BIFF8CharsToStr(std::string("\2ab", 3), 2), "ab");  // any other option: 8-bit
    EXPECT_EQ(BIFF8CharsToStr("", 0), "");
    EXPECT_THROW(BIFF8CharsToStr(std::string("\1a\0", 3), 2), EFormatError);
    EXPECT_THROW(ByteCharsToStr("ab", 3), EFormatError);

    std::string buf;
    StrToUnicodeBIFFBuf("a\xD0\xBA", buf);
    EXPECT_EQ(buf, std::string("\1a\0\x3A\x04", 5));

    EXPECT_EQ(BIFFStrToFlaggedAnsi(std::string("\5a\0b\0", 5), 2), std::string("\1a\0b\0", 5));
    EXPECT_EQ(FlaggedAnsiToStr(std::string("\1a\0b\0", 5)), "ab");
    EXPECT_EQ(FlaggedAnsiToStr(std::string("\0caf\xE9", 5)), "caf\xC3\xA9");  // code page 1252 in tests
    EXPECT_EQ(FlaggedAnsiToStr(""), "");
    EXPECT_EQ(ShortBIFFStrToStr(std::string("\0Sheet1", 7), 6), "Sheet1");
    EXPECT_EQ(ShortBIFFStrToStr(std::string("\1S\0h\0", 5), 2), "Sh");
    EXPECT_EQ(ShortBIFFStrToStr("", 0), "");
    // Long UTF-16 names keep every character.
    std::string wide(1, '\1');
    for (int i = 0; i < 200; ++i) wide += std::string("x\0", 2);
    EXPECT_EQ(ShortBIFFStrToStr(wide, 200), std::string(200, 'x'));

    EXPECT_EQ(UTF16BufToStr(std::string("a\0b\0\0\0\0\0", 8), 8), "ab");
    EXPECT_EQ(UTF16BufToStr(std::string("a\0b\0c\0", 6), 6), "ab");  // the last unit is the terminator
    EXPECT_EQ(UTF16BufToStr("", 0), "");
}

TEST(BIFFUtils, ClippingAndClamping) {
    const struct { int c1, r1, c2, r2; bool ok; int e1, f1, e2, f2; } cases[] = {
        {-5, -5, 300, 70000, true, 0, 0, 255, 65535},
        {256, 0, 300, 10, false, 256, 0, 300, 10},
        {0, 65536, 3, 70000, false, 0, 65536, 3, 70000},
        {0, 0, -1, 5, false, 0, 0, -1, 5},
        {1, 2, 3, 4, true, 1, 2, 3, 4},
    };
    for (const auto& c : cases) {
        int c1 = c.c1, r1 = c.r1, c2 = c.c2, r2 = c.r2;
        EXPECT_EQ(ClipBIFF8Area(c1, r1, c2, r2), c.ok);
        EXPECT_EQ(c1, c.e1);
        EXPECT_EQ(r1, c.f1);
        EXPECT_EQ(c2, c.e2);
        EXPECT_EQ(r2, c.f2);
    }
    EXPECT_EQ(ClampColorIndex(10), 10);
    EXPECT_EQ(ClampColorIndex(64), 64);
    EXPECT_EQ(ClampColorIndex(65), 64);
    EXPECT_EQ(ClampColorIndex(0x7FFF), 64);
    EXPECT_EQ(UnicodeUpperCase("stra\xC3\x9F" "e \xD0\xB0\xC3\xA9"), "STRA\xC3\x9F" "E \xD0\x90\xC3\x89");
}
