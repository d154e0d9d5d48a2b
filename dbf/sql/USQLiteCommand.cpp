#include "USQLiteCommand.h"

#include <chrono>
#include <cstring>
#include <thread>
#include "UException.h"
#include "ULiteParserVirtual.h"
#include "USQLiteConnection.h"
#include "USQLiteInfo.h"
#include "USQLiteTypes.h"
#include "UStrUtils.h"

namespace {

bool IsBusy(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_LOCKED_SHAREDCACHE; }

const char kPragmaCursors[] = "table_info index_list index_info foreign_key_list database_list ";

using TClock = std::chrono::steady_clock;

int64_t ElapsedMs(TClock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - since).count();
}

}  // namespace

TSQLiteCommand::TSQLiteCommand() = default;

TSQLiteCommand::~TSQLiteCommand() {
    if (stmt_) sqlite3_finalize(stmt_);
}

void TSQLiteCommand::SetConnection(TDrvConnection* connection) {
    TDrvCommand::SetConnection(connection);
    connection_lite_ = dynamic_cast<TSQLiteConnection*>(connection);
}

void TSQLiteCommand::SetSQL(const std::string& text) {
    TDrvCommand::SetSQL(text);
    remaining_ = 0;
    tail_ = nullptr;
}

std::string TSQLiteCommand::CreateProcCall(const std::string&) {
    throw Exception("SQLite does not support stored procedures");
}

// ---------------------------------------------------------------------------------------
// Parsing

std::string TSQLiteCommand::ParseSQL(const std::string& text, TParamDescs* params) {
    pragmaCursor_ = false;
    statementKind_ = TStatementKind::Unknown;
    paramPlaces_.clear();
    TLiteParser parser(text);
    parser.SetDecSeparator('.');
    std::string result;
    size_t copied = 0;
    std::string lexem;
    bool first = true, pragma = false;
    for (;;) {
        int code = parser.GetNext(lexem);
        if (code == lcEnd) break;
        if (first) {
            first = false;
            switch (code) {
            case lxDELETE: statementKind_ = TStatementKind::Delete; break;
            case lxINSERT: statementKind_ = TStatementKind::Insert; break;
            case lxSELECT:
            case lxWITH: statementKind_ = TStatementKind::Select; break;
            case lxUPDATE: statementKind_ = TStatementKind::Update; break;
            case lxPRAGMA: pragma = true; break;
            default: break;
            }
            continue;
        }
        if (pragma && !pragmaCursor_) {
            if (std::string_view(kPragmaCursors).find(LowerCase(lexem) + " ") != std::string_view::npos) {
                statementKind_ = TStatementKind::Cursor;
                pragmaCursor_ = true;
            }
        }
        if (code != lxColon) continue;
        const size_t colonPos = parser.PrevPos();
        const size_t after = parser.CurrPos();
        code = parser.GetNext(lexem);
        // Only a name right after the colon makes a parameter.
        if (parser.PrevPos() != after) continue;
        if (code != lcIdent && code != lcNumber && !parser.IsKeywordCode(code)) continue;
        std::string name = TSQLiteInfo::Shared().UnQuote(lexem);
        std::string written = ReplaceAll(name, " ", "_");
        result.append(text, copied, colonPos - copied);
        const size_t position = result.size();
        result += ":" + written;
        copied = parser.CurrPos();
        TParamDesc* param = params ? params->Find(name) : params_.Find(name);
        if (params && !param) param = &params->Add(name);
        if (param) paramPlaces_.push_back({param, position});
    }
    result.append(text, copied, std::string::npos);
    return result;
}

void TSQLiteCommand::DetectStatementKind() {
    TLiteParser parser(userSQL_);
    std::string lexem;
    int depth = 0;
    bool pragma = false;
    for (int code; (code = parser.GetNext(lexem)) != lcEnd;) {
        if (pragma) {
            if (std::string_view(kPragmaCursors).find(LowerCase(lexem) + " ") != std::string_view::npos) {
                statementKind_ = TStatementKind::Cursor;
                return;
            }
            continue;
        }
        if (code == lxLeftBracket) ++depth;
        else if (code == lxRightBracket) --depth;
        if (depth > 0) continue;
        switch (code) {
        case lxDELETE: statementKind_ = TStatementKind::Delete; return;
        case lxINSERT: statementKind_ = TStatementKind::Insert; return;
        case lxSELECT:
        case lxWITH: statementKind_ = TStatementKind::Select; return;
        case lxUPDATE: statementKind_ = TStatementKind::Update; return;
        case lxCREATE: statementKind_ = TStatementKind::Create; return;
        case lxDROP: statementKind_ = TStatementKind::Drop; return;
        case lxALTER: statementKind_ = TStatementKind::Unknown; return;
        case lxPRAGMA: pragma = true; break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Prepare and execute

void TSQLiteCommand::Prepare() {
    if (stmt_) return;
    // A new preparation starts at the first statement of the text.
    remaining_ = 0;
    PrepareCurrent();
}

void TSQLiteCommand::PrepareCurrent() {
    if (!connection_lite_) throw Exception("Connection is not defined");
    if (Trim(sql_).empty()) throw Exception("No SQL statement provided");
    TSQLite3API& api = connection_lite_->API();
    if (remaining_ == 0) {
        encoded_ = connection_lite_->EncodeText(sql_);
        start_ = encoded_.c_str();
        remaining_ = int(encoded_.size());
    }
    const char* tail = nullptr;
    int rc = api.sqlite3_prepare_v2(connection_lite_->Handle(), start_, remaining_, &stmt_, &tail);
    const int busyMs = connection_lite_->BusyTimeout() * 1000;
    if (busyMs != 0 && IsBusy(rc)) {
        const auto since = TClock::now();
        while (IsBusy(rc) && ElapsedMs(since) <= busyMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rc = api.sqlite3_prepare_v2(connection_lite_->Handle(), start_, remaining_, &stmt_, &tail);
        }
    }
    if (rc != SQLITE_OK) {
        if (stmt_) api.sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        remaining_ = 0;
        connection_lite_->CheckResult(rc);
    }
    if (!tail) tail = start_ + remaining_;
    remaining_ = std::max(0, remaining_ - int(tail - start_));
    while (remaining_ > 0 && (unsigned char)*tail <= 32) {
        ++tail;
        --remaining_;
    }
    tail_ = tail;
    cursorState_ = TCursorState::Prepared;
}

void TSQLiteCommand::Unprepare() {
    if (stmt_) connection_lite_->API().sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    cursorState_ = TCursorState::Inactive;
}

void TSQLiteCommand::Cancel() {
    if (cursorState_ != TCursorState::Inactive && connection_lite_ && connection_lite_->Handle())
        connection_lite_->API().sqlite3_interrupt(connection_lite_->Handle());
}

void TSQLiteCommand::Execute() {
    const TCursorState state = cursorState_;
    if (state == TCursorState::Fetching || state == TCursorState::Fetched) return;
    if (recordSetExecuting_) {
        ExecuteStatements();
        return;
    }
    try {
        ExecuteStatements();
    } catch (...) {
        if (AfterExecute) AfterExecute(false);
        throw;
    }
    if (AfterExecute) AfterExecute(true);
}

namespace {

// Runs a transaction statement; ESQLiteError on failure.
void RunStatement(TSQLiteConnection& connection, const char* sql) {
    TSQLite3API& api = connection.API();
    connection.CheckResult(api.sqlite3_exec(connection.Handle(), sql, nullptr, nullptr, nullptr));
}

bool InTransaction(TSQLiteConnection& connection) {
    return connection.API().sqlite3_get_autocommit(connection.Handle()) == 0;
}

// Ends the batch's own transaction after a failed row: what the rows before it changed is
// kept (virtual tables cannot take it back). The row's own failure is the one reported,
// unless the storage refused to keep the rows before it.
void EndAfterFailure(TSQLiteConnection& connection) {
    try {
        if (InTransaction(connection)) RunStatement(connection, "COMMIT");
    } catch (const ESQLiteError& e) {
        if (InTransaction(connection)) RunStatement(connection, "ROLLBACK");
        if (e.IsWriteRefused()) throw;
    }
}

}  // namespace

void TSQLiteCommand::ExecuteBatch(int iterations, int offset) {
    batchIters_ = iterations;
    batchOffset_ = offset;
    const bool prepared = !IsPrepared();
    if (prepared) Prepare();
    bindInPlace_ = prepared;
    // The rows of a batch share one transaction, so that the virtual tables they change are
    // synced (their files written) once at its end, not after every row. A single run is left
    // as it is: it may be a transaction statement itself.
    const bool ownTransaction =
        iterations > 1 && connection_lite_ && connection_lite_->Handle() && !InTransaction(*connection_lite_);
    try {
        if (ownTransaction) RunStatement(*connection_lite_, "BEGIN");
        Execute();
        if (ownTransaction) RunStatement(*connection_lite_, "COMMIT");
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (ownTransaction) {
            try {
                EndAfterFailure(*connection_lite_);
            } catch (const ESQLiteError& e) {
                if (e.IsWriteRefused()) failure = std::current_exception();
            } catch (const Exception&) {
            }
        }
        if (prepared) Unprepare();
        bindInPlace_ = false;
        batchIters_ = 1;
        batchOffset_ = 0;
        std::rethrow_exception(failure);
    }
    if (prepared) Unprepare();
    bindInPlace_ = false;
    batchIters_ = 1;
    batchOffset_ = 0;
}

int TSQLiteCommand::StepWithRetry() {
    TSQLite3API& api = connection_lite_->API();
    int rc = api.sqlite3_step(stmt_);
    const int busyMs = connection_lite_->BusyTimeout() * 1000;
    if (busyMs != 0 && IsBusy(rc)) {
        const auto since = TClock::now();
        while (IsBusy(rc) && ElapsedMs(since) <= busyMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rc = api.sqlite3_step(stmt_);
        }
    }
    return rc;
}

namespace {

bool OnlySemicolons(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != ';' && (unsigned char)p[i] > 32) return false;
    return true;
}

}  // namespace

void TSQLiteCommand::ExecuteStatements() {
    rowsAffected_ = 0;
    paramsProcessed_ = 0;
    if (!connection_lite_) throw Exception("Connection is not defined");
    TSQLite3API& api = connection_lite_->API();
    const bool batch = batchIters_ > 1 || batchOffset_ > 0;
    for (int i = 0; i < batchIters_; ++i) {
        const int row = i + batchOffset_;
        bool preparedHere = false;
        try {
            if (!IsPrepared()) {
                Prepare();
                preparedHere = true;
            } else if (start_ != encoded_.c_str()) {
                // A text of several statements starts again from its first one.
                Unprepare();
                Prepare();
            }
            if (stmt_) api.sqlite3_reset(stmt_);
            BindParams(row);
            SetCommandType();
            for (;;) {
                if (stmt_) {
                    lastStep_ = StepWithRetry();
                } else {
                    // A text of only blanks or comments prepares to no statement.
                    lastStep_ = SQLITE_MISUSE;
                }
                const bool ok = lastStep_ == SQLITE_ROW || lastStep_ == SQLITE_DONE ||
                                (lastStep_ == SQLITE_MISUSE && remaining_ == 0);
                if (!ok) connection_lite_->CheckResult(lastStep_);
                // A text without a statement changed nothing: the count of the statement
                // before it is not this one's.
                if (commandType_ != TCommandType::RowsReturning && stmt_) {
                    rowsAffected_ += api.sqlite3_changes(connection_lite_->Handle());
                    if (batch) ++paramsProcessed_;
                }
                if (remaining_ == 0 || OnlySemicolons(tail_, remaining_)) break;
                Unprepare();
                start_ = tail_;
                PrepareCurrent();
                BindParams(row);
                SetCommandType();
            }
            connection_lite_->SetLastInsertId(
                commandType_ == TCommandType::RowsReturning ? 0 : api.sqlite3_last_insert_rowid(connection_lite_->Handle()));
        } catch (...) {
            if (preparedHere) Unprepare();
            throw;
        }
        if (preparedHere && commandType_ != TCommandType::RowsReturning) Unprepare();
    }
}

void TSQLiteCommand::SetCommandType() {
    const bool rows = (stmt_ && connection_lite_->API().sqlite3_column_count(stmt_) > 0) || pragmaCursor_;
    commandType_ = rows ? TCommandType::RowsReturning : TCommandType::NoRows;
}

bool TSQLiteCommand::GetProp(int id, TDacValue& value) const { return TDrvCommand::GetProp(id, value); }

// ---------------------------------------------------------------------------------------
// Binding

void TSQLiteCommand::RefreshFormats() {
    dateSeparator_ = '-';
    dateFormat_ = "yyyy-mm-dd";
    timeSeparator_ = ':';
    timeFormat_ = "hh:nn:ss";
    const auto pick = [](const std::string& format, char fallback) {
        for (char c : std::string("-./:\\"))
            if (format.find(c) != std::string::npos) return c;
        return fallback;
    };
    const std::string& df = connection_lite_->DateFormat();
    if (!df.empty()) {
        dateSeparator_ = pick(df, '-');
        dateFormat_ = ReplaceAll(df, std::string(1, dateSeparator_), "-");
    }
    const std::string& tf = connection_lite_->TimeFormat();
    if (!tf.empty()) {
        timeSeparator_ = pick(tf, ':');
        timeFormat_ = ReplaceAll(tf, std::string(1, timeSeparator_), ":");
    }
    datePattern_ = ReplaceAll(dateFormat_, "-", std::string(1, dateSeparator_));
    timePattern_ = ReplaceAll(timeFormat_, ":", std::string(1, timeSeparator_));
    dateTimePattern_ = datePattern_ + " " + timePattern_;
}

std::string TSQLiteCommand::DateText(TDacDataType type, const TDacValue& value) const {
    const TFormatSettings& fs = connection_lite_->FormatSettings();
    const TDateTime v = value.AsDateTime();
    switch (type) {
    case TDacDataType::Date: return FormatDateTime(datePattern_, v, fs);
    case TDacDataType::Time: return FormatDateTime(timePattern_, v, fs);
    case TDacDataType::DateTime: return FormatDateTime(dateTimePattern_, v, fs);
    default: {
        const TDateParts p = DecodeDateTime(v);
        return FormatDateTime(dateTimePattern_, v, fs) + TSQLiteTypes::FractionText(p.MSec, 3);
    }
    }
}

void TSQLiteCommand::BindParams(int row) {
    if (!stmt_) return;
    TSQLite3API& api = connection_lite_->API();
    const int n = api.sqlite3_bind_parameter_count(stmt_);
    const bool byPosition = size_t(n) == params_.Count() && (paramPlaces_.empty() || paramPlaces_.size() == size_t(n));
    for (int k = 1; k <= n; ++k) {
        TParamDesc* param = nullptr;
        if (byPosition) {
            param = &params_[size_t(k - 1)];
        } else {
            const char* raw = api.sqlite3_bind_parameter_name(stmt_, k);
            if (!raw) {
                if (size_t(k) <= params_.Count()) param = &params_[size_t(k - 1)];
            } else {
                const std::string name = connection_lite_->DecodeText(raw).substr(1);
                for (size_t i = 0; i < params_.Count() && !param; ++i)
                    if (SameText(ReplaceAll(params_[i].Name(), " ", "_"), name)) param = &params_[i];
            }
            if (!param) throw Exception("Incorrect parameter.");
        }
        const TDacValue& value = param->Value(size_t(row));
        int rc;
        if (value.IsNull()) {
            rc = api.sqlite3_bind_null(stmt_, k);
        } else {
            TDacDataType type = param->DataType();
            if (type == TDacDataType::None) type = TSQLiteTypes::DataTypeOfValue(value);
            switch (type) {
            case TDacDataType::Int8:
            case TDacDataType::Int16:
            case TDacDataType::Int32:
            case TDacDataType::Int64:
            case TDacDataType::UInt8:
            case TDacDataType::UInt16:
            case TDacDataType::UInt32: rc = api.sqlite3_bind_int64(stmt_, k, value.AsInt64()); break;
            case TDacDataType::Boolean: rc = api.sqlite3_bind_int64(stmt_, k, value.AsBoolean() ? 1 : 0); break;
            case TDacDataType::Single:
            case TDacDataType::Float:
            case TDacDataType::Currency:
            case TDacDataType::BCD:
            case TDacDataType::FMTBCD: rc = api.sqlite3_bind_double(stmt_, k, value.AsFloat()); break;
            case TDacDataType::Date:
            case TDacDataType::Time:
            case TDacDataType::DateTime:
            case TDacDataType::SQLTimeStamp: {
                rc = BindText(k, connection_lite_->EncodeText(DateText(type, value)), false);
                break;
            }
            case TDacDataType::Bytes:
            case TDacDataType::VarBytes:
            case TDacDataType::Blob: {
                // A blob object is bound without a copy: it must stay unchanged until the
                // statement is reset or finalized. Other values are copied by SQLite.
                const bool shared = value.Kind() == TDacValueKind::Blob;
                const std::string bytes = shared ? std::string() : value.AsString();
                const std::string& data = shared ? value.Blob()->Bytes() : bytes;
                if (data.size() > size_t(INT32_MAX)) throw Exception("String or BLOB exceeds size limit");
                rc = data.empty() ? api.sqlite3_bind_zeroblob(stmt_, k, 0)
                                  : api.sqlite3_bind_blob(stmt_, k, data.data(), int(data.size()),
                                                          shared ? SQLITE_STATIC : SQLITE_TRANSIENT);
                break;
            }
            default: {
                // UTF-8 text goes as it is; other values and ANSI mode convert first, into a
                // text of their own that SQLite copies.
                if (value.Kind() == TDacValueKind::String && (!connection_lite_->AnsiEncoding() || connection_lite_->UseUnicode())) {
                    rc = BindText(k, value.Text(), true);
                } else {
                    rc = BindText(k, connection_lite_->EncodeText(value.AsString()), false);
                }
            }
            }
        }
        if (rc != SQLITE_OK) connection_lite_->CheckResult(rc);
    }
}

int TSQLiteCommand::BindText(int k, const std::string& text, bool parameterValue) {
    const bool terminated = std::memchr(text.data(), 0, text.size()) == nullptr;
    return connection_lite_->API().sqlite3_bind_text(stmt_, k, text.c_str(), terminated ? -1 : int(text.size()),
                                                     parameterValue && bindInPlace_ ? SQLITE_STATIC : SQLITE_TRANSIENT);
}
