// UBlockTextReader.h — reads the lines of a text file of any size forward: files of up to
// 104,857,599 bytes from memory, larger ones from disk, decoded in blocks of about 4 MiB that
// always end at a line break, so no line is lost or split at a block boundary. UTF-16 files
// are decoded before their lines are split. Also the preview texts of a file for the log.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "UStringList.h"

class TBlockTextReader {
public:
    static constexpr int64_t kMemoryLimit = 104857599;
    static constexpr size_t kBlockSize = 4194304;

    TBlockTextReader() = default;
    TBlockTextReader(const TBlockTextReader&) = delete;
    TBlockTextReader& operator=(const TBlockTextReader&) = delete;
    ~TBlockTextReader();

    // Opens the file (EFileError when it cannot be read) with the encoding of its byte-order
    // mark; reading starts at its first line.
    void Open(const std::string& fileName);
    // "UTF-8", "Unicode", "Unicode Big Endian" or "Ansi"; an empty name or "Auto Detect"
    // takes the byte-order mark's ("Ansi" without one).
    void SetEncodingName(const std::string& name);
    const std::string& EncodingName() const { return encodingName_; }
    // Starts reading at the byte offset (after the byte-order mark when 0).
    void SetPosition(int64_t position);
    bool HasNext();
    // The next line without its line break, also kept in CurrentLine; empty past the end.
    const std::string& ReadLine();
    const std::string& CurrentLine() const { return currentLine_; }
    // Lines read so far.
    int LineNumber() const { return lineNumber_; }
    // The bytes read per block (tests use small blocks to meet many boundaries).
    void SetBlockSize(size_t bytes) { blockSize_ = bytes < 2 ? 2 : bytes & ~size_t(1); }

private:
    enum class TDecoder { Ansi, Utf8, Utf16LE, Utf16BE };
    // Reads bytes up to the last line break of the next block (more when a line is longer).
    void LoadBlock();
    size_t ReadRaw(size_t count);
    bool AtEnd() const { return offset_ >= size_ && carry_.empty(); }

    std::string fileName_, currentLine_, encodingName_, bom_;
    int lineNumber_ = 0;
    std::FILE* file_ = nullptr;
    std::string memory_;
    bool inMemory_ = false;
    int64_t size_ = 0, offset_ = 0;
    std::string carry_;
    std::vector<std::string> lines_;
    size_t lineIndex_ = 0;
    TDecoder decoder_ = TDecoder::Ansi;
    size_t blockSize_ = kBlockSize;
};

// The count of lines (at most n, trailing blanks removed) from the file's start into `list`.
void ReadFirstLinesInto(const std::string& fileName, int n, TStringList& list, const std::string& encodingName);
// The first n lines, each followed by CR LF, in the file's own encoding.
std::string ReadFirstLines(const std::string& fileName, int n);
// The last `byteCount` bytes decoded (the whole file when smaller), up to a zero byte; empty for
// a missing file.
std::string ReadFileTail(const std::string& fileName, int64_t byteCount);
// The text unchanged when n is 0 or it has at most n lines; else its last n lines, each + CR LF.
std::string LastLines(const std::string& text, int n);
std::string ReadLastLines(const std::string& fileName, int n);
// The file's whole text cut to `charCount` characters.
std::string ReadFileStart(const std::string& fileName, int charCount);
// The log's preview of a file with that many lines: its start, or first and last lines.
std::string GetFilePreviewText(const std::string& fileName, int lineCount);
