// UDes.h — the single-DES block cipher (FIPS 46-3), used to obscure the passwords the program
// stores. Bits are numbered from the most significant bit of byte 0; the key's parity bits are
// ignored. One object holds the 16 round keys of one key.
#pragma once
#include <array>
#include <cstdint>

using TDesBlock = std::array<uint8_t, 8>;

class TDes {
public:
    explicit TDes(const TDesBlock& key);

    TDesBlock Encrypt(const TDesBlock& block) const;
    // Applies the round keys in reverse order.
    TDesBlock Decrypt(const TDesBlock& block) const;

private:
    uint64_t Crypt(uint64_t block, bool decrypt) const;

    std::array<uint64_t, 16> subkeys_{};  // 48-bit round keys, in the low bits
};
