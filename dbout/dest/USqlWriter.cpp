#include "USqlWriter.h"

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

constexpr const char* kStatementEnd = ";\r\n";

}  // namespace

TSqlWriter::TSqlWriter(const TFormatSettings& fs) : creator_(fs) {}

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
    TFlatFileWriter::SetTableStruct(tableStruct);
    if (tableStruct) creator_.SetTableStruct(tableStruct);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& tableStruct) {
    TFlatFileWriter::InitBySourceTableStruct(tableStruct);
    creator_.SetSourceFieldTypes(fieldTypes_);
}

void TSqlWriter::BeforeWork() {
    if (!tableStruct_) throw Exception("TSqlWriter.BeforeWork: no table structure");
    try {
        template_ = creator_.GetStatementTemplate();
    } catch (const Exception& e) {
        throw Exception("TSqlWriter.BeforeWork: no SQL text for the load type " + tableStruct_->ImportMode +
                        " of table " + tableStruct_->TableName + "\n" + e.what());
    }
    OpenFile();
    if (LowerCase(tableStruct_->ImportMode) == "replace") WriteText(creator_.GetDeleteSql() + kStatementEnd);
    row_.assign(size_t(fieldNames_.Count()), TCellValue());
}

void TSqlWriter::NewRecord() { row_.assign(size_t(fieldNames_.Count()), TCellValue()); }

void TSqlWriter::SetValue(int index, const std::string& text) {
    TCellValue cell;
    cell.SetShown(text);
    SetCell(index, cell);
}

void TSqlWriter::SetCell(int index, const TCellValue& cell) {
    if (index < 0) throw Exception(Format("TSqlWriter.SetValue: no column %d", index));
    if (size_t(index) >= row_.size()) row_.resize(size_t(index) + 1);
    row_[size_t(index)] = cell;
}

std::string TSqlWriter::CurrentStatement() { return creator_.LiteralStatement(template_, row_); }

void TSqlWriter::Write() { WriteText(CurrentStatement() + kStatementEnd); }
