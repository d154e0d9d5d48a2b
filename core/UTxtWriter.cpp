#include "UTxtWriter.h"

void TTxtWriter::QuoteValue(std::string_view value, std::string& out) const {
    out += quote_;
    for (char c : value) {
        if (c == quote_ && quote_ == '"') {
            out += c;
            out += c;
        } else if (removeLineBreaks_ && c == '\r') {
            out += ' ';
        } else if (removeLineBreaks_ && c == '\n') {
            continue;
        } else {
            out += c;
        }
    }
    out += quote_;
}

void TTxtWriter::WriteHeaderLine() {
    std::string text;
    const int count = fieldNames_.Count();
    for (int i = 0; i < count; ++i) {
        QuoteValue(fieldNames_[i], text);
        if (i + 1 < count || trailingDelimiter_) text += delimiter_;
    }
    text += "\r\n";
    WriteText(text);
}

void TTxtWriter::BeforeWork() {
    OpenFile();
    if (writeHeader_) WriteHeaderLine();
}

void TTxtWriter::SetValue(int index, const std::string& text) {
    if (!quoteAll_ && IsNumericFieldType(SourceFieldType(index)))
        line_ += text;
    else
        QuoteValue(text, line_);
    if (index + 1 < fieldNames_.Count() || trailingDelimiter_) line_ += delimiter_;
}

void TTxtWriter::Write() {
    line_ += "\r\n";
    WriteText(line_);
}
