// UTableDestOptions.h — the options of a conversion whose destination is a table of the
// destination database (session destination type "Table"): schema, table, load type, update key,
// database or SQL-file output, and the destination fields. They save and load themselves in the
// session file, fill the destination table structure before a run and hand out the writer.
#pragma once
#include <memory>
#include <string>

#include "UDBTableStruct.h"
#include "UDestOptions.h"
#include "USqlWriter.h"

class TDacDBWriter;
class TDBObjectFactory;
class TDBConvertObjectFactory;

// The destination schema ("DestSchema", read from "Schema" when empty).
class TDestSchemaOptions : public TDataConvertModel {
public:
    // `defaultSchema`: the destination dictionary's default schema (empty for DBF).
    explicit TDestSchemaOptions(std::string defaultSchema = "") : Schema(std::move(defaultSchema)) {}

    std::string Schema;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
};

// The destination table, how rows reach it and where they go.
class TDestTableOptions : public TDataConvertModel {
public:
    static constexpr const char* kDatabaseTable = "Database Table";
    static constexpr const char* kSqlFile = "SQL File";

    std::string Schema, Table;
    // "Append", "Replace", "Update", "Upsert" or "Struct Only".
    std::string LoadType = "Append";
    std::string UpdateKey;
    // kDatabaseTable or kSqlFile.
    std::string SaveTo = kDatabaseTable;
    std::string SqlFileName;
    // A file writer's encoding name ("ANSI", "UTF-8", ...).
    std::string SqlFileEncoding;

    // "LoadType" holds 0 Append, 1 Replace, 2 Update, 3 Upsert, 4 Struct Only; an empty load
    // type is saved (and kept) as Replace; "UpdateKey" only with Update and Upsert.
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // "LoadType" as a number or a load-type name; a missing, unknown or empty one is Append.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;

    // The load type of a "LoadType" value; "Append" for anything unknown.
    static std::string LoadTypeFromText(const std::string& text);
    // The number saved for a load type; -1 for one that is not a load type.
    static int LoadTypeNumber(const std::string& loadType);
};

// Answers the field-map page from the destination structure: which fields are dates, and the
// date parser of the destination.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
    explicit TTableDateFormatMatcher(TTableStruct* tableStruct) : tableStruct_(tableStruct) {}
    TDateFormatParser* GetParser() override { return &tableStruct_->DateParser(); }
    bool CanMatch() override { return true; }
    // Raises for a field the structure does not know.
    bool IsDateField(const std::string& fieldName) override { return tableStruct_->IsDateField(fieldName); }

private:
    TTableStruct* tableStruct_;  // not owned
};

class TTableDestOptions : public TDestOptions {
public:
    // The destination factories default to those of the running application.
    explicit TTableDestOptions(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TTableDestOptions() override;

    // Factories to use instead of the application's (not owned); nullptr restores the default.
    void SetFactories(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory);
    TDBObjectFactory* Factory() const;
    TDBConvertObjectFactory* ConvertFactory() const;

    TDestSchemaOptions& SchemaOptions() { return schemaOptions_; }
    TDestTableOptions& TableOptions() { return tableOptions_; }
    TDBTableStruct& TableStruct() { return *tableStruct_; }

    // Accessors of the destination pages.
    const std::string& Schema() const { return schemaOptions_.Schema; }
    void SetSchema(const std::string& schema);
    const std::string& Table() const { return tableOptions_.Table; }
    void SetTable(const std::string& table) { tableOptions_.Table = table; }
    const std::string& LoadType() const { return tableOptions_.LoadType; }
    void SetLoadType(const std::string& loadType) { tableOptions_.LoadType = loadType; }
    const std::string& UpdateKey() const { return tableOptions_.UpdateKey; }
    void SetUpdateKey(const std::string& key) { tableOptions_.UpdateKey = key; }
    const std::string& SaveTo() const { return tableOptions_.SaveTo; }
    void SetSaveTo(const std::string& saveTo) { tableOptions_.SaveTo = saveTo; }
    const std::string& SqlFileName() const { return tableOptions_.SqlFileName; }
    void SetSqlFileName(const std::string& name) { tableOptions_.SqlFileName = name; }
    const std::string& SqlFileEncoding() const { return tableOptions_.SqlFileEncoding; }
    void SetSqlFileEncoding(const std::string& name) { tableOptions_.SqlFileEncoding = name; }
    const TStringList& ColumnNames() const { return tableStruct_->AllColumns; }
    // Column name = database type text.
    const TStringList& ColumnDBTypes() const { return tableStruct_->DBFieldTypes; }
    bool IsSaveToSqlFile() const { return tableOptions_.SaveTo == TDestTableOptions::kSqlFile; }
    // SQL-file output with a file name: the rows go to the file, not to the database.
    bool WritesSqlFile() const { return IsSaveToSqlFile() && !tableOptions_.SqlFileName.empty(); }

    // The writers; nullptr until made. The current one is also DataWriter().
    TDacDBWriter* DBWriter() const;
    TSqlWriter* SqlWriter() const;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // Raises "TTableDestOptions.LoadFromFile, Parse Fields Error: " + the entry's number and
    // text and the form expected, for a field entry of fewer than three parts.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
    // Fills the structure from the destination table; errors of the database propagate.
    void Refresh() override;
    std::string GetDescription() override;

    void CreateDataWriters() override;
    void FreeDataWriters() override;
    // The SQL writer for SQL-file output with a file name, else the database writer; either
    // gets the structure and becomes the current writer (made first when missing).
    void PrepareDataWriter() override;
    void RefreshAfterNTo1First(const TStringList& columnNames) override { (void)columnNames; }
    // False for "Struct Only": the table is made, no rows are written.
    bool TransfersData() override { return tableOptions_.LoadType != "Struct Only"; }
    std::string GetTargetDescription() override;
    std::string GetTargetName() override;
    // Every column of the destination table becomes a field; date fields detect their mask.
    void AddDefaultFields() override;

    // The "DestFields" text of the field list, and its reading; the reading raises like
    // LoadFromFile.
    std::string FieldsText() const;
    void ParseFieldsText(const std::string& text);

private:
    std::unique_ptr<TDacDBWriter> NewDBWriter() const;

    TDestSchemaOptions schemaOptions_;
    TDestTableOptions tableOptions_;
    std::unique_ptr<TDBTableStruct> tableStruct_;
    // The writers that are not current; the current one is owned by the base.
    std::unique_ptr<TDacDBWriter> idleDBWriter_;
    std::unique_ptr<TSqlWriter> idleSqlWriter_;
    TDBObjectFactory* factory_ = nullptr;
    TDBConvertObjectFactory* convertFactory_ = nullptr;
    TFormatSettings settings_;
};

// Registers TTableDestOptions under its class name ("UTableDestOptions.TTableDestOptions").
void RegisterTableDestClasses();
