#include <gtest/gtest.h>

#include <cstring>

#include "UDBFBinary.h"
#include "UException.h"

namespace {
std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}
}  // namespace

TEST(DBFBinary, SortableDoubles) {
    const struct { double value; const char* hex; } cases[] = {
        {0.0, "80 00 00 00 00 00 00 00"},
        {-0.0, "80 00 00 00 00 00 00 00"},
        {-1.0, "40 0F FF FF FF FF FF FF"},
        {1.0, "BF F0 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto s = DoubleToSortable(c.value);
        EXPECT_EQ(Hex(s.data(), 8), c.hex);
        EXPECT_EQ(SortableToDouble(s.data()), c.value);
    }
    const uint8_t zeros[8] = {};
    EXPECT_EQ(SortableToDouble(zeros), 0.0);
    // Byte order is numeric order.
    const double ordered[] = {-1e300, -2.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 1e300};
    for (size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(std::memcmp(DoubleToSortable(ordered[i - 1]).data(), DoubleToSortable(ordered[i]).data(), 8), 0);
}

TEST(DBFBinary, SortableIntegers) {
    EXPECT_EQ(Hex(Int32ToSortable(1).data(), 4), "80 00 00 01");
    EXPECT_EQ(Hex(Int32ToSortable(-1).data(), 4), "7F FF FF FF");
    EXPECT_EQ(Hex(Int32ToSortable(0).data(), 4), "00 00 00 00");
    EXPECT_EQ(Hex(Int32ToSortableKey(0).data(), 4), "80 00 00 00");
    EXPECT_THROW(Int32ToSortable(INT32_MIN), EConvertError);
    for (int32_t v : {1, -1, 0, 123456, -987654, INT32_MAX}) EXPECT_EQ(SortableToInt32(Int32ToSortable(v).data()), v);
    EXPECT_EQ(Hex(Int64ToSortable(1).data(), 8), "80 00 00 00 00 00 00 01");
    EXPECT_EQ(SwapWord(0x1234), 0x3412);
    EXPECT_EQ(SwapLong(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapInt64(0x0102030405060708ull), 0x0807060504030201ull);
}

TEST(DBFBinary, TimestampsAndJulianDays) {
    const uint8_t zeros[8] = {};
    EXPECT_EQ(TimestampToDateTime(zeros), 0.0);  // 1899-12-30, not 0001-01-01
    EXPECT_EQ(Hex(DateTimeToTimestamp(0).data(), 8), "00 00 00 00 00 00 00 00");
    const TDateTime t = EncodeDateTime(2021, 3, 5, 12, 0, 0, 0);
    EXPECT_NEAR(TimestampToDateTime(DateTimeToTimestamp(t).data()), t, 1e-9);
    EXPECT_EQ(MSecsToDateTime(0), 0.0);
    EXPECT_EQ(DateTimeToMSecs(0), int64_t(kDateDelta) * kMSecsPerDay);
    // 2021-03-05 is Julian day number 2459279.
    EXPECT_EQ(int64_t(DateTimeToJulianDate(EncodeDate(2021, 3, 5)) + 0.5), 2459279);
    EXPECT_NEAR(JulianDateToDateTime(DateTimeToJulianDate(t)), t, 1e-9);
}

TEST(DBFBinary, NameAreas) {
    const uint8_t eleven[11] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'};
    EXPECT_EQ(DescriptorFieldName(eleven), "ABCDEFGHIJK");
    const uint8_t shortName[11] = {'I', 'D', 0, 'X'};
    EXPECT_EQ(DescriptorFieldName(shortName), "ID");
    uint8_t tag[40] = {0, 0, 0, 0, 'T', 'A', 'G', 0};
    EXPECT_EQ(TagName11(tag), "TAG");
    EXPECT_EQ(TagName33(tag), "TAG");
    const TBcd bcd = IntToBcd(-120);
    EXPECT_TRUE(bcd.Negative);
    EXPECT_EQ(bcd.IntDigits, "120");
    EXPECT_TRUE(bcd.FracDigits.empty());
}

TEST(DBFBinary, VirtualValueLengthAndBytes) {
    const TVirtualValue wide = TVirtualValue::MakeText("Привет", vvWideText);
    EXPECT_EQ(VirtualValueLength(wide), 6u);  // characters, not bytes
    EXPECT_THROW(VirtualValueBytes(wide), EConvertError);
    EXPECT_EQ(VirtualValueBytes(TVirtualValue::MakeText("abc")), "abc");
    EXPECT_EQ(VirtualValueBytes(TVirtualValue::MakeBytes(std::string("\0\1", 2))), std::string("\0\1", 2));
    auto blob = std::make_shared<TBlob>(std::string("xyz"));
    EXPECT_EQ(VirtualValueLength(TVirtualValue::MakeBlob(blob)), 3u);
    EXPECT_EQ(VirtualValueBytes(TVirtualValue::MakeBlob(blob)), "xyz");
    EXPECT_THROW(VirtualValueLength(TVirtualValue::MakeInteger(1)), EConvertError);
    TVirtualValue odd;
    odd.ValueType = vvBlob;
    odd.Value = TFieldVariant::Integer(5);
    EXPECT_THROW(VirtualValueBytes(odd), EConvertError);
}
