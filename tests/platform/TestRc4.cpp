// Tests of the RC4 cipher against published keystream vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "URc4.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

TEST(Rc4, EnciphersTheClassicVectors) {
    const struct { const char* key; const char* plain; const char* cipher; } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = Bytes(c.key);
        auto data = Bytes(c.plain);
        TRC4 rc4;
        rc4.Init(key.data(), key.size());
        rc4.Crypt(data.data(), data.size());
        EXPECT_EQ(data, FromHex(c.cipher));
        // The same keystream deciphers.
        rc4.Init(key.data(), key.size());
        rc4.Crypt(data.data(), data.size());
        EXPECT_EQ(data, Bytes(c.plain));
    }
}

TEST(Rc4, KeystreamAtOffsetsWithSkip) {
    // Keystream bytes at offsets 0, 16, 240 and 4096 for a 40-bit and a 128-bit key.
    const struct { const char* key; size_t offset; const char* stream; } cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " @" + std::to_string(c.offset));
        const auto key = FromHex(c.key);
        TRC4 rc4;
        rc4.Init(key.data(), key.size());
        rc4.Skip(c.offset);
        std::vector<uint8_t> zeros(16);
        rc4.Crypt(zeros.data(), zeros.size());
        EXPECT_EQ(zeros, FromHex(c.stream));
    }
}
