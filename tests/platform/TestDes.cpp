// Tests of the DES block cipher against published known-answer vectors and, when the openssl
// command with its legacy provider is at hand, against its ECB encryption.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "UDes.h"

namespace {

TDesBlock FromHex(const std::string& hex) {
    TDesBlock b{};
    for (size_t i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return b;
}

std::string ToHex(const TDesBlock& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) s += digits[v >> 4], s += digits[v & 15];
    return s;
}

}  // namespace

TEST(Des, MatchesPublishedVectors) {
    const struct { const char* key; const char* plain; const char* cipher; } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        // Variable-plaintext and variable-key entries of the NBS validation tables.
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
    };
    for (const auto& c : cases) {
        TDes des(FromHex(c.key));
        EXPECT_EQ(ToHex(des.Encrypt(FromHex(c.plain))), c.cipher) << c.key << " " << c.plain;
        EXPECT_EQ(ToHex(des.Decrypt(FromHex(c.cipher))), c.plain) << c.key << " " << c.cipher;
    }
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
    TDes a(FromHex("133457799BBCDFF1")), b(FromHex("123456789ABCDEF0"));
    TDesBlock plain = FromHex("0123456789ABCDEF");
    EXPECT_EQ(a.Encrypt(plain), b.Encrypt(plain));
}

TEST(Des, AgreesWithOpensslEcb) {
    const std::string key = "3FB1E4C2A5D60718", plain = "Quillmrx";
    std::string cmd = "printf '" + plain + "' | openssl enc -des-ecb -provider legacy -provider default "
                      "-nopad -K " + key + " 2>/dev/null | od -An -tx1 | tr -d ' \\n'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) GTEST_SKIP() << "openssl not available";
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    std::string expected(buf, n);
    if (expected.size() != 16) GTEST_SKIP() << "openssl's legacy provider not available";
    TDesBlock block{};
    for (size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(plain[i]);
    std::string got = ToHex(TDes(FromHex(key)).Encrypt(block));
    for (char& ch : got) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(got, expected);
}
