#include "UDBWriteExecutor.h"

#include <cerrno>
#include <cmath>

#include "UDacError.h"
#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "UStrUtils.h"

void TDBWriteExecutor::NewRow() {
    const size_t count = size_t(creator_ ? creator_->ColumnCount() : 0);
    if (values_.empty() && !spareRows_.empty()) {
        values_ = std::move(spareRows_.back());
        spareRows_.pop_back();
    }
    // Every cell as new, its text's buffer kept.
    values_.resize(count);
    for (TCellValue& cell : values_) {
        cell.Kind = ckShown;
        cell.Number = 0;
        cell.Boolean = false;
        cell.Date1904 = false;
        cell.Source = nullptr;
        cell.Text.clear();
    }
}

void TDBWriteExecutor::ClearQueue() {
    for (TQueuedRow& row : queue_) spareRows_.push_back(std::move(row.Values));
    queue_.clear();
}

void TDBWriteExecutor::SetValue(int, int column, const std::string& text) {
    if (column < 0) return;
    if (size_t(column) >= values_.size()) values_.resize(size_t(column) + 1);
    values_[size_t(column)].SetShown(text);
}

void TDBWriteExecutor::SetCell(int, int column, const TCellValue& cell) {
    if (column < 0) return;
    if (size_t(column) >= values_.size()) values_.resize(size_t(column) + 1);
    values_[size_t(column)] = cell;
}

bool TDBWriteExecutor::IsValueTooLargeError(const std::string& message) {
    return message.find("ORA-12899") != std::string::npos;
}

void TDBWriteExecutor::StopOnRefusedWrite(const std::exception& e, const std::string& note) {
    const std::string tail = note.empty() ? note : "\r\n" + note;
    if (const auto* io = dynamic_cast<const EInOutError*>(&e)) throw EInOutError(io->Message() + tail, io->ErrorCode());
    const auto* da = dynamic_cast<const EDAError*>(&e);
    if (!da || !da->IsWriteRefused()) return;
    const int code = da->ErrorCode() & 0xFF;
    const int error = code == 13 ? ENOSPC : code == 5 ? EWOULDBLOCK : code == 8 ? EROFS : EIO;
    throw EInOutError(da->Message() + tail, error);
}

void TDBWriteExecutor::StopRunOnRefusedWrite(const std::exception& e, const TRowOrigin& at) {
    StopRunOnRefusedWrite(e, std::vector<TRowOrigin>{at}, tally_.Written);
}

void TDBWriteExecutor::StopRunOnRefusedWrite(const std::exception& e, const std::vector<TRowOrigin>& unsettled,
                                             int writtenBefore) {
    try {
        StopOnRefusedWrite(e, std::to_string(tally_.Written) + " rows of this run were written before it.");
    } catch (const EInOutError&) {
        if (!unsettled.empty()) tally_.StoppedAt = unsettled.front();
        tally_.Unsettled = unsettled;
        tally_.WrittenBeforeUnsettled = writtenBefore;
        throw;
    }
}

void TDBWriteExecutor::CountKeyMatch(long long matched, bool inserted) {
    if (matched == 0) {
        if (tally_.FirstUnmatched.Row == 0) tally_.FirstUnmatched = origin_;
        if (!inserted) {
            ++tally_.Unmatched;
            return;
        }
        ++tally_.Inserted;
    } else if (matched > 1) {
        if (tally_.FirstMultiMatched.Row == 0) tally_.FirstMultiMatched = origin_;
        ++tally_.MultiMatched;
    }
    ++tally_.Written;
}

void TDBWriteExecutor::AddError(int rowNumber, const std::string& message, const std::string& detail) {
    if (errorLineCount_ == kMaxErrorLines) {
        errors_.Add("Write Error Count>50");
        ++errorLineCount_;
    }
    if (errorLineCount_ > kMaxErrorLines) return;
    std::string line = "At: " + std::to_string(rowNumber) + ", " + message;
    if (!IsValueTooLargeError(message) && !detail.empty()) line += "\r\n" + detail;
    errors_.Add(line);
    TLog::GlobalLogger().Error(line);
    ++errorLineCount_;
}

std::string TDBWriteExecutor::GetErrorDetail() const {
    std::string text;
    for (const auto& line : errors_.Items()) text += line + "\r\n";
    return text;
}

void TDBWriteExecutor::ResetFailures() {
    refusedRows_.clear();
    errors_.Clear();
}

void TDBWriteExecutor::AddFailedRow(const std::vector<TCellValue>& row, const TRowOrigin& origin,
                                    const std::string& message) {
    TFailedRow failed;
    failed.Values.reserve(row.size());
    for (const TCellValue& cell : row) failed.Values.push_back(cell.Shown());
    failed.Origin = origin;
    failed.Message = message;
    refusedRows_.push_back(std::move(failed));
}

std::string TDBWriteExecutor::FailedValues() const {
    std::string text;
    for (const auto& row : refusedRows_) {
        text += "\r\n";
        for (size_t c = 0; c < row.Values.size(); ++c) text += (c ? "\t" : "") + row.Values[c];
    }
    return text;
}

long long TDBWriteExecutor::ExecuteSql(const std::string& sql) {
    if (!connection_) throw Exception("The write executor has no connection");
    auto command = connection_->CreateCommand();
    command->SetConnection(connection_);
    command->SetSQL(sql);
    command->Execute();
    return command->RowsAffected();
}

namespace {

// A stored number as it is; a whole one that fits as an integer, so that integer fields take it.
TDacValue StoredNumber(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return TDacValue::FromInt(static_cast<int64_t>(d));
    return TDacValue::FromFloat(d);
}

}  // namespace

void TDBWriteExecutor::SetParamValue(const std::string& who, int column, const TCellValue& cell, TDacValue& value) {
    static const TFormatSettings kUsEnglish = TFormatSettings::UsEnglish();
    static const std::string kSql = "SQL";
    try {
        const TSqlValue v = creator_->ClassifyCell(column, cell, kSql);
        switch (v.Kind) {
        case TSqlValue::Null: value = TDacValue::Null(); return;
        case TSqlValue::Number: {
            if (v.Stored) {
                value = StoredNumber(v.StoredNumber);
                return;
            }
            int64_t n;
            double d;
            if (v.Value.size() <= 9 && TryStrToInt64(v.Value, n)) value = TDacValue::FromInt(n);
            else if (TSqlCreator::NeedsExactText(v.Value)) value.SetString(v.Value);
            else if (TryStrToFloat(v.Value, d, kUsEnglish)) value = TDacValue::FromFloat(d);
            else value.SetString(v.Value);
            return;
        }
        case TSqlValue::Boolean: value = TDacValue::FromBool(v.Value != "0" && v.Value != "False"); return;
        default: value.SetString(v.Value);
        }
    } catch (const Exception& e) {
        throw Exception(who + " " + creator_->TableStruct()->FieldNames[column] + "\r\n" + e.what());
    }
}

void TDBWriteExecutor::QueueCurrentRow(int row) {
    queue_.push_back({std::move(values_), row, origin_});
    values_.clear();
    NewRow();
}

void TDBWriteExecutor::RejectCurrentRow(int row, const std::exception& e) {
    // Reported as the failed rows of this write, so the caller's bad rows get it and not an
    // older batch's.
    ResetFailures();
    AddFailedRow(values_, origin_, e.what());
    AddError(row + 1, e.what(), std::string());
    NewRow();
    throw;
}

void TDBWriteExecutor::StopQueueOnRefusedWrite(const std::exception& e) {
    // The disk may have refused rows the statement had processed: which of the queue were
    // kept is for the table to tell.
    std::vector<TRowOrigin> unrefused;
    for (const TQueuedRow& q : queue_) {
        bool refused = false;
        for (const TFailedRow& r : refusedRows_)
            refused = refused || (r.Origin.Part == q.Origin.Part && r.Origin.Row == q.Origin.Row);
        if (!refused) unrefused.push_back(q.Origin);
    }
    StopRunOnRefusedWrite(e, unrefused, writtenBeforeQueue_);
}

void TDBWriteExecutor::ReportQueuedRow(const TQueuedRow& row, const std::exception& e, const std::string& sql,
                                       std::string& numbers) {
    StopQueueOnRefusedWrite(e);
    AddError(row.Index + 1, e.what(), sql);
    AddFailedRow(row.Values, row.Origin, e.what());
    numbers += " " + std::to_string(row.Index + 1);
}

void TDBWriteExecutor::RepeatRowByRow(size_t from, const std::function<std::string(size_t position)>& sqlOf) {
    std::string numbers;
    for (size_t k = from; k < queue_.size(); ++k) {
        std::string sql;
        try {
            sql = sqlOf(k);
            ExecuteSql(sql);
            CountWritten(1);
        } catch (const Exception& e) {
            ReportQueuedRow(queue_[k], e, sql, numbers);
        }
    }
    if (!numbers.empty()) throw Exception("Write error at index: " + numbers);
}
