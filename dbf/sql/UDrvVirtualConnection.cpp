#include "UDrvVirtualConnection.h"

#include "UFormat.h"
#include "UStrUtils.h"
#include "USQLiteInfo.h"
#include "UVirtualDataTypeMap.h"

// ---------------------------------------------------------------------------------------
// Connection

TDrvVirtualConnection::TDrvVirtualConnection() {
    SetProp(prDirect, TDacValue::FromBool(true));
    SetProp(prSharedCache, TDacValue::FromBool(false));
    SetProp(prNativeDate, TDacValue::FromBool(false));
    SetProp(prDatabase, TDacValue::FromString(":memory:"));
    SetProp(prTableCreationMode, TDacValue::FromInt(0));
    module_ = std::make_unique<TSQLiteModule>(this, "LiteModule", &customTypeNames_);
    functions_ = std::make_unique<TSQLiteFunctionManager>(this);
    collations_ = std::make_unique<TSQLiteCollationManager>(this);
}

TDrvVirtualConnection::~TDrvVirtualConnection() {
    // SQLite calls back into the module while the database closes: close it while the
    // module and the registry still exist.
    try {
        Disconnect();
    } catch (...) {
    }
}

void TDrvVirtualConnection::Connect(const std::string& connectString) {
    if (IsConnected()) return;
    try {
        TSQLiteConnection::Connect(connectString);
        module_->RegisterModule();
        moduleRegistered_ = true;
    } catch (...) {
        try {
            Disconnect();
        } catch (...) {
        }
        throw;
    }
}

void TDrvVirtualConnection::Disconnect() {
    if (IsConnected() && moduleRegistered_ && module_) {
        TSQLiteVirtualTables& tables = module_->Tables();
        for (size_t i = tables.Count(); i-- > 0;) {
            TSQLiteVirtualTable& t = tables[i];
            const std::string full = FullName(t.SchemaName(), t.TableName());
            try {
                ExecInternal("DROP TABLE IF EXISTS " + full);
            } catch (...) {
                // The registration goes whatever SQLite answers; closing frees the rest.
            }
        }
    }
    createdCount_ = 0;
    allCreated_ = false;
    moduleRegistered_ = false;
    attachedSchemas_.clear();
    // Close first: SQLite disconnects the tables still declared, which only free their records.
    TSQLiteConnection::Disconnect();
    if (module_) module_->Tables().Clear();
}

bool TDrvVirtualConnection::SetProp(int id, const TDacValue& value) {
    if (id != prTableCreationMode) return TSQLiteConnection::SetProp(id, value);
    const int64_t mode = value.AsInt64();
    if (mode != 0) throw Exception(Format("Table creation mode %lld is not supported", (long long)mode));
    tableCreationMode_ = int(mode);
    return true;
}

bool TDrvVirtualConnection::GetProp(int id, TDacValue& value) const {
    if (id != prTableCreationMode) return TSQLiteConnection::GetProp(id, value);
    value = TDacValue::FromInt(tableCreationMode_);
    return true;
}

std::unique_ptr<TDrvCommand> TDrvVirtualConnection::CreateCommand() { return std::make_unique<TDrvVirtualCommand>(); }

std::unique_ptr<TDrvRecordSet> TDrvVirtualConnection::CreateRecordSet() {
    return std::make_unique<TDrvVirtualRecordSet>();
}

void TDrvVirtualConnection::RegisterFunctions() {
    TSQLiteConnection::RegisterFunctions();
    // Runs at every connect: the program's functions and collations reach the new database.
    if (functions_) functions_->RegisterAll();
    if (collations_) collations_->RegisterAll();
}

void TDrvVirtualConnection::RegisterDefaultCollations(bool on) {
    if (!collations_) return;
    if (on) collations_->RegisterDefaultCollations();
    else collations_->UnregisterDefaultCollations();
}

void TDrvVirtualConnection::ExecInternal(const std::string& sql) {
    TSQLite3API& api = API();
    sqlite3_stmt* stmt = nullptr;
    const std::string text = EncodeText(sql);
    CheckResult(api.sqlite3_prepare_v2(Handle(), text.c_str(), int(text.size()), &stmt, nullptr));
    int rc = api.sqlite3_step(stmt);
    api.sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) CheckResult(rc);
}

std::string TDrvVirtualConnection::NormalizeSchema(const std::string& schema) const {
    if (SameText(TSQLiteInfo::Shared().UnQuote(schema), "main") || schema.empty()) return std::string();
    return QuoteNameIfNeeded(schema);
}

std::string TDrvVirtualConnection::FullName(const std::string& schema, const std::string& name) {
    return schema.empty() ? name : schema + "." + name;
}

void TDrvVirtualConnection::RegisterVirtualTable(const std::string& schema, const std::string& tableName,
                                                 std::unique_ptr<TVirtualData> data) {
    const std::string s = NormalizeSchema(schema);
    if (tableName.empty()) throw Exception("Table name cannot be empty");
    const std::string n = QuoteNameIfNeeded(tableName);
    if (module_->Tables().Find(s, n))
        throw EVirtualQueryError(Format("Table %s already registered", FullName(s, tableName).c_str()));
    module_->Tables().Add(std::make_unique<TSQLiteVirtualTable>(module_.get(), std::move(data), n, s));
}

void TDrvVirtualConnection::AttachSchema(const std::string& schemaKey, const std::string& schemaName) {
    if (schemaKey.empty() || attachedSchemas_.count(schemaKey)) return;
    ExecInternal("ATTACH DATABASE ':memory:' AS " + schemaName);
    attachedSchemas_.insert(schemaKey);
}

void TDrvVirtualConnection::CreateVirtualTable(const std::string& schema, const std::string& tableName) {
    const std::string s = NormalizeSchema(schema);
    const std::string n = QuoteNameIfNeeded(tableName);
    const std::string full = FullName(s, n);
    if (!module_->Tables().Find(s, n)) throw EVirtualQueryError(Format("Table %s is not found", full.c_str()));
    AttachSchema(s, s);
    ExecInternal("CREATE VIRTUAL TABLE " + full + " USING " + module_->ModuleName());
    ++createdCount_;
}

void TDrvVirtualConnection::DropVirtualTable(const std::string& schema, const std::string& tableName) {
    const std::string s = NormalizeSchema(schema);
    const std::string n = QuoteNameIfNeeded(tableName);
    TSQLiteVirtualTable* t = module_->Tables().Find(s, n);
    if (!t) return;
    ExecInternal("DROP TABLE IF EXISTS " + FullName(s, n));
    module_->Tables().Remove(t);
    if (createdCount_ > 0) --createdCount_;
}

bool TDrvVirtualConnection::GetCustomType(const std::string& typeName, TVirtualCustomType& type) const {
    auto it = customTypes_.find(LowerCase(typeName));
    if (it == customTypes_.end()) return false;
    type = it->second;
    return true;
}

void TDrvVirtualConnection::CreateTablesForStatement() {
    if (creating_ || !moduleRegistered_) return;
    TSQLiteVirtualTables& tables = module_->Tables();
    if (allCreated_ && size_t(createdCount_) >= tables.Count()) return;
    creating_ = true;
    try {
        for (size_t i = size_t(createdCount_); i < tables.Count(); ++i)
            CreateVirtualTable(tables[i].SchemaName(), tables[i].TableName());
        allCreated_ = true;
    } catch (...) {
        creating_ = false;
        throw;
    }
    creating_ = false;
}

// ---------------------------------------------------------------------------------------
// Command

void TDrvVirtualCommand::Prepare() {
    if (auto* c = dynamic_cast<TDrvVirtualConnection*>(connection_)) c->CreateTablesForStatement();
    TSQLiteCommand::Prepare();
}

void TDrvVirtualCommand::ExecuteStatements() {
    if (auto* c = dynamic_cast<TDrvVirtualConnection*>(connection_)) c->CreateTablesForStatement();
    TSQLiteCommand::ExecuteStatements();
}

// ---------------------------------------------------------------------------------------
// Record set

TDrvVirtualConnection* TDrvVirtualRecordSet::VirtualConnection() const {
    return dynamic_cast<TDrvVirtualConnection*>(connection_);
}

template <class F> void TDrvVirtualRecordSet::ForEachSource(F f) {
    TDrvVirtualConnection* c = VirtualConnection();
    TSQLiteVirtualTables* tables = c ? c->GetVirtualTables() : nullptr;
    if (!tables) return;
    for (size_t i = 0; i < tables->Count(); ++i) f((*tables)[i].Data());
}

std::unique_ptr<TDrvCommand> TDrvVirtualRecordSet::CreateCommand() { return std::make_unique<TDrvVirtualCommand>(); }

void TDrvVirtualRecordSet::Prepare() {
    if (TDrvVirtualConnection* c = VirtualConnection()) c->CreateTablesForStatement();
    TSQLiteRecordSet::Prepare();
}

void TDrvVirtualRecordSet::Open() {
    if (!reopening_)
        if (TDrvVirtualConnection* c = VirtualConnection()) c->CreateTablesForStatement();
    TSQLiteRecordSet::Open();
}

void TDrvVirtualRecordSet::Reopen() {
    ForEachSource([](TVirtualData& d) {
        d.RecordSetOpened(true);
        d.ClearLocalIndexes();
    });
    reopening_ = true;
    try {
        TSQLiteRecordSet::Reopen();
    } catch (...) {
        reopening_ = false;
        throw;
    }
    reopening_ = false;
}

void TDrvVirtualRecordSet::BeforeFetch() {
    TSQLiteRecordSet::BeforeFetch();
    if (!reopening_) ForEachSource([](TVirtualData& d) { d.RecordSetOpened(false); });
}

void TDrvVirtualRecordSet::AfterFetch() {
    TSQLiteRecordSet::AfterFetch();
    ForEachSource([](TVirtualData& d) { d.RecordSetClosed(); });
}

int TDrvVirtualRecordSet::GetDBType(const std::string& name, int& length, int& scale) const {
    int code = TVirtualConverterManager::GetDBType(name);
    if ((code == vtTime || code == vtDateTime || code == vtTimestamp) && scale == -1) {
        // A single number after TIME counts fractional-second digits.
        scale = length;
        length = -1;
    }
    TVirtualCustomType custom;
    if (code == vtUnknown && VirtualConnection() && VirtualConnection()->GetCustomType(name, custom)) {
        code = VirtualTypeOfDataType(TDacDataType(custom.DataType));
        length = custom.Length;
        scale = custom.Scale;
    }
    return code;
}

int TDrvVirtualRecordSet::GetDBTypeOfStorageClass(int storageClass) const {
    return TVirtualConverterManager::GetDBTypeOfStorageClass(storageClass);
}

int TDrvVirtualRecordSet::UnknownDBType() const { return vtUnknown; }

TDacDataType TDrvVirtualRecordSet::DataTypeOfDBType(int code) const {
    if (code == vtNumeric) {
        const TDrvVirtualConnection* c = VirtualConnection();
        if (c && c->EnableFMTBCD()) return TDacDataType::FMTBCD;
        if (c && c->EnableBCD()) return TDacDataType::BCD;
        return TDacDataType::Float;
    }
    return DataTypeOfVirtualType(code);
}
