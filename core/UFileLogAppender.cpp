#include "UFileLogAppender.h"

#include <cstdio>

#include "UDateTime.h"
#include "UEnvironmentLocale.h"
#include "UException.h"
#include "ULog.h"
#include "UTextFile.h"

TTextEncoding LogFileEncoding() {
    return EnvironmentCharsetIsUtf8() ? TTextEncoding::Utf8 : TTextEncoding::Ansi;
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
    if (fileName.empty()) return;
    const std::string line =
        "[" + FormatDateTime("yyyy-mm-dd hh:mm:ss:zzz", Now(), TLog::FormatSettings()) + "] " + text + "\r\n";
    try {
        AppendFileBytes(fileName, EncodeText(line, LogFileEncoding()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n(%s)\n", line.substr(0, line.size() - 2).c_str(), e.what());
    }
}

void TFileLogAppender::Append(const std::string& line) {
    if (fileName_.empty()) return;
    std::lock_guard<std::mutex> guard(lock_);
    AppendLogLine(fileName_, line);
}
