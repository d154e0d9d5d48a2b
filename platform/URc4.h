// URc4.h — the RC4 stream cipher, used to decipher encrypted workbooks. Init loads a key;
// Crypt XORs the keystream into a buffer (enciphering and deciphering are the same step)
// and keeps its place between calls; Skip discards keystream.
#pragma once
#include <cstddef>
#include <cstdint>

class TRC4 {
public:
    // Key of 1 to 256 bytes.
    void Init(const uint8_t* key, size_t keySize);
    void Crypt(uint8_t* data, size_t size);
    void Skip(size_t count);

private:
    uint8_t s_[256] = {};
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};
