#include "UFileReader.h"

#include "UBlockTextReader.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UTxtFileLineCounter.h"

void TFileReader::SetFileName(const std::string& fileName) {
    if (!FileExists(fileName)) throw EFileError("Can not find file: " + fileName);
    if (GetFileSizeBytes(fileName) == 0) throw EFileError("The file is empty: " + fileName);
    fileName_ = fileName;
    if (CanCountLines()) lineCount_ = TFileLineCountCache::GetLineCount(fileName);
}

std::string TFileReader::GetFieldName(int index) {
    if (FileNameAsColumn && index == FieldNames.Count()) return "FileName";
    if (index < 0 || index >= FieldNames.Count()) throw EConvertError("Column index out of range: " + std::to_string(index));
    return FieldNames[index];
}

std::string TFileReader::GetValue(int index) {
    if (FileNameAsColumn && index == FieldNames.Count()) {
        const std::string name = ExtractFileName(fileName_);
        return WithoutExt ? RemoveFileExt(name) : name;
    }
    return GetFieldText(index);
}

void TFileReader::FilteredCell(int index, TCellValue& cell) {
    if (FileNameAsColumn && index == FieldNames.Count())
        cell.SetShown(GetValue(index));
    else
        GetFieldCell(index, cell);
}

std::string TFileReader::GetBadFileName() {
    const std::string ext = ExtractFileExt(fileName_);
    const bool csv = ext == ".txt" || ext == ".xls" || ext == ".xlsx";
    return RemoveFileExt(fileName_) + "_bad" + (csv ? ".csv" : ".txt");
}

void TFileReader::LogFileInfo() {
    if (TDebugHelper::HasKey(fileName_)) return;
    TDebugHelper::AddKey(fileName_);
    TLogger& log = TLog::GlobalLogger();
    log.Debug(fileName_);
    try {
        log.Debug(GetFileSizeText(fileName_, TLog::FormatSettings()));
        if (CanCountLines()) log.Debug(std::to_string(lineCount_) + " lines");
        if (CanPreviewText()) log.Debug(GetFilePreviewText(fileName_, lineCount_));
    } catch (const std::exception& e) {
        log.Debug(e.what());
    }
}
