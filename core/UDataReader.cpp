#include "UDataReader.h"

#include <algorithm>

#include "UFileUtils.h"
#include "USpecialFolders.h"
#include "UStrUtils.h"
#include "UStringHelpers.h"

std::string TDataReader::DescribeOrigin(const TRowOrigin& origin) {
    return " Row " + std::to_string(origin.Row);
}

std::string TDataReader::GetDescription() {
    return "DataReader class " + ClassName() + "\r\n Desc: " + GetSourceDescription();
}

std::string TFilterDataReader::GetDescription() {
    return "FilterDataReader class " + ClassName() + "\r\n " + inner_->GetDescription();
}

int TPartColumnDataReader::InnerColumn(int index) const {
    int column = -1;
    if (!TryStrToInt((*map_)[index], column)) return -1;
    return column;
}

std::string TPartColumnDataReader::GetFieldName(int index) {
    const int j = InnerColumn(index);
    return j < 0 ? std::string() : inner_->GetFieldName(j);
}

std::string TPartColumnDataReader::GetValue(int index) {
    const int j = InnerColumn(index);
    return j < 0 ? std::string() : inner_->GetValue(j);
}

std::string TPartColumnDataReader::FilteredValue(int index) {
    const int j = InnerColumn(index);
    return j < 0 ? std::string() : inner_->FilteredValue(j);
}

void TPartColumnDataReader::FilteredCell(int index, TCellValue& cell) {
    const int j = InnerColumn(index);
    if (j < 0)
        cell.SetShown(std::string_view());
    else
        inner_->FilteredCell(j, cell);
}

int TPartRowDataReader::GetRecordCount() {
    const int total = inner_->GetRecordCount();
    if (total < 0) return std::max(limit_, 0);
    return std::max(std::min(total + 1 - start_, limit_), 0);
}

bool TPartRowDataReader::HasNext() {
    if (GetRecordCount() == 0) return false;
    // Over an unknown total nobody else knows where the window ends.
    if (inner_->GetRecordCount() < 0 && GetRecNo() > limit_) return false;
    return inner_->HasNext();
}

TDataReader* TPartColumnDataReaderAdapter::NewReader(TDataReader* inner, const TStringList* columnMap) {
    reader_.reset();
    reader_ = std::make_unique<TPartColumnDataReader>(inner, columnMap);
    return reader_.get();
}

std::string TDBReader::GetSourceDescription() {
    if (SourceKind != "Table") return "From Query: " + ShortenMiddle(QueryText, 256, 40, 20);
    if (!SchemaName.empty()) return "From Table: " + SchemaName + "." + TableName;
    return "From Table: " + TableName;
}

std::string TDBReader::GetBadFileName() {
    const std::string folder = IncludeTrailingPathDelimiter(DocumentsFolder()) + "Quillmoor";
    ForceDirectories(folder);
    return folder + "/" + LowerCase(TableName) + "_bad.csv";
}
