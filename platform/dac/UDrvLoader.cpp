#include "UDrvLoader.h"

#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UDrvMetaData.h"
#include "UDrvTransaction.h"
#include "UException.h"
#include "USQLInfo.h"

TDrvLoader::TDrvLoader() = default;

TDrvLoader::~TDrvLoader() = default;

TDrvTransaction* TDrvLoader::UsedTransaction() const {
    if (transaction_) return transaction_;
    return connection_ ? &connection_->InternalTransaction() : nullptr;
}

std::unique_ptr<TDrvCommand> TDrvLoader::CreateCommand() { return connection_->CreateCommand(); }

void TDrvLoader::CreateColumns() {
    if (!connection_) throw Exception("Connection is not defined");
    auto meta = connection_->CreateMetaData();
    meta->SetConnection(connection_);
    const TMemData columns = meta->GetMetaData("Columns", {"TABLE_NAME=" + tableName_});
    columns_.clear();
    for (size_t i = 0; i < columns.Rows.size(); ++i) AddColumn(columns.Value(i, "COLUMN_NAME").AsString());
}

void TDrvLoader::Prepare() {
    if (!connection_) throw Exception("Connection is not defined");
    if (tableName_.empty()) throw Exception("Table name is not defined");
    if (columns_.empty()) throw Exception("Loader has no columns");
    const TSQLInfo& info = connection_->SQLInfo();
    std::string names, values;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (i) {
            names += ", ";
            values += ", ";
        }
        names += info.QuoteIfNeeded(columns_[i].Name);
        values += ":p" + std::to_string(i + 1);
    }
    command_ = CreateCommand();
    command_->SetConnection(connection_);
    command_->SetSQL("INSERT INTO " + info.NormalizeName(tableName_, true) + " (" + names + ") VALUES (" + values + ")");
    for (size_t i = 0; i < columns_.size() && i < command_->Params().Count(); ++i)
        command_->Params()[i].SetDataType(columns_[i].DataType);
    command_->Prepare();
    currentRow_ = 0;
    rowPending_ = false;
    loadedRows_ = 0;
}

void TDrvLoader::FlushRow() {
    if (!rowPending_) return;
    rowPending_ = false;
    command_->Execute();
    for (size_t i = 0; i < command_->Params().Count(); ++i) command_->Params()[i].SetValue(TDacValue());
    ++loadedRows_;
    DoAfterRow();
}

void TDrvLoader::PutColumnData(int column, int64_t row, const TDacValue& value) {
    if (!command_) throw Exception("Loader is not prepared");
    if (column < 0 || size_t(column) >= command_->Params().Count())
        throw Exception("Loader column index out of range: " + std::to_string(column));
    if (row < currentRow_) throw Exception("Loader rows must be put in rising order");
    if (row > currentRow_) {
        FlushRow();
        currentRow_ = row;
    }
    rowPending_ = true;
    command_->Params()[size_t(column)].SetValue(value);
}

void TDrvLoader::Finish() {
    if (!command_) return;
    FlushRow();
    command_->Unprepare();
    command_.reset();
}

bool TDrvLoader::SetProp(int, const TDacValue&) { return false; }

bool TDrvLoader::GetProp(int, TDacValue&) const { return false; }
