// Tests of the MD5 digest against the test suite of RFC 1321.
#include <gtest/gtest.h>

#include <string>

#include "UMd5.h"

namespace {

std::string Hex(const TMD5Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) s += digits[b >> 4], s += digits[b & 15];
    return s;
}

}  // namespace

TEST(Md5, MatchesTheReferenceSuite) {
    const struct { const char* text; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(Hex(TMD5::Of(text.data(), text.size())), c.digest);
    }
}

TEST(Md5, PiecesGiveTheSameDigestAsOneBuffer) {
    // Pieces that end inside, at and across the 64-byte block and the 56-byte padding limit.
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('A' + i % 26);
    const TMD5Digest whole = TMD5::Of(text.data(), text.size());
    for (size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 129u}) {
        SCOPED_TRACE(piece);
        TMD5 md5;
        for (size_t at = 0; at < text.size(); at += piece)
            md5.Update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(md5.Final(), whole);
    }
    // Final leaves the object ready for a new digest.
    TMD5 md5;
    md5.Update("x", 1);
    md5.Final();
    md5.Update("abc", 3);
    EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}
