// UFlatFileWriter.h — a file writer with an output stream: it backs up an existing file to
// ".bak", writes the byte-order mark of its encoding and writes texts in that encoding through
// a buffer of its own, so records cost no system call each.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "UFileWriter.h"

class TFlatFileWriter : public TFileWriter {
public:
    TFlatFileWriter() = default;
    TFlatFileWriter(const TFlatFileWriter&) = delete;
    TFlatFileWriter& operator=(const TFlatFileWriter&) = delete;
    // Closes the file; write failures at this point are lost (call AfterWork to see them).
    ~TFlatFileWriter() override;

    // Creates the file's folders; moves an existing file to name + ".bak" (replacing an older
    // backup); creates the file and writes the byte-order mark. With `append` an existing file
    // is kept and extended instead (no backup, no mark). Throws EFileError.
    void OpenFile(bool append = false);
    // EF BB BF for "UTF-8 + BOM", FF FE for "Unicode", FE FF for "Unicode Big Endian".
    void WriteBom();
    // The UTF-8 text in the encoding: "ANSI" the system code page (a missing character
    // becomes "?"), names holding "UTF-8" UTF-8, "Unicode Big Endian" UTF-16 BE, anything else
    // UTF-16 LE. Throws EFileError when the file is not open.
    void WriteText(std::string_view text);
    bool IsOpen() const { return file_ != nullptr; }
    // Writes out the buffer and closes the file. Throws EFileError when that fails.
    void CloseFile();

    // Closes the stream.
    void AfterWork() override { CloseFile(); }

protected:
    void FlushBuffer();

    std::string line_;

private:
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::u16string units_;
};
