#include "UOneByOneExecutor.h"

#include "UDBHelper.h"
#include "UDBObjectFactory.h"
#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UDrvTransaction.h"
#include "UException.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "UStrUtils.h"

namespace {

bool IsDateGroup(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

}  // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;

TOneByOneExecutor::~TOneByOneExecutor() {
    try {
        if (transaction_ && transaction_->Active()) transaction_->Commit();
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error(std::string("TOneByOneExecutor: commit failed: ") + e.what());
    }
}

void TOneByOneExecutor::Prepare() {
    TSqlCreator& creator = *SqlCreator();
    dateLog_.clear();
    helper_ = TDBObjectFactory::CreateDBHelper(creator.TableStruct()->DBType());
    SetBatchSize(helper_->GetCommitCount());
    useTransaction_ = helper_->UseTransaction();
    TDrvTransaction& transaction = Connection()->InternalTransaction();
    if (useTransaction_ && transaction.Active()) transaction.Rollback();

    const std::string sql = creator.GetStatementSql();
    SetKeyMatching(creator.KeyColumn() >= 0 ? kmUpdate : kmNone);
    try {
        command_ = Connection()->CreateCommand();
        command_->SetConnection(Connection());
        command_->SetSQL(sql);
        prepared_ = !creator.HasLobColumns();
        if (prepared_) command_->Prepare();
        if (useTransaction_) {
            transaction.StartTransaction();
            transaction_ = &transaction;
        }
        params_.clear();
        for (int c = 0; c < creator.ColumnCount(); ++c)
            params_.push_back(command_->Params().Find(creator.GetParamName(c)));
    } catch (const Exception& e) {
        throw Exception(sql + "\r\n" + e.what());
    }
    NewRow();
}

void TOneByOneExecutor::SetParam(int column, const TCellValue& cell) {
    if (IsDateGroup(SqlCreator()->GetColumnFieldType(column)))
        dateLog_ += SqlCreator()->TableStruct()->FieldNames[column] + "=>\"" + cell.Shown() + "\"    ";
    TParamDesc* param = params_[size_t(column)];
    if (!param) return;  // the column's parameter is not in the statement
    SetParamValue("TOneByOneExecutor.SetValue", column, cell, param->ValueAt(0));
}

void TOneByOneExecutor::WriteRow(int row) {
    SetCurrentRow(row);
    try {
        static const TCellValue kNoCell;
        for (int c = 0; c < int(params_.size()); ++c) SetParam(c, size_t(c) < values_.size() ? values_[size_t(c)] : kNoCell);
        try {
            command_->Execute();
            if (Tally().KeyMatching == kmUpdate) CountKeyMatch(command_->RowsAffected(), false);
            else CountWritten(1);
        } catch (const Exception& e) {
            StopRunOnRefusedWrite(e, origin_);
            if (row <= 20 && !dateLog_.empty()) {
                TLog::GlobalLogger().Error("In TDacDBWriter.Write, All Date: " + dateLog_);
                dateLog_.clear();
            }
            throw Exception(command_->UserSQL() + "\r\n" + e.what());
        }
    } catch (...) {
        dateLog_.clear();
        NewRow();
        throw;
    }
    dateLog_.clear();
    NewRow();
    if (transaction_ && BatchSize() > 0 && (row + 1) % BatchSize() == 0) {
        transaction_->Commit();
        transaction_->StartTransaction();
    }
}

void TOneByOneExecutor::Finish() {
    if (transaction_) {
        if (transaction_->Active()) transaction_->Commit();
        transaction_ = nullptr;
    }
    if (command_ && command_->IsPrepared()) command_->Unprepare();
    dateLog_.clear();
}
