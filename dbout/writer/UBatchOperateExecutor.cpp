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
            params_[size_t(c)]->SetValue(slot, ParamValue(kWho, c, cell));
        }
    } catch (const Exception& e) {
        // A value that cannot be converted fails its row alone; the row is reported as the
        // failed rows of this write, so the caller's bad rows get it and not an older batch's.
        ResetFailures();
        AddFailedRow(values_, origin_, e.what());
        AddError(row + 1, e.what(), std::string());
        NewRow();
        throw;
    }
    queue_.push_back(std::move(values_));
    queuedRows_.push_back(row);
    queuedOrigins_.push_back(origin_);
    NewRow();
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

void TBatchOperateExecutor::ClearQueue() {
    queue_.clear();
    queuedRows_.clear();
    queuedOrigins_.clear();
}

void TBatchOperateExecutor::SendBatch(int count) {
    // The failed rows reported from here on are this batch's.
    ResetFailures();
    writtenBeforeBatch_ = Tally().Written;
    try {
        command_->ExecuteBatch(count, 0);
        CountWritten(count);
    } catch (const Exception& e) {
        TLog::GlobalLogger().Debug("TBatchOperateExecutor.ExecureBatch \r\n" + std::string(e.what()));
        // The rows the failed execution wrote stay written; the rest are repeated.
        const int processed = std::max(0, std::min(command_->ParamsProcessed(), count));
        // The disk may have refused rows the statement had processed: which of the batch
        // were kept is for the table to tell.
        StopRunOnRefusedWrite(e, UnrefusedOrigins(), writtenBeforeBatch_);
        CountWritten(processed);
        RunRowByRow(processed);
    }
}

std::vector<TRowOrigin> TBatchOperateExecutor::UnrefusedOrigins() const {
    std::vector<TRowOrigin> origins;
    for (const TRowOrigin& o : queuedOrigins_) {
        bool refused = false;
        for (const TFailedRow& r : RefusedRows()) refused = refused || (r.Origin.Part == o.Part && r.Origin.Row == o.Row);
        if (!refused) origins.push_back(o);
    }
    return origins;
}

void TBatchOperateExecutor::RunRowByRow(int from) {
    std::string numbers;
    for (int k = from; k < int(queue_.size()); ++k) {
        std::string sql;
        try {
            sql = SqlCreator()->LiteralStatement(insert_, queue_[size_t(k)]);
            ExecuteSql(sql);
            CountWritten(1);
        } catch (const Exception& e) {
            StopRunOnRefusedWrite(e, UnrefusedOrigins(), writtenBeforeBatch_);
            const int number = queuedRows_[size_t(k)] + 1;
            AddError(number, e.what(), sql);
            AddFailedRow(queue_[size_t(k)], queuedOrigins_[size_t(k)], e.what());
            numbers += " " + std::to_string(number);
        }
    }
    if (FailedRows() > 0) throw Exception("Write error at index: " + numbers);
}
