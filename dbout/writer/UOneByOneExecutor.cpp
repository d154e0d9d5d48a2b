#include "UOneByOneExecutor.h"

#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "USqlCreator.h"
#include "UStrUtils.h"

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::Prepare() {
    TSqlCreator& creator = *SqlCreator();
    const std::string sql = creator.GetStatementSql();
    try {
        command_ = Connection()->CreateCommand();
        command_->SetConnection(Connection());
        command_->SetSQL(sql);
        command_->Prepare();
        params_.clear();
        for (int c = 0; c < creator.ColumnCount(); ++c) params_.push_back(command_->Params().Find(creator.GetParamName(c)));
    } catch (const Exception& e) {
        throw Exception(sql + "\r\n" + e.what());
    }
    NewRow();
}

void TOneByOneExecutor::SetParam(int column, const std::string& text) {
    TParamDesc* param = params_[size_t(column)];
    if (!param) return;  // the column's parameter is not in the statement
    param->SetValue(ParamValue("TOneByOneExecutor.SetValue", column, text));
}

void TOneByOneExecutor::WriteRow(int) {
    try {
        for (int c = 0; c < int(params_.size()); ++c) SetParam(c, size_t(c) < values_.size() ? values_[size_t(c)] : "");
        try {
            command_->Execute();
        } catch (const Exception& e) {
            throw Exception(command_->UserSQL() + "\r\n" + e.what());
        }
    } catch (...) {
        NewRow();
        throw;
    }
    NewRow();
}

void TOneByOneExecutor::Finish() {
    if (command_ && command_->IsPrepared()) command_->Unprepare();
}
