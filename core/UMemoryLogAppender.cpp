#include "UMemoryLogAppender.h"

#include "UDateTime.h"
#include "ULog.h"
#include "UUnicode.h"

void TMemoryLogAppender::Append(const std::string& line) {
    lines_.Add(FormatDateTime("yyyy-mm-dd hh:mm:ss:zzz", Now(), TLog::FormatSettings()) + "\t" + line);
    TrimToMaxLength();
}

void TMemoryLogAppender::TrimToMaxLength() {
    if (maxLength_ <= 0) return;
    // The check costs a copy of the whole text, so it runs only on every 1001st append.
    if (appendCount_ < 1000) {
        ++appendCount_;
        return;
    }
    appendCount_ = 0;
    const std::string text = GetText();
    const size_t length = Utf8Length(text);
    if (length <= size_t(maxLength_)) return;
    const size_t keep = maxLength_ > 6 ? size_t(maxLength_ - 6) : 0;
    lines_.SetText("......" + text.substr(Utf8Offset(text, length - keep)));
}
