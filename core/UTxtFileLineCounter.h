// UTxtFileLineCounter.h — counts the lines of a text file by scanning its bytes in 64 MiB
// reads (LF bytes, or the LF code units of a UTF-16 file), without decoding; and a
// process-wide cache of counts by file name, recounted when the file changes.
#pragma once
#include <string>

class TTxtFileLineCounter {
public:
    explicit TTxtFileLineCounter(std::string fileName) : fileName_(std::move(fileName)) {}
    // The line count; a last line without line break counts; 0 for a file that cannot be
    // opened.
    int Count();
    static int CountLines(const std::string& fileName) { return TTxtFileLineCounter(fileName).Count(); }

private:
    std::string fileName_;
};

int GetFileLineCount(const std::string& fileName);

class TFileLineCountCache {
public:
    // The stored count while the file's modification time and size are unchanged, else a new
    // count (stored). Used from the main thread only.
    static int GetLineCount(const std::string& fileName);
    static void Clear();
};
