// UDBFWriter.h — the row sink of a conversion into a database table: it clears the table for
// Replace, picks the write executor of the import mode and hands it every row. TDBFWriter is
// the one for a folder of DBF tables: batches for Append and Replace, one row at a time for
// Update, update-else-insert for Upsert.
#pragma once
#include <memory>
#include <string>

#include "UDBWriteExecutor.h"
#include "UDataWriter.h"
#include "USqlCreator.h"

class TDrvConnection;

class TDacDBWriter : public TDataWriter {
public:
    TDacDBWriter();
    ~TDacDBWriter() override;

    // Keeps the structure (not owned) and hands it to the SQL creator.
    void SetTableStruct(TTableStruct* tableStruct);
    void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    const std::string& GetImportMode() const;
    const std::string& WriteMethod() const { return writeMethod_; }
    TSqlCreator& SqlCreator() { return creator_; }

    const TStringList& GetFieldNames() override;
    // Row counter 0, the Replace clearing, then the executor of the write method, prepared.
    void BeforeWork() override;
    void AfterWork() override;
    void NewRecord() override;
    void SetValue(int index, const std::string& text) override;
    void Write() override;
    bool IsBatchMode() override;
    // The source rows of the last failed batch, each preceded by CR LF.
    std::string GetErrorMessage() override;
    std::string GetErrorDetail() override;
    int GetErrorCount() override;
    void Flush() override;
    std::string GetTargetDescription() override;
    bool NeedSourceTableStruct() override { return false; }
    bool NeedSourceSample() override;
    void ReadSourceSample(const TSampleRows& rows) override;

protected:
    virtual void ChooseWriteMethod() { writeMethod_ = "one_by_one"; }
    void SetWriteMethod(const std::string& method) { writeMethod_ = method; }

private:
    void ClearTableForReplace();

    TTableStruct* tableStruct_ = nullptr;
    TDrvConnection* connection_ = nullptr;
    TSqlCreator creator_;
    std::unique_ptr<TDBWriteExecutor> executor_;
    int row_ = 0;
    std::string writeMethod_;
};

class TDBFWriter : public TDacDBWriter {
protected:
    // append, replace → "batch_operate"; upsert → "simple_upsert"; else "one_by_one".
    void ChooseWriteMethod() override;
};
