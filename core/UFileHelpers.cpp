#include "UFileHelpers.h"

#include <sys/stat.h>

#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "UStringHelpers.h"
#include "UStringList.h"
#include "UTextFile.h"

std::string TryCreateFile(const std::string& fileName) {
    try {
        WriteLineToFile("", fileName);
        return std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

uint64_t GetFileSizeBytes(const std::string& fileName) { return FileSize(fileName); }

std::string FileSizeToText(uint64_t size, const TFormatSettings& fs) {
    std::string text;
    if (size < 1024)
        return std::to_string(size) + " Bytes";
    else if (size <= 1048575)
        text = Format("%3.3f", double(size) / 1024) + " KB";
    else if (size > 1073741823)
        text = Format("%8.3f", double(size) / 1073741824) + " GB";
    else
        text = Format("%3.3f", double(size) / 1048576) + " MB";
    for (char& c : text)
        if (c == '.') c = fs.DecimalSeparator;
    return text;
}

std::string GetFileSizeText(const std::string& fileName, const TFormatSettings& fs) {
    return FileSizeToText(GetFileSizeBytes(fileName), fs);
}

std::string ExtractFileBaseName(const std::string& path) { return ChangeFileExt(ExtractFileName(path), ""); }

std::string RemoveFileExt(const std::string& path) { return ChangeFileExt(path, ""); }

TDateTime GetFileModifiedTime(const std::string& fileName) {
    TDateTime t = 0;
    return FileModifiedTime(fileName, t) ? t : EncodeDate(1601, 1, 1);
}

void AppendLineToFile(const std::string& line, const std::string& fileName) {
    if (fileName.empty()) return;
    AppendFileBytes(fileName, EncodeText(line + "\r\n", TTextEncoding::Ansi));
}

void WriteLineToFile(const std::string& line, const std::string& fileName) {
    if (fileName.empty()) return;
    WriteFileBytes(fileName, EncodeText(line + "\r\n", TTextEncoding::Ansi));
}

std::string ReadFileText(const std::string& fileName) {
    TStringList lines;
    lines.LoadFromFile(fileName);
    return lines.Text();
}

void ForceDirectoriesOf(const std::string& path) {
    TStringList parts;
    SplitText(path, "/", parts);
    std::string prefix;
    for (int i = 0; i < parts.Count(); ++i) {
        prefix += (i ? "/" : "") + parts[i];
        if (prefix.empty() || DirectoryExists(prefix)) continue;
        ::mkdir(prefix.c_str(), 0777);  // a failure shows later, when the folder is used
    }
}
