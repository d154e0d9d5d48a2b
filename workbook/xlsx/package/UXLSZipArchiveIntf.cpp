#include "UXLSZipArchiveIntf.h"

#include "UException.h"
#include "UFormat.h"

std::string TXLSZipArchiveIntf::JoinPath(const std::string& folder, const std::string& name) {
    std::string f = folder;
    while (!f.empty() && f.back() == '/') f.pop_back();
    size_t skip = 0;
    while (skip < name.size() && name[skip] == '/') ++skip;
    if (f.empty()) return name.substr(skip);
    return f + "/" + name.substr(skip);
}

void TXLSZipArchiveIntf::SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

TXLSOwnerStream::TXLSOwnerStream(TXLSZipFile& file) : file_(file), data_(file.NewDataStream()) {
    if (!data_) throw EFormatError("ZIP file is not open");
}

size_t TXLSOwnerStream::Write(const void*, size_t) { throw Exception("Not implemented, write"); }

std::unique_ptr<TXLSStream> TXLSZipArchiveIntfXLS::OpenFile(std::string_view name) {
    const int i = archive_.FindFile(name);
    if (i < 0) throw EFileError(Format("Can not find file %s in ZIP", std::string(name).c_str()));
    return std::make_unique<TXLSOwnerStream>(archive_.Items(i));
}

TXLSStream& TXLSZipArchiveIntfXLS::CreateFile(const std::string& path) {
    std::string folder, name;
    SplitPath(path, folder, name);
    return CreateFileIn(folder, name);
}

TXLSStream& TXLSZipArchiveIntfXLS::CreateFileIn(const std::string& folder, const std::string& name) {
    return archive_.BeginFile(JoinPath(folder, name));
}

void TXLSZipArchiveIntfXLS::CloseFile(TXLSStream& stream) {
    if (!archive_.IsActiveFile(stream)) throw Exception("Stream is not TCompressionStream");
    archive_.EndFile(stream);
}

void TXLSZipArchiveIntfXLS::AddStream(const std::string& path, TXLSStream& stream) {
    std::string folder, name;
    SplitPath(path, folder, name);
    AddStreamIn(folder, name, stream);
}

void TXLSZipArchiveIntfXLS::AddStreamIn(const std::string& folder, const std::string& name, TXLSStream& stream) {
    stream.SetPosition(0);
    archive_.AddFile(JoinPath(folder, name), stream);
}

TXLSZipEntryData TXLSZipArchiveIntfXLS::ReadCompressed(std::string_view name) {
    const int i = archive_.FindFile(name);
    if (i < 0) throw EFileError(Format("Can not find file %s in ZIP", std::string(name).c_str()));
    return archive_.Items(i).ReadCompressed();
}
