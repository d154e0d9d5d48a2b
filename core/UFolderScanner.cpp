#include "UFolderScanner.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "UFileUtils.h"

namespace fs = std::filesystem;

void TFolderScanner::Clear() {
    count_ = 0;
    firstFile_.clear();
    files_.Clear();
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

    const std::string maskExt = ExtractFileExt(filter_);
    for (const auto& name : fileNames) {
        if (fnmatch(filter_.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        if (name.find("DS_Store") != std::string::npos) continue;
        if (maskExt != ".*" && ExtractFileExt(name) != maskExt) continue;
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
