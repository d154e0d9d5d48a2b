#include "UCharsetHelpers.h"

namespace {

// Up to `count` bytes from the start of the file.
std::string FirstBytes(const std::string& fileName, size_t count) {
    TFileStream stream(fileName, TFileMode::OpenRead);
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count) {
        const size_t n = stream.Read(bytes.data() + done, count - done);
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::string ReadFileBom(const std::string& fileName) {
    const std::string head = FirstBytes(fileName, 3);
    if (head.size() < 2) return std::string();
    if (head.size() == 3 && head == "\xEF\xBB\xBF") return head;
    const std::string two = head.substr(0, 2);
    if (two == "\xFE\xFF" || two == "\xFF\xFE") return two;
    return std::string();
}

std::string BomToEncodingName(const std::string& bom) {
    if (bom == "\xEF\xBB\xBF") return "UTF-8";
    if (bom == "\xFF\xFE") return "Unicode";
    if (bom == "\xFE\xFF") return "Unicode Big Endian";
    return "Ansi";
}

std::string GuessUnicodeEncoding(const std::string& fileName) {
    const std::string head = FirstBytes(fileName, 4);
    if (head.size() < 4) return "UTF-8";
    if (head[0] == 0 && head[2] == 0) return "Unicode Big Endian";
    if (head[1] == 0 && head[3] == 0) return "Unicode";
    return "UTF-8";
}

std::string GetFileEncodingName(const std::string& fileName) {
    const std::string bom = ReadFileBom(fileName);
    return bom.empty() ? GuessUnicodeEncoding(fileName) : BomToEncodingName(bom);
}

uint8_t ReadByteAt(TStream& stream, int64_t position) {
    if (position < 1) return 0;
    const int64_t saved = stream.Position();
    uint8_t byte = 0;
    stream.SetPosition(position - 1);
    if (stream.Read(&byte, 1) != 1) byte = 0;
    stream.SetPosition(saved);
    return byte;
}
