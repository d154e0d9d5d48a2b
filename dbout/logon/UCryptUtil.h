// UCryptUtil.h — the cipher of stored passwords: DES in electronic-codebook mode under a key
// derived from a fixed seed, written as lower-case hexadecimal digits. It obscures passwords in
// the logon history and in session files; anyone with the program can recover them.
// Texts are UTF-8 at the edges; the cipher itself works on one byte per UTF-16 code unit.
#pragma once
#include <array>
#include <cstdint>
#include <string>

using TTextDigest = std::array<uint8_t, 16>;

// The fixed seed from which the key text is derived.
inline constexpr const char* kCryptSeed = "Qopex";

// MD5 of the first n bytes of the text's UTF-16LE code units, n being its length in units.
TTextDigest MD5OfText(const std::string& text);
// 32 lower-case hexadecimal digits.
std::string DigestToHex(const TTextDigest& digest);
// DigestToHex(MD5OfText(text)) in upper case.
std::string MD5HexUpper(const std::string& text);

// Text-level DES: each UTF-16 unit contributes its low byte; the result units lie in
// U+0000..U+00FF. Encrypting a text that ends with U+0000 throws.
std::u16string DESEncryptText(const std::u16string& text, const std::u16string& keyText);
// Deciphers whole 8-unit blocks (a shorter tail is ignored) and drops trailing U+0000.
std::u16string DESDecryptText(const std::u16string& text, const std::u16string& keyText);

std::string EncryptToHex(const std::string& text, const std::string& keyText);
// Takes the digits two at a time (a last single digit is ignored). Throws on a non-digit.
std::string DecryptFromHex(const std::string& storedText, const std::string& keyText);
// Value of a hexadecimal text ("" gives 0); throws "Error: not a Hex String" on a non-digit.
unsigned HexToInt(const std::string& text);

// Whether every character of the password fits the stored format (U+0000..U+00FF).
bool PasswordCanBeSaved(const std::string& password);
// Throws the refusal of EncryptString when the password cannot be saved.
void CheckPasswordCanBeSaved(const std::string& password);
// The stored form of a password. A password with a character above U+00FF would not come back
// unchanged, so it is refused with an Exception rather than stored damaged.
std::string EncryptString(const std::string& text);
std::string DecryptString(const std::string& storedText);
