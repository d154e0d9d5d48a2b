#include "UFileUtils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "UException.h"

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string MoveFileTo(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return "the target exists already";
    if (::rename(from.c_str(), to.c_str()) == 0) return std::string();
    if (errno != EXDEV) return std::strerror(errno);
    // Another file system: a copy, then the source goes.
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec) return ec.message();
    if (::unlink(from.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(to.c_str());
        return reason;
    }
    return std::string();
}

std::string ExtractFilePath(const std::string& path) {
    const size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& path) {
    const size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExtractFileName(const std::string& path) {
    const size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Byte offset of the final extension's dot in `path`, or npos. A leading dot of the name
// (".profile") starts no extension.
size_t ExtensionDot(const std::string& path) {
    const size_t nameStart = path.rfind(PathDelim) == std::string::npos ? 0 : path.rfind(PathDelim) + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
    return dot;
}

}  // namespace

std::string ExtractFileExt(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    if (path.size() > 1 && path.back() == PathDelim) return path.substr(0, path.size() - 1);
    return path;
}

std::string ExpandFileName(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::string out = p.lexically_normal().string();
    // "/a/b/" stays a folder path: keep its trailing delimiter.
    if (out.size() > 1 && out.back() == PathDelim && !(path.size() && path.back() == PathDelim)) out.pop_back();
    return out;
}

std::string GetCurrentDir() {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

uint64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EFileError("Cannot open file \"" + path + "\". It is a folder");
    return uint64_t(st.st_size);
}

bool FileModifiedTime(const std::string& path, TDateTime& localTime) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    struct tm parts;
    const time_t seconds = st.st_mtim.tv_sec;
    if (!localtime_r(&seconds, &parts)) return false;
    localTime = EncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                               parts.tm_sec > 59 ? 59 : parts.tm_sec, int(st.st_mtim.tv_nsec / 1000000));
    return true;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        if (FileExists(IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + name)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
