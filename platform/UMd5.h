// UMd5.h — the MD5 message digest (RFC 1321), used to derive the keys of encrypted
// workbooks. Feed bytes with Update in any number of pieces, then take the digest with Final.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

using TMD5Digest = std::array<uint8_t, 16>;

class TMD5 {
public:
    TMD5() { Init(); }

    // Starts a new digest.
    void Init();
    void Update(const void* data, size_t size);
    // Pads, returns the 16-byte digest and leaves the object ready for a new digest.
    TMD5Digest Final();

    // Digest of one buffer.
    static TMD5Digest Of(const void* data, size_t size);

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t length_;  // bytes fed so far
    uint8_t buffer_[64];
};
