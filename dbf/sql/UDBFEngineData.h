// UDBFEngineData.h — one DBF table file as a record source of the in-memory SQL engine: it
// detects the table's variant, creates the matching table-file object, describes its fields
// as columns, walks the records that pass a filter, reads values and writes rows back.
#pragma once
#include <memory>
#include <string>

#include "UDBFConsts.h"
#include "UDBFDBase.h"
#include "UDrvVirtualData.h"

// The options a table of the DBF connection is opened with.
struct TDBFDataOptions {
    bool AllFieldsAsNullable = false;
    TDBFIdentifierCase IdentifierCase = icOriginal;
    bool IgnoreMetadataErrors = false;
    bool IgnoreDataErrors = false;
    TDBFIndexKind IndexOnReading = ikNative;
    TDBFConnectMode ConnectMode = cmShared;
    TDBFFormat DBFFormat = dfAuto;
    TDBFCodePage CodePage = dpDefault;
};

class TDBFData : public TVirtualData {
public:
    // `tableName`: a file name with or without extension, quoted or not. The variant is
    // detected from the file under dfAuto; a missing file keeps the given format.
    TDBFData(const std::string& database, const std::string& tableName, const TDBFDataOptions& options);
    ~TDBFData() override;

    // The variant of the table (detected from the header under dfAuto).
    TDBFFormat GetDBFFormat(TDBFFormat format) const;
    // The variant of a table file from its header and field letters; `format` when it is
    // not dfAuto or the file does not exist.
    static TDBFFormat DetectFormat(const std::string& fileName, TDBFFormat format);

    TDBFDBase& File() { return *file_; }
    const std::string& TableName() const { return tableName_; }

    void Next() override {}
    bool Eof(const TVirtualConstraint&) override { return true; }
    bool MoveNext(TVirtualConstraint& constraint) override;
    void DescribeFields(const std::vector<std::string>& customTypes) override;
    std::string GetSQLTypeName(const TVirtualFieldDesc& field) const override;
    std::string GetFieldTypeDefinition(const TVirtualFieldDesc& field) const override;
    bool Active() const override { return file_->Active(); }
    void Prepare() override;
    void PrepareConstraints(TVirtualConstraint& filter, double& cost) override;
    int64_t Open(TVirtualConstraint* filter) override;
    void Close() override { file_->Close(); }
    void Flush() override {
        if (file_->Active()) file_->Flush();
    }
    int64_t GetBookmark() override { return int64_t(file_->RecNo()) + 1; }
    void GotoBookmark(int64_t bookmark) override;
    int64_t GetRecordCount() override { return file_->GetRecordCount(); }
    bool GetFieldNull(int fieldIndex) override { return file_->GetFieldNull(fieldIndex); }
    TFieldVariant GetFieldValue(int fieldIndex) override;
    void EditRecord(const std::vector<TVirtualValue>& values) override;
    void InsertRecord(const std::vector<TVirtualValue>& values) override;
    void DeleteRecord() override;
    bool InTransaction() override { return file_->InTransaction(); }
    // The SQL engine's transactions do not reach the files.
    void StartTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool IsSimpleFieldType(int) const override { return true; }

    // File-level transactions, driven by the DBF connection's transaction.
    void StartTransactionNoSQLite();
    void CommitNoSQLite();
    void RollbackNoSQLite();

private:
    // Reads the record at the current position; false when there is none.
    bool ReadCurrent();
    // The records the production index offers for the filter's conditions (ascending record
    // numbers, each once); false when no condition is served by a tag. The list may hold
    // records that fail a condition (the index may be stale after a crash); each is tested.
    bool IndexedCandidates(const TVirtualConstraint& constraint, std::vector<uint32_t>& records);
    // The records of one condition's tag range; false when no tag serves the condition.
    bool ConditionCandidates(const TVirtualConstraintItem& item, std::vector<uint32_t>& records);
    bool MoveNextIndexed(TVirtualConstraint& constraint);
    bool MoveNextScanned(TVirtualConstraint& constraint);

    // The native index search of the current cursor: built on its first step.
    struct TIndexedSearch {
        bool Built = false;
        bool Used = false;
        std::vector<uint32_t> Records;
        size_t Next = 0;
    };

    std::string database_;
    std::string tableName_;
    TDBFDataOptions options_;
    std::unique_ptr<TDBFDBase> file_;
    TIndexedSearch search_;
};
