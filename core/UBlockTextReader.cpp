#include "UBlockTextReader.h"

#include <algorithm>

#include "UCharsetHelpers.h"
#include "UCodePage.h"
#include "UException.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UStrUtils.h"
#include "UTextFile.h"
#include "UUnicode.h"

namespace {

std::string DecodeAnsi(std::string_view bytes) {
    // A file without a byte-order mark is mostly UTF-8 here; anything else is the ANSI page.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return CodePageToUtf8(bytes, SystemAnsiCodePage());
}

}  // namespace

TBlockTextReader::~TBlockTextReader() {
    if (file_) std::fclose(file_);
}

void TBlockTextReader::Open(const std::string& fileName) {
    fileName_ = fileName;
    bom_ = ReadFileBom(fileName);
    SetEncodingName("Auto Detect");
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    memory_.clear();
    size_ = int64_t(FileSize(fileName));
    inMemory_ = size_ <= kMemoryLimit;
    if (inMemory_) {
        memory_ = ReadFileBytes(fileName);
        size_ = int64_t(memory_.size());
    } else {
        file_ = std::fopen(fileName.c_str(), "rb");
        if (!file_) throw EFileError("Cannot open \"" + fileName + "\"");
    }
    lineNumber_ = 0;
    currentLine_.clear();
    SetPosition(0);
}

void TBlockTextReader::SetEncodingName(const std::string& name) {
    encodingName_ = !name.empty() && name != "Auto Detect" ? name : BomToEncodingName(bom_);
    TLog::GlobalLogger().Debug("BlockTextReader EncodingName " + encodingName_);
    if (encodingName_ == "Unicode Big Endian")
        decoder_ = TDecoder::Utf16BE;
    else if (encodingName_ == "Unicode")
        decoder_ = TDecoder::Utf16LE;
    else if (encodingName_ == "UTF-8")
        decoder_ = TDecoder::Utf8;
    else
        decoder_ = TDecoder::Ansi;
}

void TBlockTextReader::SetPosition(int64_t position) {
    // Position 0 is the start of the text: the byte-order mark is never part of a line.
    const bool markMatches = (decoder_ == TDecoder::Utf8 && bom_.size() == 3) ||
                             ((decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE) && bom_.size() == 2);
    if (position == 0 && markMatches) position = int64_t(bom_.size());
    offset_ = std::clamp<int64_t>(position, 0, size_);
    if (file_) std::fseek(file_, long(offset_), SEEK_SET);
    carry_.clear();
    lines_.clear();
    lineIndex_ = 0;
}

size_t TBlockTextReader::ReadRaw(size_t count) {
    const size_t n = size_t(std::min<int64_t>(int64_t(count), size_ - offset_));
    if (n == 0) return 0;
    if (inMemory_) {
        carry_.append(memory_, size_t(offset_), n);
    } else {
        const size_t old = carry_.size();
        carry_.resize(old + n);
        const size_t got = std::fread(carry_.data() + old, 1, n, file_);
        carry_.resize(old + got);
        if (got < n) size_ = offset_ + int64_t(got);  // the file shrank while being read
        offset_ += int64_t(got);
        return got;
    }
    offset_ += int64_t(n);
    return n;
}

void TBlockTextReader::LoadBlock() {
    lines_.clear();
    lineIndex_ = 0;
    const bool wide = decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE;
    // The complete part of the bytes read: up to and including the last line break.
    size_t complete = std::string::npos;
    size_t searchFrom = 0;
    while (true) {
        ReadRaw(blockSize_);
        const bool atEnd = offset_ >= size_;
        if (wide) {
            // Code units are pairs from the start of the text; LF is 0A 00 or 00 0A.
            size_t k = carry_.size() & ~size_t(1);
            while (k >= searchFrom + 2) {
                k -= 2;
                const bool lf = decoder_ == TDecoder::Utf16LE ? (carry_[k] == '\n' && carry_[k + 1] == '\0')
                                                              : (carry_[k] == '\0' && carry_[k + 1] == '\n');
                if (lf) {
                    complete = k + 2;
                    break;
                }
            }
        } else {
            // Only the bytes read since the last search: a long line costs no rescans.
            const size_t at = std::string_view(carry_).substr(searchFrom).rfind('\n');
            if (at != std::string::npos) complete = searchFrom + at + 1;
        }
        if (atEnd) {
            complete = carry_.size();
            break;
        }
        if (complete != std::string::npos) break;
        searchFrom = carry_.size() & ~size_t(1);  // a line longer than a block: read on
    }
    const std::string_view bytes(carry_.data(), complete);
    std::string text;
    switch (decoder_) {
        case TDecoder::Utf16LE: text = Utf16BytesToUtf8(bytes, false); break;
        case TDecoder::Utf16BE: text = Utf16BytesToUtf8(bytes, true); break;
        case TDecoder::Utf8: text = IsValidUtf8(bytes) ? std::string(bytes) : DecodeAnsi(bytes); break;
        case TDecoder::Ansi: text = DecodeAnsi(bytes); break;
    }
    carry_.erase(0, complete);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines_.emplace_back(text, start, stop - start);
        start = end + 1;
    }
}

bool TBlockTextReader::HasNext() {
    return lineIndex_ < lines_.size() || !AtEnd();
}

const std::string& TBlockTextReader::ReadLine() {
    while (lineIndex_ >= lines_.size() && !AtEnd()) LoadBlock();
    if (lineIndex_ < lines_.size())
        currentLine_ = std::move(lines_[lineIndex_++]);
    else
        currentLine_.clear();
    ++lineNumber_;
    return currentLine_;
}

void ReadFirstLinesInto(const std::string& fileName, int n, TStringList& list, const std::string& encodingName) {
    list.Clear();
    TBlockTextReader reader;
    reader.Open(fileName);
    reader.SetEncodingName(encodingName);
    reader.SetPosition(0);
    for (int i = 0; i < n && reader.HasNext(); ++i) list.Add(TrimRight(reader.ReadLine()));
}

std::string ReadFirstLines(const std::string& fileName, int n) {
    TStringList list;
    ReadFirstLinesInto(fileName, n, list, GetFileEncodingName(fileName));
    std::string text;
    for (const auto& line : list.Items()) text += line + "\r\n";
    return text;
}

std::string ReadFileTail(const std::string& fileName, int64_t byteCount) {
    if (!FileExists(fileName)) return std::string();
    const std::string bytes = ReadFileBytes(fileName);
    const std::string encoding = GetFileEncodingName(fileName);
    size_t from = bytes.size() > uint64_t(byteCount) ? bytes.size() - size_t(byteCount) : 0;
    std::string text;
    if (encoding == "Unicode" || encoding == "Unicode Big Endian") {
        from += from & 1;  // code units start at even offsets
        if (from < 2 && bytes.size() >= 2 && ReadFileBom(fileName).size() == 2) from = 2;
        text = Utf16BytesToUtf8(std::string_view(bytes).substr(from), encoding == "Unicode Big Endian");
    } else {
        std::string_view tail = std::string_view(bytes).substr(from);
        if (tail.size() >= 3 && from == 0 && tail.substr(0, 3) == "\xEF\xBB\xBF") tail.remove_prefix(3);
        if (from > 0 && IsValidUtf8(std::string_view(bytes)))
            while (!tail.empty() && (uint8_t(tail.front()) & 0xC0) == 0x80) tail.remove_prefix(1);
        text = DecodeAnsi(tail);
    }
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

std::string LastLines(const std::string& text, int n) {
    if (n <= 0) return text;
    TStringList lines;
    lines.SetText(text);
    if (lines.Count() <= n) return text;
    std::string out;
    for (int i = lines.Count() - n; i < lines.Count(); ++i) out += lines[i] + "\r\n";
    return out;
}

std::string ReadLastLines(const std::string& fileName, int n) {
    return LastLines(ReadFileTail(fileName, 1048576), n);
}

std::string ReadFileStart(const std::string& fileName, int charCount) {
    const std::string text = ReadFileText(fileName);
    return text.substr(0, Utf8Offset(text, size_t(std::max(charCount, 0))));
}

std::string GetFilePreviewText(const std::string& fileName, int lineCount) {
    const std::string marker = "\r\n\r\n...\r\n\r\n\r\n";
    if (lineCount <= 2 && FileExists(fileName) && FileSize(fileName) >= 100001)
        return ReadFileStart(fileName, 100000) + marker;
    if (lineCount > 100) return ReadFirstLines(fileName, 80) + marker + ReadLastLines(fileName, 20);
    return ReadFirstLines(fileName, 100);
}
