// UUnicode.h — UTF-8 and UTF-16 conversions and code-point helpers.
// All text in memory is UTF-8; UTF-16 appears only at file-format boundaries (BIFF strings,
// "Unicode" text files). Invalid sequences never throw here: they become U+FFFD, except
// where a function says it validates.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Appends the UTF-8 form of `cp` (a surrogate or a value above U+10FFFF gives U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes UTF-16 code units (native order) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Decodes UTF-16 from bytes in little-endian (or big-endian) order; an odd last byte is dropped.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian = false);
// Encodes UTF-8 to UTF-16 code units; invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// True when no byte of `text` has its top bit set.
bool IsAscii(std::string_view text);
// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// Number of code points in UTF-8 text (each invalid byte counts as one).
size_t Utf8Length(std::string_view text);
// Byte offset of code point `index` in UTF-8 text (text.size() when past the end).
size_t Utf8Offset(std::string_view text, size_t index);
// Decodes the code point at `pos` and advances `pos`; an invalid byte gives U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& pos);
