#include "UFileWriter.h"

#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "UTableStruct.h"
#include "UTimeHelpers.h"

void TFileWriter::SetFileName(const std::string& name) {
    fileNameSpec_ = name;
    fileName_ = ReplaceDateMacros(name);
}

void TFileWriter::ForceFileFolder() {
    ForceDirectoriesOf(ExtractFileDir(fileName_));
}

void TFileWriter::SetTableStruct(TTableStruct* tableStruct) {
    tableStruct_ = tableStruct;
    if (tableStruct_) fieldNames_ = tableStruct_->FieldNames;
}

void TFileWriter::InitBySourceTableStruct(TTableStruct& tableStruct) {
    sourceName_ = tableStruct.TableName;
    if (fieldNames_.Count() == 0) fieldNames_ = tableStruct.FieldNames;
    sourceFieldNames_ = tableStruct.FieldNames;
    fieldTypes_ = tableStruct.FieldTypes;
}

TFieldType TFileWriter::SourceFieldType(int index) const {
    if (index < 0 || index >= sourceFieldNames_.Count()) return ftUnknown;
    const auto found = fieldTypes_.find(sourceFieldNames_[index]);
    return found == fieldTypes_.end() ? ftUnknown : found->second;
}
