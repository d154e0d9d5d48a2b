// UXLSCipher.cpp — key schedule, keystream positioning and the FILEPASS handler.
#include "UXLSCipher.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSStream.h"

namespace {

constexpr size_t kBlockSize = 1024;
constexpr size_t kRC4FilePassSize = 54;  // type, version, salt, verifier, verifier hash
constexpr size_t kMaxPasswordUnits = 31;

[[noreturn]] void Raise(const TXLSPasswordRequest& request, int code, const std::string& detail) {
    if (request.onError) request.onError(code, detail);
    std::string message = Format("E%d: %s", code, XLSEncryptionErrorText(code));
    if (!detail.empty()) message += " (" + detail + ")";
    throw Exception(message);
}

// What the FILEPASS data of an encryption the reader does not know says of it.
std::string UnknownEncryptionText(const uint8_t* data, size_t size) {
    if (size < 2) return "the FILEPASS record is too short";
    const unsigned type = GetU16LE(data);
    if (type == 1 && size >= 6)
        return Format("RC4 encryption of version %u.%u is not supported", unsigned(GetU16LE(data + 2)),
                      unsigned(GetU16LE(data + 4)));
    return Format("encryption type %u is not supported", type);
}

}  // namespace

const char* XLSEncryptionErrorText(int code) {
    switch (code) {
        case XLSERR_UNKNOWN_ENCRYPTION: return "Unknown type of encryption";
        case XLSERR_PASSWORD_MISSING:
            return "File is encrypted, password missing. If you think the file is unencrypted, try \"TamarindLantern\"";
        case XLSERR_PASSWORD_WRONG: return "File is encrypted, password is wrong.";
        default: return "";
    }
}

TXLSEncryption ClassifyFilePass(const uint8_t* data, size_t size, bool biff8) {
    if (!biff8) return xeXOR;
    if (size < 2) return xeUnknown;
    const uint16_t type = GetU16LE(data);
    if (type == 0) return xeXOR;
    if (type != 1 || size < 6) return xeUnknown;
    const uint16_t major = GetU16LE(data + 2), minor = GetU16LE(data + 4);
    if (major == 1 && minor == 1) return size >= kRC4FilePassSize ? xeRC4 : xeUnknown;
    if (major >= 2 && major <= 4 && minor == 2) return xeRC4CryptoAPI;
    return xeUnknown;
}

void TXLSCipher::DeriveKey(std::string_view password, const uint8_t salt[16]) {
    std::u16string units = Utf8ToUtf16(password);
    if (units.size() > kMaxPasswordUnits) units.resize(kMaxPasswordUnits);
    std::vector<uint8_t> bytes;
    for (char16_t u : units) AppendU16LE(bytes, u);
    const TMD5Digest h0 = TMD5::Of(bytes.data(), bytes.size());
    // Sixteen repetitions of the first 5 bytes of H0 and the salt: 336 bytes.
    TMD5 md5;
    for (int i = 0; i < 16; ++i) {
        md5.Update(h0.data(), 5);
        md5.Update(salt, 16);
    }
    h1_ = md5.Final();
    block_ = -1;
    keyPos_ = 0;
}

bool TXLSCipher::VerifyPassword(const uint8_t* filePass, size_t size, std::string_view password) {
    if (size < kRC4FilePassSize) return false;
    TXLSCipher trial;
    trial.DeriveKey(password, filePass + 6);
    uint8_t verifier[32];  // verifier, then its hash, on one keystream of block 0
    std::memcpy(verifier, filePass + 22, 32);
    trial.Crypt(verifier, 32, 0);
    const TMD5Digest hash = TMD5::Of(verifier, 16);
    if (std::memcmp(hash.data(), verifier + 16, 16) != 0) return false;
    *this = trial;
    return true;
}

void TXLSCipher::MakeBlockKey(uint32_t block) {
    uint8_t seed[9];
    std::memcpy(seed, h1_.data(), 5);
    PutU32LE(seed + 5, block);
    const TMD5Digest key = TMD5::Of(seed, sizeof seed);
    rc4_.Init(key.data(), key.size());
    block_ = block;
    keyPos_ = int64_t(block) * kBlockSize;
}

void TXLSCipher::SkipTo(int64_t position) {
    if (position < 0) position = 0;
    const int64_t block = position / int64_t(kBlockSize);
    // Within the loaded block and ahead of the keystream: discard; otherwise start the block anew.
    if (block != block_ || position < keyPos_) MakeBlockKey(uint32_t(block));
    rc4_.Skip(size_t(position - keyPos_));
    keyPos_ = position;
}

void TXLSCipher::Crypt(uint8_t* data, size_t count, int64_t start) {
    while (count > 0) {
        SkipTo(start);
        const size_t n = std::min(count, kBlockSize - size_t(start % int64_t(kBlockSize)));
        rc4_.Crypt(data, n);
        data += n;
        count -= n;
        start += int64_t(n);
        keyPos_ = start;
    }
}

std::string HandleFilePass(TXLSStream& stream, const uint8_t* data, size_t size, const TXLSPasswordRequest& request) {
    switch (ClassifyFilePass(data, size, stream.Version() >= xvExcel97)) {
        case xeRC4: break;
        case xeRC4CryptoAPI: Raise(request, XLSERR_UNKNOWN_ENCRYPTION, "RC4 CryptoAPI encryption is not supported");
        case xeXOR: Raise(request, XLSERR_UNKNOWN_ENCRYPTION, "XOR obfuscation is not supported");
        case xeUnknown: Raise(request, XLSERR_UNKNOWN_ENCRYPTION, UnknownEncryptionText(data, size));
    }
    if (request.hasPassword || request.onPassword) {
        std::string password = request.password;
        if (request.onPassword) request.onPassword(password);
        if (password.empty()) Raise(request, XLSERR_PASSWORD_MISSING, "");
        if (!stream.SetReadPassword(data, size, password)) Raise(request, XLSERR_PASSWORD_WRONG, "");
        return "";
    }
    // With no password given, the default password opens workbooks that were encrypted with
    // it; the format's built-in default is tried after it.
    for (const char* candidate : {XLS_DEFAULT_PASSWORD, "VelvetSweatshop"})
        if (stream.SetReadPassword(data, size, candidate)) return candidate;
    Raise(request, XLSERR_PASSWORD_MISSING, "");
}
