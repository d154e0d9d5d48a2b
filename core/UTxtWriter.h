// UTxtWriter.h — a delimited-text writer: one line per record (CR LF), values enclosed in a
// quote character with embedded quotes doubled and line breaks removed, an optional header
// line of the field names and an optional delimiter after the last field.
#pragma once
#include <string>

#include "UFlatFileWriter.h"

class TTxtWriter : public TFlatFileWriter {
public:
    void SetDelimiter(const std::string& delimiter) { delimiter_ = delimiter; }
    void SetQuote(char quote) { quote_ = quote; }
    void SetWriteHeader(bool value) { writeHeader_ = value; }
    void SetTrailingDelimiter(bool value) { trailingDelimiter_ = value; }
    // When false, values of numeric source fields are written bare.
    void SetQuoteAll(bool value) { quoteAll_ = value; }
    void SetRemoveLineBreaks(bool value) { removeLineBreaks_ = value; }

    // Every field name quoted (quotes inside doubled), delimited, then CR LF.
    void WriteHeaderLine();
    // Appends the value to `out`: quotes doubled (for a double-quote quote character), line
    // breaks removed when asked (CR becomes a blank, LF goes), enclosed in the quote.
    void QuoteValue(std::string_view value, std::string& out) const;

    // Opens the file (backing up an old one) and writes the header line when asked.
    void BeforeWork() override;
    void NewRecord() override { line_.clear(); }
    void SetValue(int index, const std::string& text) override;
    // The line and CR LF.
    void Write() override;

private:
    std::string delimiter_ = ",";
    char quote_ = '"';
    bool writeHeader_ = false;
    bool trailingDelimiter_ = false;
    bool quoteAll_ = true;
    bool removeLineBreaks_ = true;
};
