// UCharsetHelpers.h — finding the encoding of a text file from its first bytes. Encoding
// names: "UTF-8", "Unicode" (UTF-16 little-endian), "Unicode Big Endian" and "Ansi".
#pragma once
#include <cstdint>
#include <string>

#include "UStreams.h"

// The file's byte-order mark (EF BB BF, FE FF or FF FE), or empty. Throws EFileError when the
// file cannot be opened.
std::string ReadFileBom(const std::string& fileName);
// "UTF-8", "Unicode", "Unicode Big Endian" for the three marks; "Ansi" for anything else.
std::string BomToEncodingName(const std::string& bom);
// "Unicode Big Endian" when the file has at least 4 bytes and zero bytes at 0 and 2,
// "Unicode" when at 1 and 3, else "UTF-8". Throws EFileError.
std::string GuessUnicodeEncoding(const std::string& fileName);
// By the byte-order mark when there is one, else GuessUnicodeEncoding.
std::string GetFileEncodingName(const std::string& fileName);
// The byte at the 1-based `position`, 0 when nothing could be read; the stream's position is
// kept.
uint8_t ReadByteAt(TStream& stream, int64_t position);
