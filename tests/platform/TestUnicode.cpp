#include <gtest/gtest.h>

#include "UUnicode.h"

TEST(Unicode, Utf16RoundTripKeepsEveryPlane) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
    const std::u16string units = Utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 5u);  // the emoji takes a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(units), text);
    EXPECT_EQ(Utf8Length(text), 4u);
    EXPECT_EQ(Utf8Offset(text, 2), 3u);
}

TEST(Unicode, InvalidSequencesAreReplacedOrRejected) {
    const struct { const char* bytes; bool valid; } cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Unicode, Utf16BytesInEitherOrder) {
    EXPECT_EQ(Utf16BytesToUtf8(std::string("A\0\xAC\x20", 4)), "A\xE2\x82\xAC");
    EXPECT_EQ(Utf16BytesToUtf8(std::string("\0A\x20\xAC", 4), true), "A\xE2\x82\xAC");
}
