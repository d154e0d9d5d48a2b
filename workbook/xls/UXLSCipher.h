// UXLSCipher.h — the RC4 encryption of BIFF8 workbooks: password verification against the
// FILEPASS record, the key of each 1,024-byte block of the workbook stream, and the handling
// of the FILEPASS record itself (which encryptions are supported, which password opens it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "UMd5.h"
#include "URc4.h"

class TXLSStream;

// Error codes of encrypted workbooks, reported through the workbook's error manager.
constexpr int XLSERR_UNKNOWN_ENCRYPTION = 1002;
constexpr int XLSERR_PASSWORD_MISSING = 1003;
constexpr int XLSERR_PASSWORD_WRONG = 1004;

// The text of each of those codes.
const char* XLSEncryptionErrorText(int code);

// The password the handler tries when the caller gives none.
constexpr const char* XLS_DEFAULT_PASSWORD = "TamarindLantern";

// The encryption a FILEPASS record announces.
enum TXLSEncryption { xeRC4, xeRC4CryptoAPI, xeXOR, xeUnknown };

// Classifies FILEPASS data. Below BIFF8 (`biff8` false) the record always means XOR
// obfuscation; in BIFF8, type 0 is XOR obfuscation and type 1 is RC4, whose header version
// 1.1 is the plain scheme and 2.2, 3.2 or 4.2 the CryptoAPI one.
TXLSEncryption ClassifyFilePass(const uint8_t* data, size_t size, bool biff8);

// Keystream of an RC4-encrypted workbook stream. Byte p of the stream (record headers
// included) is enciphered with the keystream of block p / 1,024 at offset p % 1,024.
class TXLSCipher {
public:
    // Derives the key material of `password` (its first 31 UTF-16 units) and `salt`.
    void DeriveKey(std::string_view password, const uint8_t salt[16]);
    // Checks `password` against RC4 FILEPASS data (54 bytes or more). On success the cipher
    // holds the password's key material; on failure it is unchanged.
    bool VerifyPassword(const uint8_t* filePass, size_t size, std::string_view password);
    // Loads the RC4 key of one 1,024-byte block.
    void MakeBlockKey(uint32_t block);
    // XORs the keystream of stream offsets [start, start + count) into `data`.
    void Crypt(uint8_t* data, size_t count, int64_t start);
    // Brings the keystream to stream offset `position` without deciphering anything.
    void SkipTo(int64_t position);

private:
    TMD5Digest h1_{};      // intermediate digest of password and salt
    TRC4 rc4_;
    int64_t block_ = -1;   // block whose key is loaded
    int64_t keyPos_ = 0;   // stream offset of the next keystream byte
};

// What the FILEPASS handler asks of the workbook's manager.
struct TXLSPasswordRequest {
    bool hasPassword = false;                    // the manager has a password text or event
    std::string password;                        // the manager's password text
    std::function<void(std::string&)> onPassword;  // the manager's password event, may change it
    // Reports an error code with a detail text; must raise. When unset, an Exception with
    // "E", the code, ": ", the code's text and the detail in parentheses is raised.
    std::function<void(int code, const std::string& detail)> onError;
};

// Handles a FILEPASS record read in clear from `stream`: finds the password that opens the
// workbook and switches the stream's decryption on. Returns the default password when that
// opened it, else an empty text. Unsupported encryptions report XLSERR_UNKNOWN_ENCRYPTION,
// never a password error.
std::string HandleFilePass(TXLSStream& stream, const uint8_t* data, size_t size, const TXLSPasswordRequest& request);
