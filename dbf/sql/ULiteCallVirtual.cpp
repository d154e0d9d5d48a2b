#include "ULiteCallVirtual.h"

#include <mutex>
#include "UException.h"

void NotLinkedStub() { throw Exception("SQLite function is not linked"); }

namespace {

std::mutex& ApiLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

TCustomSQLite3API::TCustomSQLite3API() { BindStubs(); }

TCustomSQLite3API::~TCustomSQLite3API() {
    if (initialized_) Uninitialize();
}

void TCustomSQLite3API::BindStubs() {
#define QM_STUB_ENTRY(name) name = &TNotLinked<decltype(&::name)>::Call;
    QM_SQLITE_ENTRIES(QM_STUB_ENTRY)
#undef QM_STUB_ENTRY
}

void TCustomSQLite3API::BindEngine() {
#define QM_BIND_ENTRY(name) name = &::name;
    QM_SQLITE_ENTRIES(QM_BIND_ENTRY)
#undef QM_BIND_ENTRY
}

void TCustomSQLite3API::Initialize() {
    std::lock_guard<std::mutex> guard(ApiLock());
    if (initialized_) return;
    // A library file is never loaded here: without Direct the default library is the linked
    // engine itself, and any other named library cannot be loaded.
    if (!direct_ && !clientLibrary_.empty()) throw Exception("Cannot load client library: " + clientLibrary_);
    BindEngine();
    // Nothing reads the engine's memory statistics: without them an allocation takes no lock.
    // The engine takes this only before it starts; once started it keeps its statistics.
    static const int statisticsOff = ::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)statisticsOff;
    initialized_ = true;
}

void TCustomSQLite3API::Uninitialize() {
    std::lock_guard<std::mutex> guard(ApiLock());
    initialized_ = false;
}

void TCustomSQLite3API::Assign(const TCustomSQLite3API& source) {
#define QM_COPY_ENTRY(name) name = source.name;
    QM_SQLITE_ENTRIES(QM_COPY_ENTRY)
#undef QM_COPY_ENTRY
}

bool TCustomSQLite3API::IsMetaDataAPIAvailable() const {
    return sqlite3_column_origin_name != &TNotLinked<decltype(&::sqlite3_column_origin_name)>::Call &&
           sqlite3_column_table_name != &TNotLinked<decltype(&::sqlite3_column_table_name)>::Call &&
           sqlite3_column_database_name != &TNotLinked<decltype(&::sqlite3_column_database_name)>::Call;
}

std::string TCustomSQLite3API::GetErrorText(int code) {
    static const char* const primary[] = {
        "not an error",
        "SQL error or missing database",
        "Internal logic error in SQLite",
        "Access permission denied",
        "Callback routine requested an abort",
        "The database file is locked",
        "A table in the database is locked",
        "A malloc() failed",
        "Attempt to write a readonly database",
        "Operation terminated by sqlite3_interrupt()",
        "Some kind of disk I/O error occurred",
        "The database disk image is malformed",
        "NOT USED. Table or record not found",
        "Insertion failed because database is full",
        "Unable to open the database file",
        "NOT USED. Database lock protocol error",
        "Database is empty ",
        "The database schema changed",
        "String or BLOB exceeds size limit",
        "Abort due to constraint violation",
        "Data type mismatch",
        "Library used incorrectly",
        "Uses OS features not supported on host",
        "Authorization denied",
        "Auxiliary database format error",
        "2nd parameter to sqlite3_bind out of range",
        "File opened that is not a database file",
    };
    if (code >= 0 && code <= 26) return primary[code];
    if (code == 100) return "sqlite3_step() has another row ready";
    if (code == 101) return "sqlite3_step() has finished executing";
    static const struct { int code; const char* name; } extended[] = {
        {261, "SQLITE_BUSY_RECOVERY"}, {262, "SQLITE_LOCKED_SHAREDCACHE"}, {264, "SQLITE_READONLY_RECOVERY"},
        {266, "SQLITE_IOERR_READ"}, {267, "SQLITE_CORRUPT_VTAB"}, {270, "SQLITE_CANTOPEN_NOTEMPDIR"},
        {516, "SQLITE_ABORT_ROLLBACK"}, {520, "SQLITE_READONLY_CANTLOCK"}, {522, "SQLITE_IOERR_SHORT_READ"},
        {526, "SQLITE_CANTOPEN_ISDIR"}, {778, "SQLITE_IOERR_WRITE"}, {1034, "SQLITE_IOERR_FSYNC"},
        {1290, "SQLITE_IOERR_DIR_FSYNC"}, {1546, "SQLITE_IOERR_TRUNCATE"}, {1802, "SQLITE_IOERR_FSTAT"},
        {2058, "SQLITE_IOERR_UNLOCK"}, {2314, "SQLITE_IOERR_RDLOCK"}, {2570, "SQLITE_IOERR_DELETE"},
        {2826, "SQLITE_IOERR_BLOCKED"}, {3082, "SQLITE_IOERR_NOMEM"}, {3338, "SQLITE_IOERR_ACCESS"},
        {3594, "SQLITE_IOERR_CHECKRESERVEDLOCK"}, {3850, "SQLITE_IOERR_LOCK"}, {4106, "SQLITE_IOERR_CLOSE"},
        {4362, "SQLITE_IOERR_DIR_CLOSE"}, {4618, "SQLITE_IOERR_SHMOPEN"}, {4874, "SQLITE_IOERR_SHMSIZE"},
        {5130, "SQLITE_IOERR_SHMLOCK"}, {5386, "SQLITE_IOERR_SHMMAP"}, {5642, "SQLITE_IOERR_SEEK"},
    };
    for (const auto& e : extended)
        if (e.code == code) return std::string("SQLite extended error: ") + e.name;
    return "Unknown error";
}

void TSQLite3API::Assign(const TCustomSQLite3API& source) {
    TCustomSQLite3API::Assign(source);
    if (auto* api = dynamic_cast<const TSQLite3API*>(&source)) DatabaseHandle = api->DatabaseHandle;
}

int TSQLite3API::GetExtendedErrorCode() const {
    if (!DatabaseHandle || sqlite3_extended_errcode == &TNotLinked<decltype(&::sqlite3_extended_errcode)>::Call)
        return 0;
    return sqlite3_extended_errcode(DatabaseHandle);
}

std::string TSQLite3API::GetErrorMessage() const {
    if (!DatabaseHandle) return std::string();
    const char* m = sqlite3_errmsg(DatabaseHandle);
    return m ? m : "";
}
