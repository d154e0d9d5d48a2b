// UFileSourceOptions.h — INTERFACE ONLY: the source options of a file-based source, as the
// session, its item and the folder choice use them. The converter-engine work implements
// the class (the "SourceFile"/"DataFile" and "SourceUrl" keys, the download of a URL source);
// until then only the members below exist and every file source implements them itself.
#pragma once
#include <string>

#include "USourceOptions.h"

class TFileSourceOptions : public TSourceOptions {
public:
    // Handed to the reader: an extra last column holds the file's name, without its
    // extension when WithoutExt. Not stored in the session file.
    bool FileNameAsColumn = false;
    bool WithoutExt = false;

    virtual std::string GetSourceFile() = 0;
    virtual void SetSourceFile(const std::string& fileName) = 0;
};
