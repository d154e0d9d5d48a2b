// UFileHelpers.h — file helpers shared by the whole program: checking that a file can be
// created, sizes as numbers and texts, base names and extensions, modification times, and
// one-line writes in the system's ANSI code page.
#pragma once
#include <cstdint>
#include <string>

#include "UDateTime.h"
#include "UFormatSettings.h"

// WriteLineToFile of an empty line: empty on success, else the failure's message.
std::string TryCreateFile(const std::string& fileName);
// The file's size in bytes. Throws EFileError for a missing or unreadable file.
uint64_t GetFileSizeBytes(const std::string& fileName);
// The size as text: "123 Bytes", "1.500 KB" (up to 1,048,575 bytes), "1.000 MB", and above
// 1,073,741,823 bytes "%8.3f GB"; the decimal separator is the settings'.
std::string FileSizeToText(uint64_t size, const TFormatSettings& fs);
std::string GetFileSizeText(const std::string& fileName, const TFormatSettings& fs);
// The file name without folder and final extension.
std::string ExtractFileBaseName(const std::string& path);
// The path without its final extension; unchanged when the name has none.
std::string RemoveFileExt(const std::string& path);
// The last-write time in local time; 1601-01-01 00:00 when the file cannot be examined.
TDateTime GetFileModifiedTime(const std::string& fileName);
// Appends the line and CR LF in the system's ANSI code page, creating the file when
// missing; nothing for an empty file name. Throws EFileError.
void AppendLineToFile(const std::string& line, const std::string& fileName);
// Creates or truncates the file and writes the line and CR LF (ANSI); nothing for an empty
// file name. Throws EFileError.
void WriteLineToFile(const std::string& line, const std::string& fileName);
// The file's lines (encoding by byte-order mark, else UTF-8 when valid, else ANSI), each
// followed by CR LF. Throws EFileError.
std::string ReadFileText(const std::string& fileName);
// Creates every missing folder of the folder path, part by part; failures are ignored.
void ForceDirectoriesOf(const std::string& path);
