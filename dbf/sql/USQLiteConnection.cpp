#include "USQLiteConnection.h"

#include <cmath>
#include <random>
#include "UCodePage.h"
#include "UDacProviders.h"
#include "UDrvCommand.h"
#include "ULiteDataTypeMapVirtual.h"
#include "UVirtualDataTypeMap.h"
#include "ULiteParserVirtual.h"
#include "USQLiteCommand.h"
#include "USQLiteInfo.h"
#include "USQLiteLoader.h"
#include "USQLiteMetaData.h"
#include "USQLiteRecordSet.h"
#include "USQLiteTypes.h"
#include "UStrUtils.h"

struct TSQLiteConnection::TRandomState {
    std::mt19937_64 Engine;
};

TSQLiteConnection::TSQLiteConnection() : api_(std::make_unique<TSQLite3API>()) {}

TSQLiteConnection::~TSQLiteConnection() {
    try {
        Disconnect();
    } catch (const std::exception&) {
        // A destructor never throws; a failing close leaves nothing to do.
    }
}

const std::vector<TDacOption>& TSQLiteConnection::Options() const {
    static const std::vector<TDacOption> options = {
        {"Database", prDatabase, TDacOptionKind::Text},
        {"UseUnicode", prUseUnicode, TDacOptionKind::Boolean},
        {"ClientLibrary", prClientLibrary, TDacOptionKind::Text},
        {"AnsiEncoding", prAnsiEncoding, TDacOptionKind::Boolean},
        {"SharedCache", prSharedCache, TDacOptionKind::Boolean},
        {"BusyTimeout", prBusyTimeout, TDacOptionKind::Integer},
        {"ReadUncommitted", prReadUncommitted, TDacOptionKind::Boolean},
        {"DefaultCollations", prDefaultCollations, TDacOptionKind::Boolean},
        {"DateFormat", prDateFormat, TDacOptionKind::Text},
        {"TimeFormat", prTimeFormat, TDacOptionKind::Text},
        {"ForeignKeys", prForeignKeys, TDacOptionKind::Boolean},
        {"Direct", prDirect, TDacOptionKind::Boolean},
        {"ForceCreateDatabase", prForceCreateDatabase, TDacOptionKind::Boolean},
        {"NativeDate", prNativeDate, TDacOptionKind::Boolean},
        {"EnableLoadExtension", prEnableLoadExtension, TDacOptionKind::Boolean},
        {"ConnectMode", prConnectMode, TDacOptionKind::Integer},
    };
    return options;
}

std::unique_ptr<TDrvCommand> TSQLiteConnection::CreateCommand() { return std::make_unique<TSQLiteCommand>(); }
std::unique_ptr<TDrvRecordSet> TSQLiteConnection::CreateRecordSet() { return std::make_unique<TSQLiteRecordSet>(); }
std::unique_ptr<TDrvTransaction> TSQLiteConnection::CreateTransaction() { return std::make_unique<TSQLiteTransaction>(); }
std::unique_ptr<TDrvLoader> TSQLiteConnection::CreateLoader() { return std::make_unique<TSQLiteLoader>(); }
std::unique_ptr<TDrvMetaData> TSQLiteConnection::CreateMetaData() { return std::make_unique<TSQLiteMetaData>(); }
const TSQLInfo& TSQLiteConnection::SQLInfo() const { return TSQLiteInfo::Shared(); }

TSQLiteTypes& TSQLiteConnection::Types() {
    if (!types_) types_ = std::make_unique<TSQLiteTypes>(this);
    return *types_;
}

std::string TSQLiteConnection::ClientVersion() const {
    if (!api_->Initialized()) const_cast<TSQLite3API&>(*api_).Initialize();
    return api_->sqlite3_libversion();
}

std::string TSQLiteConnection::ServerVersion() const { return ClientVersion(); }

std::string TSQLiteConnection::ServerVersionFull() const {
    return ClientVersion() + (direct_ ? " (direct access)" : "");
}

// ---------------------------------------------------------------------------------------
// Properties

bool TSQLiteConnection::SetProp(int id, const TDacValue& v) {
    switch (id) {
    case prDatabase: database_ = v.AsString(); return true;
    case prUseUnicode: useUnicode_ = v.AsBoolean(); return true;
    case prClientLibrary: clientLibrary_ = v.AsString(); return true;
    case prAnsiEncoding:
        if (v.AsBoolean() != ansiEncoding_) {
            Disconnect();
            ansiEncoding_ = v.AsBoolean();
        }
        return true;
    case prSharedCache: sharedCache_ = v.AsBoolean(); return true;
    case prBusyTimeout:
        busyTimeout_ = int(v.AsInt64());
        if (IsConnected()) ApplyBusyTimeout();
        return true;
    case prReadUncommitted:
        readUncommitted_ = v.AsBoolean();
        if (IsConnected()) ApplyReadUncommitted();
        return true;
    case prDefaultCollations:
        defaultCollations_ = v.AsBoolean();
        if (IsConnected()) RegisterDefaultCollations(defaultCollations_);
        return true;
    case prDateFormat: dateFormat_ = v.AsString(); return true;
    case prTimeFormat: timeFormat_ = v.AsString(); return true;
    case prForeignKeys:
        foreignKeys_ = v.AsBoolean();
        if (IsConnected()) ApplyForeignKeys();
        return true;
    case prDirect:
        if (v.AsBoolean() != direct_) {
            Disconnect();
            direct_ = v.AsBoolean();
            if (api_->Initialized() && api_->Direct() != direct_) api_->Uninitialize();
        }
        return true;
    case prForceCreateDatabase: forceCreateDatabase_ = v.AsBoolean(); return true;
    case prNativeDate: nativeDate_ = v.AsBoolean(); return true;
    case prEnableLoadExtension: enableLoadExtension_ = v.AsBoolean(); return true;
    case prConnectMode:
        if (uint8_t(v.AsInt64()) != connectMode_) {
            Disconnect();
            connectMode_ = uint8_t(v.AsInt64());
        }
        return true;
    default: return TDrvConnection::SetProp(id, v);
    }
}

bool TSQLiteConnection::GetProp(int id, TDacValue& v) const {
    switch (id) {
    case prDatabase: v = TDacValue::FromString(database_); return true;
    case prLastInsertId: v = TDacValue::FromInt(lastInsertId_); return true;
    case prUseUnicode: v = TDacValue::FromBool(useUnicode_); return true;
    case prClientLibrary: v = TDacValue::FromString(clientLibrary_); return true;
    case prAnsiEncoding: v = TDacValue::FromBool(ansiEncoding_); return true;
    case prSharedCache: v = TDacValue::FromBool(sharedCache_); return true;
    case prBusyTimeout: v = TDacValue::FromInt(busyTimeout_); return true;
    case prReadUncommitted: v = TDacValue::FromBool(readUncommitted_); return true;
    case prDefaultCollations: v = TDacValue::FromBool(defaultCollations_); return true;
    case prDateFormat: v = TDacValue::FromString(dateFormat_); return true;
    case prTimeFormat: v = TDacValue::FromString(timeFormat_); return true;
    case prForeignKeys: v = TDacValue::FromBool(foreignKeys_); return true;
    case prDirect: v = TDacValue::FromBool(direct_); return true;
    case prForceCreateDatabase: v = TDacValue::FromBool(forceCreateDatabase_); return true;
    case prNativeDate: v = TDacValue::FromBool(nativeDate_); return true;
    case prEnableLoadExtension: v = TDacValue::FromBool(enableLoadExtension_); return true;
    case prConnectMode: v = TDacValue::FromInt(connectMode_); return true;
    default: return TDrvConnection::GetProp(id, v);
    }
}

// ---------------------------------------------------------------------------------------
// Connect and disconnect

void TSQLiteConnection::Connect(const std::string&) {
    if (IsConnected()) return;
    try {
        if (!api_->Bound() || !api_->Initialized()) {
            api_->SetDirect(direct_);
            api_->SetClientLibrary(clientLibrary_);
            api_->Initialize();
        }
        api_->DatabaseHandle = nullptr;
        int flags = connectMode_ == 2 ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (forceCreateDatabase_) flags |= SQLITE_OPEN_CREATE;
        flags |= sharedCache_ ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
        flags |= SQLITE_OPEN_URI;
        // A connection is used by one thread at a time: it needs no lock of its own.
        flags |= SQLITE_OPEN_NOMUTEX;
        sqlite3* db = nullptr;
        const int rc = api_->sqlite3_open_v2(database_.c_str(), &db, flags, nullptr);
        api_->DatabaseHandle = db;
        CheckResult(rc);
        if (direct_) api_->sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 1000);
        CheckResult(api_->sqlite3_extended_result_codes(db, 1));
        if (enableLoadExtension_) CheckResult(api_->sqlite3_enable_load_extension(db, 1));
        SetConnected(true);
        try {
            ExecuteSQL("select * from sqlite_master");
        } catch (const ESQLiteError& e) {
            const int c = e.ErrorCode();
            if (c != SQLITE_BUSY && c != SQLITE_LOCKED && c != SQLITE_LOCKED_SHAREDCACHE) throw;
        }
        if (useUnicode_) {
            charLength_ = 1;
        } else {
            switch (SystemAnsiCodePage()) {
            case 932: case 936: case 949: case 950: charLength_ = 2; break;
            case 1361: case 20932: case 51932: case 51936: case 51949: case 51950: charLength_ = 3; break;
            case 54936: case 65001: charLength_ = 4; break;
            default: charLength_ = 1;
            }
        }
        ApplyBusyTimeout();
        ApplyReadUncommitted();
        ApplyForeignKeys();
        if (defaultCollations_) RegisterDefaultCollations(true);
        ownHandle_ = true;
        RegisterFunctions();
    } catch (...) {
        if (api_->DatabaseHandle) api_->sqlite3_close(api_->DatabaseHandle);
        api_->DatabaseHandle = nullptr;
        SetConnected(false);
        throw;
    }
}

void TSQLiteConnection::ApplyBusyTimeout() {
    // The timeout counts seconds; SQLite counts milliseconds.
    const int64_t ms = int64_t(busyTimeout_) * 1000;
    CheckResult(api_->sqlite3_busy_timeout(Handle(), int(std::min<int64_t>(ms, INT32_MAX))));
}

void TSQLiteConnection::ApplyReadUncommitted() {
    ExecuteSQL(readUncommitted_ ? "PRAGMA read_uncommitted = true" : "PRAGMA read_uncommitted = false");
}

void TSQLiteConnection::ApplyForeignKeys() {
    ExecuteSQL(foreignKeys_ ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

void TSQLiteConnection::CloseHandle() {
    sqlite3* db = api_->DatabaseHandle;
    const bool own = ownHandle_;
    api_->DatabaseHandle = nullptr;
    ownHandle_ = true;
    if (own && db) {
        const int rc = api_->sqlite3_close(db);
        if (rc != SQLITE_OK) RaiseError(rc, TCustomSQLite3API::GetErrorText(rc));
    }
}

void TSQLiteConnection::Disconnect() {
    if (!IsConnected()) return;
    SetConnected(false);
    CloseHandle();
}

void TSQLiteConnection::Ping() { ExecuteSQL("SELECT 1"); }

void TSQLiteConnection::Assign(const TSQLiteConnection& source) {
    database_ = source.database_;
    clientLibrary_ = source.clientLibrary_;
    ansiEncoding_ = source.ansiEncoding_;
    busyTimeout_ = source.busyTimeout_;
    defaultCollations_ = source.defaultCollations_;
    sharedCache_ = source.sharedCache_;
    enableLoadExtension_ = source.enableLoadExtension_;
    readUncommitted_ = source.readUncommitted_;
    useUnicode_ = source.useUnicode_;
    foreignKeys_ = source.foreignKeys_;
    api_->Uninitialize();
    api_->Assign(*source.api_);
    api_->DatabaseHandle = nullptr;
}

void TSQLiteConnection::AssignConnect(TSQLiteConnection* source) {
    if (source == this) return;
    Disconnect();
    if (!source) return;
    Assign(*source);
    api_->Assign(*source->api_);
    charLength_ = source->charLength_;
    if (api_->DatabaseHandle) SetConnected(true);
    ownHandle_ = false;
}

// ---------------------------------------------------------------------------------------
// Errors and text

void TSQLiteConnection::CheckResult(int code) {
    if (code == SQLITE_OK) return;
    int errorCode = api_->GetExtendedErrorCode();
    std::string message;
    if (errorCode != 0) {
        message = api_->GetErrorMessage();
    } else {
        errorCode = code;
        message = TCustomSQLite3API::GetErrorText(code);
    }
    RaiseError(errorCode, message);
}

void TSQLiteConnection::RaiseError(int code, const std::string& message) {
    ESQLiteError error(code, message);
    error.SetComponent(Component());
    DoError(error);
}

std::string TSQLiteConnection::EncodeText(const std::string& text) const {
    if (useUnicode_ || !ansiEncoding_) return text;
    return Utf8ToCodePage(text, SystemAnsiCodePage());
}

std::string TSQLiteConnection::DecodeText(const std::string& bytes) const {
    if (useUnicode_ || !ansiEncoding_) return bytes;
    return CodePageToUtf8(bytes, SystemAnsiCodePage());
}

std::string TSQLiteConnection::QuoteNameIfNeeded(const std::string& name) const {
    const TSQLiteInfo& info = TSQLiteInfo::Shared();
    const std::string bare = info.UnQuote(name);
    if (info.QuotesNeeded(bare)) return info.Quote(bare);
    TLiteParser parser{std::string()};
    // SQLite's own keywords (IF, USING, EXISTS, ...) read as syntax where a name stands.
    if (parser.KeywordCode(bare) != 0 || bare.find('.') != std::string::npos ||
        sqlite3_keyword_check(bare.data(), int(bare.size())))
        return info.Quote(bare);
    return bare;
}

// ---------------------------------------------------------------------------------------
// Built-in scalar functions. Each returns NULL for a NULL argument; a failure becomes an SQL
// error of the statement, never an exception through SQLite.

namespace {

bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

double Arg(sqlite3_value** argv, int i) { return sqlite3_value_double(argv[i]); }

template <double (*F)(double)> void Unary(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, F(Arg(argv, 0)));
}

double Cot(double x) { return 1.0 / std::tan(x); }
double Degrees(double x) { return x * 57.295779513082320877; }
double Radians(double x) { return x * 0.017453292519943295769; }
double Cos(double x) { return std::cos(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double ACos(double x) { return std::acos(x); }
double ASin(double x) { return std::asin(x); }
double ATan(double x) { return std::atan(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }

void ATan2(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::atan2(Arg(argv, 0), Arg(argv, 1)));
}

void Power(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::pow(Arg(argv, 0), Arg(argv, 1)));
}

// 10 to the power n, in single precision as the functions' rounding expects.
double Factor(double n) { return double(float(std::pow(10.0, n))); }

void Truncate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double f = Factor(Arg(argv, 1));
    sqlite3_result_double(ctx, std::trunc(Arg(argv, 0) * f) / f);
}

void Round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double f = Factor(Arg(argv, 1));
    sqlite3_result_double(ctx, std::nearbyint(Arg(argv, 0) * f) / f);
}

template <double (*F)(double)> void ToInteger(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double r = F(Arg(argv, 0));
    if (r >= INT32_MIN && r <= INT32_MAX)
        sqlite3_result_int(ctx, int(r));
    else
        sqlite3_result_error(ctx, "Integer overflow", -1);
}

double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }

void Mod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    // Remainder of the operands rounded to integers; a zero divisor is an SQL error.
    const double a = std::nearbyint(Arg(argv, 0)), b = std::nearbyint(Arg(argv, 1));
    if (!(std::fabs(a) < 9.2e18 && std::fabs(b) < 9.2e18)) return sqlite3_result_error(ctx, "Integer overflow", -1);
    const int64_t x = int64_t(a), y = int64_t(b);
    if (y == 0) return sqlite3_result_error(ctx, "Division by zero", -1);
    sqlite3_result_int64(ctx, y == -1 ? 0 : x % y);
}

void Sign(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double x = Arg(argv, 0);
    sqlite3_result_int(ctx, x > 0 ? 1 : x < 0 ? -1 : 0);
}

void Rand(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* engine = static_cast<std::mt19937_64*>(sqlite3_user_data(ctx));
    if (!engine) return sqlite3_result_error(ctx, "Random generator is not available", -1);
    sqlite3_result_double(ctx, std::uniform_real_distribution<double>(0.0, 1.0)(*engine));
}

}  // namespace

void TSQLiteConnection::RegisterFunctions() {
    using TFunc = void (*)(sqlite3_context*, int, sqlite3_value**);
    static const struct { const char* name; int args; TFunc func; } functions[] = {
        {"COS", 1, Unary<Cos>}, {"SIN", 1, Unary<Sin>}, {"TAN", 1, Unary<Tan>}, {"COT", 1, Unary<Cot>},
        {"ACOS", 1, Unary<ACos>}, {"ASIN", 1, Unary<ASin>}, {"ATAN", 1, Unary<ATan>}, {"ATAN2", 2, ATan2},
        {"DEGREES", 1, Unary<Degrees>}, {"RADIANS", 1, Unary<Radians>}, {"TRUNCATE", 2, Truncate},
        {"ROUND", 2, Round}, {"CEILING", 1, ToInteger<Ceil>}, {"FLOOR", 1, ToInteger<Floor>}, {"MOD", 2, Mod},
        {"POWER", 2, Power}, {"SQRT", 1, Unary<Sqrt>}, {"EXP", 1, Unary<Exp>}, {"LOG", 1, Unary<Log>},
        {"LOG10", 1, Unary<Log10>}, {"SIGN", 1, Sign},
    };
    for (const auto& f : functions)
        CheckResult(api_->sqlite3_create_function(Handle(), f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  f.func, nullptr, nullptr));
    // Each connection seeds its own generator at connect.
    if (!random_) random_ = std::make_unique<TRandomState>();
    random_->Engine.seed(std::random_device{}());
    CheckResult(api_->sqlite3_create_function(Handle(), "RAND", 0, SQLITE_UTF8, &random_->Engine, Rand, nullptr, nullptr));
}

// ---------------------------------------------------------------------------------------
// Transactions

TDrvConnection& TSQLiteTransaction::FirstConnection() const {
    if (Connections().empty()) throw Exception("There are no connections in the transaction");
    return *Connections().front();
}

void TSQLiteTransaction::StartTransaction() {
    TDrvConnection& c = FirstConnection();
    if (!c.IsConnected()) throw Exception("One of the connections in the transaction is not active");
    const char* mode;
    switch (IsolationLevel()) {
    case TCRIsolationLevel::ReadCommitted:
    case TCRIsolationLevel::ReadUnCommitted:
    case TCRIsolationLevel::RepeatableRead: mode = "DEFERRED"; break;
    case TCRIsolationLevel::Isolated:
    case TCRIsolationLevel::Snapshot: mode = "IMMEDIATE"; break;
    default: throw Exception("Unsupported transaction isolation level");
    }
    c.ExecuteSQL(std::string("BEGIN ") + mode);
    SetActive(true, true);
}

void TSQLiteTransaction::Commit() {
    CheckActive();
    if (StartedHere()) FirstConnection().ExecuteSQL("COMMIT");
    SetActive(false, false);
}

void TSQLiteTransaction::Rollback() {
    CheckActive();
    if (StartedHere()) FirstConnection().ExecuteSQL("ROLLBACK");
    SetActive(false, false);
}

void TSQLiteTransaction::Savepoint(const std::string& name) {
    CheckActive();
    FirstConnection().ExecuteSQL("SAVEPOINT " + name);
}

void TSQLiteTransaction::ReleaseSavepoint(const std::string& name) {
    CheckActive();
    FirstConnection().ExecuteSQL("RELEASE SAVEPOINT " + name);
}

void TSQLiteTransaction::RollbackToSavepoint(const std::string& name) {
    CheckActive();
    FirstConnection().ExecuteSQL("ROLLBACK TO SAVEPOINT " + name);
}

void RegisterSQLiteProvider() {
    TLiteConverterManager::RegisterTypes();
    TVirtualConverterManager::RegisterTypes();
    TDacProviders::Register("SQLite", [] { return std::make_unique<TSQLiteConnection>(); });
}
