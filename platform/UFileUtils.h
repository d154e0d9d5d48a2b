// UFileUtils.h — file and path routines of the run-time library, over POSIX paths with "/".
// Extension routines look only at the file name's final extension ("a.b/c.tar.gz" → ".gz").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UDateTime.h"

constexpr char PathDelim = '/';

bool FileExists(const std::string& path);       // an existing entry that is not a folder
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
// Renames or moves; replaces an existing destination file.
bool RenameFile(const std::string& from, const std::string& to);
// Moves a file, also to another file system, never over an existing entry. Returns "" when
// it moved, else the reason it did not.
std::string MoveFileTo(const std::string& from, const std::string& to);

// "/a/b/c.txt": ExtractFilePath "/a/b/", ExtractFileDir "/a/b", ExtractFileName "c.txt",
// ExtractFileExt ".txt" (empty when the name has no dot after its first character).
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// The path with its final extension replaced by `ext` (which carries its dot, or is empty).
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// An absolute path ("." and ".." resolved lexically) from the current folder.
std::string ExpandFileName(const std::string& path);
std::string GetCurrentDir();

// The size in bytes. Throws EFileError when the file cannot be examined.
uint64_t FileSize(const std::string& path);
// The last-write time in local time; false when the file cannot be examined.
bool FileModifiedTime(const std::string& path, TDateTime& localTime);

// Names (not paths) of the files in `folder` whose names match the shell pattern `mask`
// ("*.xls"; matched without regard to ASCII case), sorted by name. Empty when the folder
// cannot be read.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask);
