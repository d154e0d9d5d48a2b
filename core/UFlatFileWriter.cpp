#include "UFlatFileWriter.h"

#include <cerrno>
#include <cstring>

#include "UCodePage.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UTextFile.h"
#include "UUnicode.h"

namespace {

constexpr size_t kBufferLimit = 1 << 16;

std::string SystemReason() {
    return std::strerror(errno);
}

}  // namespace

TFlatFileWriter::~TFlatFileWriter() {
    if (file_) std::fclose(file_);
}

void TFlatFileWriter::OpenFile(bool append) {
    if (file_) CloseFile();
    ForceFileFolder();
    if (!append && FileExists(fileName_)) {
        const std::string backup = fileName_ + ".bak";
        if (FileExists(backup) && !DeleteFile(backup))
            throw EFileError("Cannot delete \"" + backup + "\": " + SystemReason());
        if (!RenameFile(fileName_, backup))
            throw EFileError("Cannot rename \"" + fileName_ + "\" to \"" + backup + "\": " + SystemReason());
    }
    file_ = std::fopen(fileName_.c_str(), append ? "ab" : "wb");
    if (!file_) throw EFileError("Cannot create \"" + fileName_ + "\": " + SystemReason());
    buffer_.clear();
    if (!append) WriteBom();
}

void TFlatFileWriter::WriteBom() {
    if (!file_) throw EFileError("The file \"" + fileName_ + "\" is not open for writing");
    if (encoding_ == "UTF-8 + BOM")
        buffer_ += "\xEF\xBB\xBF";
    else if (encoding_ == "Unicode")
        buffer_ += "\xFF\xFE";
    else if (encoding_ == "Unicode Big Endian")
        buffer_ += "\xFE\xFF";
}

void TFlatFileWriter::WriteText(std::string_view text) {
    if (!file_) throw EFileError("The file \"" + fileName_ + "\" is not open for writing");
    if (encoding_ == "ANSI") {
        buffer_ += EncodeText(text, TTextEncoding::Ansi);
    } else if (encoding_.find("UTF-8") != std::string::npos) {
        buffer_.append(text);
    } else {
        const bool bigEndian = encoding_ == "Unicode Big Endian";
        units_ = Utf8ToUtf16(text);
        for (char16_t u : units_) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            buffer_ += bigEndian ? hi : lo;
            buffer_ += bigEndian ? lo : hi;
        }
    }
    if (buffer_.size() >= kBufferLimit) FlushBuffer();
}

void TFlatFileWriter::FlushBuffer() {
    if (!file_ || buffer_.empty()) return;
    const size_t size = buffer_.size();
    const size_t written = std::fwrite(buffer_.data(), 1, size, file_);
    buffer_.clear();
    if (written != size)
        throw EFileError("Cannot write \"" + fileName_ + "\": " + SystemReason());
}

void TFlatFileWriter::CloseFile() {
    if (!file_) return;
    std::FILE* file = file_;
    bool ok = true;
    try {
        FlushBuffer();
    } catch (const EFileError&) {
        ok = false;
    }
    file_ = nullptr;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) throw EFileError("Cannot write \"" + fileName_ + "\": " + SystemReason());
}
