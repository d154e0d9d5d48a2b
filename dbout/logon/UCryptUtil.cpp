// UCryptUtil.cpp — key derivation, ECB text encryption and the hexadecimal stored form.
#include "UCryptUtil.h"

#include <algorithm>

#include "UByteOrder.h"
#include "UDes.h"
#include "UException.h"
#include "UMd5.h"
#include "UStrUtils.h"
#include "UUnicode.h"

TTextDigest MD5OfText(const std::string& text) {
    std::u16string units = Utf8ToUtf16(text);
    std::string bytes;
    for (char16_t u : units) AppendU16LE(bytes, u);
    bytes.resize(units.size());  // only as many bytes as the text has units
    return TMD5::Of(bytes.data(), bytes.size());
}

std::string DigestToHex(const TTextDigest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string MD5HexUpper(const std::string& text) { return UpperCase(DigestToHex(MD5OfText(text))); }

namespace {

TDes MakeCipher(std::u16string keyText) {
    if (keyText.size() < 8) keyText.resize(8, u'\0');
    TDesBlock key{};
    for (size_t i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(keyText[i] & 0xFF);
    return TDes(key);
}

}  // namespace

std::u16string DESEncryptText(const std::u16string& text, const std::u16string& keyText) {
    if (!text.empty() && text.back() == u'\0') throw Exception("Error: the last char is NULL char.");
    TDes des = MakeCipher(keyText);
    std::u16string plain = text;
    plain.resize((plain.size() + 7) / 8 * 8, u'\0');
    std::u16string out;
    out.reserve(plain.size());
    for (size_t pos = 0; pos < plain.size(); pos += 8) {
        TDesBlock block{};
        for (size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(plain[pos + i] & 0xFF);
        for (uint8_t b : des.Encrypt(block)) out += static_cast<char16_t>(b);
    }
    return out;
}

std::u16string DESDecryptText(const std::u16string& text, const std::u16string& keyText) {
    TDes des = MakeCipher(keyText);
    std::u16string out;
    for (size_t pos = 0; pos + 8 <= text.size(); pos += 8) {
        TDesBlock block{};
        for (size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(text[pos + i] & 0xFF);
        for (uint8_t b : des.Decrypt(block)) out += static_cast<char16_t>(b);
    }
    while (!out.empty() && out.back() == u'\0') out.pop_back();
    return out;
}

unsigned HexToInt(const std::string& text) {
    unsigned value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else throw Exception("Error: not a Hex String");
        value = value * 16 + digit;
    }
    return value;
}

std::string EncryptToHex(const std::string& text, const std::string& keyText) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (char16_t u : DESEncryptText(Utf8ToUtf16(text), Utf8ToUtf16(keyText))) {
        out += digits[(u >> 4) & 15];
        out += digits[u & 15];
    }
    return out;
}

std::string DecryptFromHex(const std::string& storedText, const std::string& keyText) {
    std::u16string cipher;
    for (size_t pos = 0; pos + 2 <= storedText.size(); pos += 2)
        cipher += static_cast<char16_t>(HexToInt(storedText.substr(pos, 2)));
    return Utf16ToUtf8(DESDecryptText(cipher, Utf8ToUtf16(keyText)));
}

bool PasswordCanBeSaved(const std::string& password) {
    std::u16string units = Utf8ToUtf16(password);
    return std::all_of(units.begin(), units.end(), [](char16_t u) { return u <= 0xFF; });
}

void CheckPasswordCanBeSaved(const std::string& password) {
    if (!PasswordCanBeSaved(password))
        throw Exception("The password cannot be saved: it holds characters beyond U+00FF, which the "
                        "stored password format cannot keep. Choose a password of Latin-1 characters.");
}

std::string EncryptString(const std::string& text) {
    CheckPasswordCanBeSaved(text);
    return EncryptToHex(text, MD5HexUpper(kCryptSeed));
}

std::string DecryptString(const std::string& storedText) {
    return DecryptFromHex(storedText, MD5HexUpper(kCryptSeed));
}
