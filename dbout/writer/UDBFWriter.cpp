#include "UDBFWriter.h"

#include "UBatchOperateExecutor.h"
#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "UOneByOneExecutor.h"
#include "USimpleUpsertExecutor.h"
#include "UStrUtils.h"

namespace {

void Run(TDrvConnection& connection, const std::string& sql) {
    auto command = connection.CreateCommand();
    command->SetConnection(&connection);
    command->SetSQL(sql);
    command->Execute();
}

}  // namespace

TDacDBWriter::TDacDBWriter() = default;
TDacDBWriter::~TDacDBWriter() = default;

void TDacDBWriter::SetTableStruct(TTableStruct* tableStruct) {
    tableStruct_ = tableStruct;
    creator_.SetTableStruct(tableStruct);
}

const std::string& TDacDBWriter::GetImportMode() const { return tableStruct_->ImportMode; }

const TStringList& TDacDBWriter::GetFieldNames() { return tableStruct_->FieldNames; }

void TDacDBWriter::ClearTableForReplace() {
    if (LowerCase(GetImportMode()) != "replace") return;
    try {
        Run(*connection_, creator_.GetTruncateSql());
    } catch (const Exception&) {
        const std::string sql = creator_.GetDeleteSql();
        try {
            Run(*connection_, sql);
        } catch (const Exception& e) {
            throw Exception(sql + "\r\n\r\n" + e.what());
        }
    }
}

void TDacDBWriter::BeforeWork() {
    row_ = 0;
    if (GetFieldNames().IsEmpty()) throw Exception("FieldNames is not init.");
    if (!connection_) throw Exception("The database writer has no connection");
    ClearTableForReplace();
    ChooseWriteMethod();
    if (writeMethod_ == "batch_operate") executor_ = std::make_unique<TBatchOperateExecutor>();
    else if (writeMethod_ == "simple_upsert") executor_ = std::make_unique<TSimpleUpsertExecutor>();
    else executor_ = std::make_unique<TOneByOneExecutor>();
    executor_->SetSqlCreator(&creator_);
    executor_->SetConnection(connection_);
    executor_->Prepare();
}

void TDacDBWriter::AfterWork() {
    if (!executor_) return;
    executor_->Finish();
    executor_.reset();
}

void TDacDBWriter::NewRecord() { executor_->NewRow(); }

void TDacDBWriter::SetValue(int index, const std::string& text) { executor_->SetValue(row_, index, text); }

void TDacDBWriter::Write() {
    const int row = row_++;
    executor_->WriteRow(row);
}

bool TDacDBWriter::IsBatchMode() { return writeMethod_ != "one_by_one" && writeMethod_ != "simple_upsert"; }

std::string TDacDBWriter::GetErrorMessage() {
    auto* batch = dynamic_cast<TBatchOperateExecutor*>(executor_.get());
    std::string text;
    if (batch)
        for (const auto& line : batch->FailedSourceRows()) text += "\r\n" + line;
    return text;
}

std::string TDacDBWriter::GetErrorDetail() {
    std::string text;
    if (executor_)
        for (const auto& line : executor_->Errors().Items()) text += line + "\r\n";
    return text;
}

int TDacDBWriter::GetErrorCount() {
    auto* batch = dynamic_cast<TBatchOperateExecutor*>(executor_.get());
    return batch ? batch->FailedRows() : 0;
}

void TDacDBWriter::Flush() {
    if (executor_) executor_->Flush();
}

std::string TDacDBWriter::GetTargetDescription() { return "To Table: " + creator_.GetFullTableName(); }

bool TDacDBWriter::NeedSourceSample() { return tableStruct_->NeedReadSourceSample(); }

void TDacDBWriter::ReadSourceSample(const TSampleRows& rows) { tableStruct_->ReadSourceSample(rows); }

void TDBFWriter::ChooseWriteMethod() {
    const std::string mode = LowerCase(GetImportMode());
    if (mode == "append" || mode == "replace") SetWriteMethod("batch_operate");
    else if (mode == "upsert") SetWriteMethod("simple_upsert");
    else SetWriteMethod("one_by_one");
}
