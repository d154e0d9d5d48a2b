// UMemoryLogAppender.h — an appender that keeps its lines in memory, each prefixed with the
// local time and a TAB. With a maximum length set, every 1001st append checks the kept text
// and cuts it to its last characters behind "......".
#pragma once
#include <string>

#include "ULogAppender.h"
#include "UStringList.h"

class TMemoryLogAppender : public TLogAppender {
public:
    TMemoryLogAppender() = default;

    void Append(const std::string& line) override;
    // All kept lines, each followed by CR LF.
    std::string GetText() const { return lines_.Text(); }
    void Clear() { lines_.Clear(); }
    int LineCount() const { return lines_.Count(); }

    // Maximum length of the kept text in characters; 0 (the default) keeps everything.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }

private:
    void TrimToMaxLength();

    TStringList lines_;
    int maxLength_ = 0;
    int appendCount_ = 0;
};
