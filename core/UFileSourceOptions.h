// UFileSourceOptions.h — the source options of a file-based source: a file name ("SourceFile",
// read also from the older "DataFile") or a URL ("SourceUrl") that is downloaded into the file
// before the conversion, and the file-name column switches handed to the reader.
#pragma once
#include <string>

#include "USourceOptions.h"

class TFileSourceOptions : public TSourceOptions {
public:
    // Handed to the reader: an extra last column holds the file's name, without its
    // extension when WithoutExt. Not stored in the session file.
    bool FileNameAsColumn = false;
    bool WithoutExt = false;
    std::string SourceFile;
    std::string SourceUrl;

    virtual std::string GetSourceFile() { return SourceFile; }
    // The file, and the source name and display name: its name without folder and extension.
    virtual void SetSourceFile(const std::string& fileName);
    // Downloads SourceUrl into SourceFile (logged on "cmdline"). Throws "Download exception: "
    // + the reason.
    void Download();
    // The authorities to trust for HTTPS instead of the system's (tests use their own).
    void SetDownloadCaFile(const std::string& fileName) { caFile_ = fileName; }

    // The base's keys, then "SourceFile" and "SourceUrl".
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // The base's keys, "SourceFile" (else "DataFile") and "SourceUrl"; a URL source is
    // downloaded on the command line, and in the window when the file is missing.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    // For "SetType1To1" the URLs (with one) or the files differ: false; then the base's.
    bool SameAs(TDataConvertModel& other) override;
    // The raw reader (a TFileReader) gets the file-name column switches.
    void PrepareDataReader() override;
    void CheckSelectedColumns() override {}
    // All columns selected and handed to the table structure, which types them from the
    // sample rows.
    void RefreshTableStruct() override;
    // The URL when set, else the file.
    std::string GetSourceDescription() override { return SourceUrl.empty() ? SourceFile : SourceUrl; }
    // The file's name without folder.
    std::string GetSourceItemName() override;
    void SetSourceItem(const std::string& item) override { SetSourceFile(item); }
    // "url" (any case) sets SourceUrl; other names are ignored.
    void SetSourceProperty(const std::string& name, const std::string& value) override;
    // "url" gives SourceUrl, "datafile" SourceFile (any case); else empty.
    std::string GetSourceProperty(const std::string& name) override;

private:
    std::string caFile_;
};
