#include "UTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "UCodePage.h"
#include "UException.h"
#include "UUnicode.h"

namespace {

std::string SystemReason() { return std::strerror(errno); }

EFileError FileError(const char* what, const std::string& path) {
    return EFileError(std::string("Cannot ") + what + " file \"" + path + "\": " + SystemReason());
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const EFileError e = FileError("write", path);
            ::close(fd);
            throw e;
        }
        done += size_t(n);
    }
}

void WriteWithFlags(const std::string& path, std::string_view bytes, int flags) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError("open", path);
    WriteAll(fd, bytes, path);
    if (::close(fd) != 0) throw FileError("close", path);
}

}  // namespace

std::string DecodeText(std::string_view bytes, TTextEncoding* detected) {
    TTextEncoding enc;
    std::string text;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        enc = TTextEncoding::Utf8Bom;
        text = CodePageToUtf8(bytes.substr(3), kCodePageUtf8);
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        enc = TTextEncoding::Utf16LE;
        text = Utf16BytesToUtf8(bytes.substr(2), false);
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        enc = TTextEncoding::Utf16BE;
        text = Utf16BytesToUtf8(bytes.substr(2), true);
    } else if (IsValidUtf8(bytes)) {
        enc = TTextEncoding::Utf8;
        text = std::string(bytes);
    } else {
        enc = TTextEncoding::Ansi;
        text = CodePageToUtf8(bytes, SystemAnsiCodePage());
    }
    if (detected) *detected = enc;
    return text;
}

std::string EncodeText(std::string_view text, TTextEncoding encoding) {
    switch (encoding) {
        case TTextEncoding::Utf8: return std::string(text);
        case TTextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + std::string(text);
        case TTextEncoding::Utf16LE: return "\xFF\xFE" + Utf8ToCodePage(text, kCodePageUtf16LE);
        case TTextEncoding::Utf16BE: return "\xFE\xFF" + Utf8ToCodePage(text, kCodePageUtf16BE);
        case TTextEncoding::Ansi: break;
    }
    const int cp = SystemAnsiCodePage();
    std::string out;
    if (TryUtf8ToCodePage(text, cp, out)) return out;
    // Slow road only for texts with characters the page lacks: one character at a time.
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        NextCodePoint(text, pos);
        std::string one;
        out += TryUtf8ToCodePage(text.substr(start, pos - start), cp, one) ? one : std::string("?");
    }
    return out;
}

std::string ReadFileBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw FileError("open", path);
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw FileError("read", path);
    return bytes;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    WriteWithFlags(path, bytes, O_TRUNC);
}

void AppendFileBytes(const std::string& path, std::string_view bytes) {
    WriteWithFlags(path, bytes, O_APPEND);
}

void WriteFileBytesAtomic(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw FileError("create a temporary", temp);
    try {
        WriteAll(fd, bytes, temp);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const EFileError e = FileError("write", temp);
        ::unlink(temp.c_str());
        throw e;
    }
    ::chmod(temp.c_str(), 0644);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const EFileError e = FileError("replace", path);
        ::unlink(temp.c_str());
        throw e;
    }
}

std::string ReadTextFile(const std::string& path, TTextEncoding* detected) {
    return DecodeText(ReadFileBytes(path), detected);
}
