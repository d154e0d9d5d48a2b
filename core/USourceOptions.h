// USourceOptions.h — the option model of a conversion's source: the column selection (saved
// as "Columns", "SelectedColumnNames", "MapColumns"), the column names and sample rows read
// from the source, its table structure and the reader of the conversion; and the base of
// the containers that hold the source options of a session's source side.
#pragma once
#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "UDataReader.h"
#include "UDataWriter.h"
#include "UTableStruct.h"

class TSourceOptions : public TDataConvertModel {
public:
    TSourceOptions();
    ~TSourceOptions() override;

    // "SetType1To1", "SetTypeNTo1" or "SetTypeNToN".
    std::string SetType = "SetType1To1";
    std::string SourceName, SourceDisplayName;
    bool MapColumns = false;
    // 0-based source column indexes as decimal texts, in output order.
    TStringList SelectedIndexes;
    // The names of the selected columns, parallel to SelectedIndexes.
    TStringList SelectedNames;
    // The source's column names as read with the sample.
    TStringList ColumnNames;
    // Up to 10 rows of the values of all columns.
    TSampleRows SampleRows;

    virtual std::unique_ptr<TTableStruct> CreateTableStruct();
    // The reader of the conversion: the raw reader when all columns are selected in source
    // order, else a new column-subset reader (the previous one is freed). Throws
    // EConvertError when a selected column name is no longer among the column names.
    virtual TDataReader* GetDataReader();
    virtual std::unique_ptr<TDataReader> CreateDataReader() = 0;
    // Points the raw reader at the current source.
    virtual void PrepareDataReader() = 0;
    virtual void PrepareSampleReader() { PrepareDataReader(); }
    virtual void UpdateTableStruct();
    virtual TStringList GetSelectedColumnNames();
    // Clears the selected indexes when one lies beyond the column names.
    virtual void CheckSelectedColumns();
    virtual bool HasColumnNames() { return true; }
    virtual void BeforePrepareConvert() {}
    // Position among the column names (exact match), -1 when absent.
    virtual int IndexOfColumn(const std::string& name);
    virtual void RefreshTableStruct() {}
    virtual std::string GetSourceDescription() = 0;
    virtual std::string GetSourceItemName() = 0;
    virtual void SetSourceItem(const std::string& item) = 0;
    virtual void SetSourceProperty(const std::string& name, const std::string& value) = 0;
    virtual std::string GetSourceProperty(const std::string& name) = 0;

    // Reads the column names and up to 10 sample rows from the raw reader.
    void Refresh() override;
    // Readies the options for a run: refresh, check and complete the selection, hand the
    // selected names to the table structure, prepare the raw reader.
    void PrepareConvert();

    void SelectAllColumns();
    void ClearSelection();
    void SelectColumn(int index, const std::string& name);
    bool IsColumnSelected(int index) const;
    int IndexOfSelected(int index) const;
    // Rebuilds the selected indexes from the selected names ("-1" for a name not found).
    void SyncSelectionByNames();
    void ClearUnmappedSelection();
    // With column names and selected names: the selected names equal the column names one
    // by one. Otherwise: the selected indexes are exactly 0 … n − 1 in order.
    bool IsAllSelected();
    int SelectedColumnCount() const { return SelectedIndexes.Count(); }
    int OriginColumnCount() const { return ColumnNames.Count(); }
    TStringList GetSourceFieldTypes() const { return tableStruct_->GetFieldTypeNames(); }

    TDataReader* DataReader() { return GetDataReader(); }
    // The raw reader, made by CreateDataReader on first use.
    TDataReader* RawReader();
    TTableStruct& TableStruct() { return *tableStruct_; }

    // Base description + CR LF + "Source:" + GetSourceDescription.
    std::string GetDescription() override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;

private:
    std::unique_ptr<TDataReader> rawReader_;
    std::unique_ptr<TTableStruct> tableStruct_;
    TPartColumnDataReaderAdapter adapter_;
};

// The source side of a session: the source options of one type (owned) behind the item
// protocol of the session.
class TSourceSetOptions : public TDataConvertModel {
public:
    TSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> sourceOptions);

    const std::string& SourceType() const { return sourceType_; }
    TSourceOptions& SourceOptions() { return *sourceOptions_; }

    // Told the items that converted (file paths for file sources); nothing in the base.
    // Throws when something the set does with them fails.
    virtual void AfterConvertItems(const TStringList& items) { (void)items; }
    // Before a run: throws when the set's items cannot be listed (a missing folder); returns
    // a warning when the set holds no item, "" otherwise.
    virtual std::string CheckItems() { return std::string(); }
    virtual void SelectItem(int index) = 0;
    virtual int GetItemCount() = 0;
    virtual std::string GetSourceDescription() = 0;

protected:
    std::string sourceType_;
    std::unique_ptr<TSourceOptions> sourceOptions_;
};
