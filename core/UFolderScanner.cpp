#include "UFolderScanner.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "UFileUtils.h"
#include "UStrUtils.h"

namespace fs = std::filesystem;

void TFolderScanner::Clear() {
    count_ = 0;
    firstFile_.clear();
    files_.Clear();
}

std::vector<std::string> TFolderScanner::Masks(const std::string& filter) {
    std::vector<std::string> masks;
    size_t start = 0;
    for (;;) {
        const size_t end = filter.find(';', start);
        const std::string mask = Trim(filter.substr(start, end == std::string::npos ? end : end - start));
        if (!mask.empty()) masks.push_back(mask);
        if (end == std::string::npos) return masks;
        start = end + 1;
    }
}

bool TFolderScanner::Matches(const std::string& name, const std::vector<std::string>& masks) {
    if (name.find("DS_Store") != std::string::npos) return false;
    // What a conversion writes beside its sources: taking it as a source would fail every run.
    for (const char* own : {"_bad.csv", "_bad.txt", ".log"})
        if (EndsText(own, name)) return false;
    for (const auto& mask : masks)
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

void TFolderScanner::Scan() {
    visited_.clear();
    ScanFolder(folder_);
}

void TFolderScanner::ScanFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) == 0 &&
        !visited_.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)}).second)
        return;
    std::vector<std::string> fileNames, folderNames;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (name != "." && name != ".." && name[0] != '.') folderNames.push_back(name);
        } else {
            fileNames.push_back(name);
        }
    }
    std::sort(fileNames.begin(), fileNames.end());
    std::sort(folderNames.begin(), folderNames.end());

    const std::vector<std::string> masks = Masks(filter_);
    for (const auto& name : fileNames) {
        if (!Matches(name, masks)) continue;
        const std::string path = folder + name;
        ++count_;
        files_.Add(path);
        if (firstFile_.empty()) {
            firstFile_ = path;
            std::error_code sizeError;
            if (fs::file_size(path, sizeError) == 0 || sizeError) firstFile_.clear();
        }
    }
    if (!recursive_) return;
    for (const auto& name : folderNames) ScanFolder(folder + name + "/");
}
