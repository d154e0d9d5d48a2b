#include "UBatchOperateExecutor.h"

#include <utility>

#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "ULog.h"

namespace {

bool IsDateGroup(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

bool IsLobGroup(TFieldType t) {
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob || t == ftMemo || t == ftFmtMemo ||
           t == ftOraClob || t == ftWideMemo;
}

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;
TBatchOperateExecutor::~TBatchOperateExecutor() = default;

int TBatchOperateExecutor::CalcBatchSize() const {
    int score = 0;
    for (int c = 0; c < SqlCreator()->ColumnCount(); ++c) {
        const TFieldType t = SqlCreator()->GetColumnFieldType(c);
        score += IsDateGroup(t) ? 2 : IsLobGroup(t) ? 5 : 1;
    }
    if (score < 20) return 1000;
    if (score < 25) return 800;
    if (score < 30) return 600;
    if (score < 35) return 500;
    if (score < 40) return 400;
    if (score < 45) return 300;
    if (score < 50) return 200;
    return 100;
}

void TBatchOperateExecutor::Prepare() {
    TSqlCreator& creator = *SqlCreator();
    const std::string sql = creator.GetInsertParamsSql();
    SetBatchSize(CalcBatchSize());
    try {
        command_ = Connection()->CreateCommand();
        command_->SetConnection(Connection());
        command_->SetSQL(sql);
        params_.clear();
        for (int c = 0; c < creator.ColumnCount(); ++c) {
            TParamDesc* p = command_->Params().Find(creator.GetParamName(c));
            if (p) p->SetArraySize(size_t(BatchSize()));
            params_.push_back(p);
        }
    } catch (const Exception& e) {
        throw Exception(sql + "\r\n" + e.what());
    }
    insert_ = creator.GetInsertTemplate();
    ClearQueue();
    NewRow();
}

void TBatchOperateExecutor::WriteRow(int row) {
    SetCurrentRow(row);
    const size_t slot = queue_.size();
    try {
        for (int c = 0; c < int(params_.size()); ++c) {
            if (!params_[size_t(c)]) continue;
            static const TCellValue kNoCell;
            static const std::string kWho = "TBatchOperateExecutor.SetValue";
            const TCellValue& cell = size_t(c) < values_.size() ? values_[size_t(c)] : kNoCell;
            SetParamValue(kWho, c, cell, params_[size_t(c)]->ValueAt(slot));
        }
    } catch (const Exception& e) {
        RejectCurrentRow(row, e);
    }
    QueueCurrentRow(row);
    if (int(queue_.size()) == BatchSize()) ExecuteBatch(BatchSize());
}

void TBatchOperateExecutor::Flush() {
    if (!queue_.empty()) ExecuteBatch(int(queue_.size()));
}

void TBatchOperateExecutor::Finish() {}

void TBatchOperateExecutor::ExecuteBatch(int count) {
    // The queue is emptied whatever happens: its rows are written, reported, or lost with a
    // run that the storage stopped.
    try {
        SendBatch(count);
    } catch (...) {
        ClearQueue();
        throw;
    }
    ClearQueue();
}

void TBatchOperateExecutor::SendBatch(int count) {
    // The failed rows reported from here on are this batch's.
    ResetFailures();
    BeginSending();
    try {
        command_->ExecuteBatch(count, 0);
        CountWritten(count);
    } catch (const Exception& e) {
        TLog::GlobalLogger().Debug("TBatchOperateExecutor.ExecureBatch \r\n" + std::string(e.what()));
        // The rows the failed execution wrote stay written; the rest are repeated.
        const int processed = std::max(0, std::min(command_->ParamsProcessed(), count));
        StopQueueOnRefusedWrite(e);
        CountWritten(processed);
        RepeatRowByRow(size_t(processed),
                       [&](size_t k) { return SqlCreator()->LiteralStatement(insert_, queue_[k].Values); });
    }
}
