// UFileWriter.h — the data writer base of a file target: a file name that may carry date
// macros ("#yyyy#" …), an encoding name ("ANSI", "UTF-8", "UTF-8 + BOM", "Unicode",
// "Unicode Big Endian"), the output field names and the source field names and types.
#pragma once
#include <map>
#include <string>

#include "UDataWriter.h"
#include "UFieldTypes.h"

class TFileWriter : public TDataWriter {
public:
    void SetEncoding(const std::string& name) { encoding_ = name; }
    const std::string& Encoding() const { return encoding_; }
    // Keeps the name as given and writes to it with its date macros replaced (now).
    void SetFileName(const std::string& name);
    const std::string& FileNameSpec() const { return fileNameSpec_; }
    const std::string& FileName() const { return fileName_; }
    void SetFieldNames(const TStringList& names) { fieldNames_ = names; }
    const TStringList& SourceFieldNames() const { return sourceFieldNames_; }
    void SetSourceFieldNames(const TStringList& names) { sourceFieldNames_ = names; }
    const std::string& SourceName() const { return sourceName_; }
    // Creates every missing folder of the file's folder.
    void ForceFileFolder();
    // Keeps the destination structure (not owned) and takes its field names.
    virtual void SetTableStruct(TTableStruct* tableStruct);

    const TStringList& GetFieldNames() override { return fieldNames_; }
    // "To File: " + the file name.
    std::string GetTargetDescription() override { return "To File: " + fileName_; }
    // Source name, field names (when none are set yet), source field names and types.
    void InitBySourceTableStruct(TTableStruct& tableStruct) override;

protected:
    // The type of the source field at output position i; ftUnknown when none is known.
    TFieldType SourceFieldType(int index) const;

    std::string sourceName_;
    std::map<std::string, TFieldType> fieldTypes_;
    std::string encoding_;
    std::string fileNameSpec_, fileName_;
    TStringList fieldNames_, sourceFieldNames_;
    TTableStruct* tableStruct_ = nullptr;
};
