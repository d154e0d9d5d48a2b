// URc4.cpp — RC4 key scheduling and keystream generation.
#include "URc4.h"

#include <utility>

void TRC4::Init(const uint8_t* key, size_t keySize) {
    for (int k = 0; k < 256; ++k) s_[k] = uint8_t(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        j = uint8_t(j + s_[k] + (keySize ? key[k % keySize] : 0));
        std::swap(s_[k], s_[j]);
    }
    i_ = j_ = 0;
}

void TRC4::Crypt(uint8_t* data, size_t size) {
    uint8_t i = i_, j = j_;
    for (size_t n = 0; n < size; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s_[i]);
        std::swap(s_[i], s_[j]);
        data[n] ^= s_[uint8_t(s_[i] + s_[j])];
    }
    i_ = i;
    j_ = j;
}

void TRC4::Skip(size_t count) {
    uint8_t i = i_, j = j_;
    for (size_t n = 0; n < count; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s_[i]);
        std::swap(s_[i], s_[j]);
    }
    i_ = i;
    j_ = j;
}
