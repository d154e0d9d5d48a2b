// UTextFile.h — text files as the program reads and writes them: the encoding found from the
// byte-order mark (else UTF-8 when the bytes are valid UTF-8, else the system ANSI code page),
// and whole-file reads, writes and appends of UTF-8 text in a chosen encoding.
#pragma once
#include <string>
#include <string_view>

enum class TTextEncoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };

// Decodes file bytes to UTF-8 text. A byte-order mark decides and is dropped; without one,
// bytes that are valid UTF-8 are taken as UTF-8 and anything else as the ANSI code page.
// `detected` (optional) receives the encoding found.
std::string DecodeText(std::string_view bytes, TTextEncoding* detected = nullptr);

// Encodes UTF-8 text for a file, with the byte-order mark of Utf8Bom, Utf16LE and Utf16BE.
// Ansi replaces a character the code page lacks by "?", as the system's conversion does.
std::string EncodeText(std::string_view text, TTextEncoding encoding);

// The bytes of the whole file. Throws EFileError naming the path and the system's reason.
std::string ReadFileBytes(const std::string& path);
// Creates or truncates the file and writes the bytes. Throws EFileError.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// Writes through a temporary file in the same folder renamed into place, so readers see the
// old or the new content, never a part. Throws EFileError.
void WriteFileBytesAtomic(const std::string& path, std::string_view bytes);
// Appends the bytes, creating the file when missing. Throws EFileError.
void AppendFileBytes(const std::string& path, std::string_view bytes);

// The whole text of a file, decoded as DecodeText does.
std::string ReadTextFile(const std::string& path, TTextEncoding* detected = nullptr);
