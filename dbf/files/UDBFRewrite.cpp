#include "UDBFRewrite.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "UDBFFileSystem.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// A marker lists a handful of file names; anything longer is not one of ours.
constexpr uint64_t kMaxMarkerSize = 64 * 1024;

EInOutError IoError(const std::string& what, const std::string& path, int error) {
    return EInOutError(Format("%s \"%s\": %s", what.c_str(), path.c_str(), std::strerror(error)), error);
}

bool ValidName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\') return false;
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The new file takes the permissions of the one it replaces.
void KeepMode(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(to.c_str(), &st) == 0) ::chmod(from.c_str(), st.st_mode & 07777);
}

}  // namespace

TDBFRewrite::TDBFRewrite(std::string tablePath) : tablePath_(std::move(tablePath)), folder_(Folder(tablePath_)) {}

TDBFRewrite::~TDBFRewrite() {
    if (!committed_) Abandon();
}

std::string TDBFRewrite::Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string TDBFRewrite::BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void TDBFRewrite::Replace(const std::string& target) { steps_.push_back({'R', BaseName(target)}); }

void TDBFRewrite::Remove(const std::string& target) { steps_.push_back({'D', BaseName(target)}); }

void TDBFRewrite::CheckFreeSpace(uint64_t bytes) const {
    uint64_t free = 0;
    const int error = TDBFFileSystem::Current().FreeSpace(folder_, free);
    if (error) throw IoError("Cannot find the free space of", folder_, error);
    if (free < bytes)
        throw EInOutError(Format("Not enough free space to rewrite \"%s\": it needs %llu bytes, the disk has %llu",
                                 tablePath_.c_str(), (unsigned long long)bytes, (unsigned long long)free),
                          ENOSPC);
}

void TDBFRewrite::WriteMarker() const {
    std::string text;
    for (const TStep& s : steps_) text += std::string(1, s.Kind) + " " + s.Name + "\n";
    TDBFFileSystem& fs = TDBFFileSystem::Current();
    const std::string marker = MarkerPath(tablePath_);
    const std::string temp = marker + ".tmp";
    std::unique_ptr<TDBFFile> file;
    if (const int error = fs.Open(temp, true, true, file)) throw IoError("Cannot create", temp, error);
    size_t done = 0;
    while (done < text.size()) {
        const TFileIo io = file->WriteAt(text.data() + done, text.size() - done, done);
        if (io.Error || io.Bytes == 0) {
            file->Close();
            fs.Remove(temp);
            throw IoError("Cannot write", temp, io.Error ? io.Error : ENOSPC);
        }
        done += io.Bytes;
    }
    if (const int error = file->Close()) {
        fs.Remove(temp);
        throw IoError("Cannot write", temp, error);
    }
    // The rename makes the marker appear whole or not at all.
    if (const int error = fs.Rename(temp, marker)) {
        fs.Remove(temp);
        throw IoError("Cannot create", marker, error);
    }
}

void TDBFRewrite::Commit() {
    WriteMarker();
    committed_ = true;
    Perform(folder_, steps_);
    const std::string marker = MarkerPath(tablePath_);
    if (const int error = TDBFFileSystem::Current().Remove(marker); error && error != ENOENT)
        throw IoError("Cannot delete", marker, error);
}

void TDBFRewrite::Abandon() {
    for (const TStep& s : steps_)
        if (s.Kind == 'R') TDBFFileSystem::Current().Remove(NewPath(folder_ + "/" + s.Name));
    steps_.clear();
}

void TDBFRewrite::Perform(const std::string& folder, const std::vector<TStep>& steps) {
    TDBFFileSystem& fs = TDBFFileSystem::Current();
    for (const TStep& s : steps) {
        const std::string target = folder + "/" + s.Name;
        if (s.Kind == 'D') {
            if (const int error = fs.Remove(target); error && error != ENOENT)
                throw IoError("Cannot delete", target, error);
            continue;
        }
        const std::string from = NewPath(target);
        // A new file that is gone was renamed before the process stopped.
        if (!Exists(from)) continue;
        KeepMode(from, target);
        if (const int error = fs.Rename(from, target)) throw IoError("Cannot rename", from, error);
    }
}

std::vector<TDBFRewrite::TStep> TDBFRewrite::ReadMarker(const std::string& markerPath) {
    std::unique_ptr<TDBFFile> file;
    if (const int error = TDBFFileSystem::Current().Open(markerPath, false, false, file))
        throw IoError("Cannot open", markerPath, error);
    uint64_t size = 0;
    if (const int error = file->GetSize(size)) throw IoError("Cannot read", markerPath, error);
    if (size > kMaxMarkerSize)
        throw EFormatError(Format("\"%s\" is no rewrite marker: %llu bytes", markerPath.c_str(), (unsigned long long)size));
    std::string text(size_t(size), '\0');
    const TFileIo io = file->ReadAt(text.data(), text.size(), 0);
    file->Close();
    if (io.Error) throw IoError("Cannot read", markerPath, io.Error);
    text.resize(io.Bytes);
    std::vector<TStep> steps;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.size() < 3 || (line[0] != 'R' && line[0] != 'D') || line[1] != ' ' || !ValidName(line.substr(2)))
            throw EFormatError(Format("The rewrite marker \"%s\" is damaged at \"%s\"", markerPath.c_str(),
                                      line.substr(0, 40).c_str()));
        steps.push_back({line[0], line.substr(2)});
    }
    return steps;
}

void TDBFRewrite::Recover(const std::string& tablePath) {
    const std::string folder = Folder(tablePath);
    const std::string marker = MarkerPath(tablePath);
    const bool hasMarker = Exists(marker);
    if (!hasMarker && !Exists(NewPath(tablePath))) return;
    // A rewrite holds the table's exclusive lock from its first new file to its last rename:
    // while it runs, its files are its own.
    std::unique_ptr<TDBFFile> table;
    if (TDBFFileSystem::Current().Open(tablePath, false, false, table) == 0) {
        const int busy = table->Lock(flShared);
        table->Close();
        if (busy) return;
    }
    if (hasMarker) {
        Perform(folder, ReadMarker(marker));
        if (const int error = TDBFFileSystem::Current().Remove(marker); error && error != ENOENT)
            throw IoError("Cannot delete", marker, error);
        return;
    }
    // Without a marker no rename was made: new files of the set are the remains of a rewrite
    // that stopped while it built them.
    const std::string base = BaseName(tablePath);
    const size_t dot = base.rfind('.');
    const std::string stem = UpperCase(dot == std::string::npos ? base : base.substr(0, dot)) + ".";
    std::error_code ec;
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= stem.size() + 4 || UpperCase(name.substr(0, stem.size())) != stem) continue;
        const std::string rest = name.substr(stem.size());
        const bool newFile = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".new") == 0 &&
                             rest.find('.') == rest.size() - 4;
        if (newFile || name == BaseName(marker) + ".tmp") leftovers.push_back(folder + "/" + name);
    }
    for (const std::string& path : leftovers) TDBFFileSystem::Current().Remove(path);
}
