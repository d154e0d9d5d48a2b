// UDataReader.h — the contract through which every conversion reads its rows, and the
// wrappers that change what a conversion sees: a subset of columns in a chosen order
// (TPartColumnDataReader) and a window of records (TPartRowDataReader). Column indexes are
// 0-based, record indexes 1-based.
#pragma once
#include <memory>
#include <string>

#include "UCellValue.h"
#include "UObject.h"
#include "UStringList.h"

// Where a record comes from, small enough to keep for every row in flight: the part of the
// source that holds it (a sheet) and its row there, 1-based as the source shows it.
struct TRowOrigin {
    int Part = 0;
    int Row = 0;
};

class TDataReader : public TObject {
public:
    virtual int GetRecNo() { return recNo_; }
    // The origin of the current record (base: part 0, the record number).
    virtual TRowOrigin GetRowOrigin() { return {0, GetRecNo()}; }
    // The position text of an origin this reader gave (base: " Row " + the row), also after
    // the reader moved on.
    virtual std::string DescribeOrigin(const TRowOrigin& origin);
    // The position text of the current record: DescribeOrigin(GetRowOrigin()).
    std::string GetPositionText() { return DescribeOrigin(GetRowOrigin()); }
    virtual bool GetHasHeader() { return hasHeader_; }
    // "DataReader class " + class name + CR LF + " Desc: " + GetSourceDescription.
    virtual std::string GetDescription();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll() { Open(); }
    // May read only the first n records; the reader stands on its first record afterwards.
    virtual void OpenFirst(int n) { (void)n; Open(); }
    virtual void GotoIndex(int index) = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string GetFieldName(int index) = 0;
    virtual std::string GetValue(int index) = 0;
    // The value handed to the writer.
    virtual std::string FilteredValue(int index) { return GetValue(index); }
    // The same with what the cell stores, where the reader knows it; `cell` is reused from
    // call to call. Base: the filtered text alone.
    virtual void FilteredCell(int index, TCellValue& cell) {
        cell.Kind = ckShown;
        cell.Text = FilteredValue(index);
    }
    // The number of records, -1 when not known.
    virtual int GetRecordCount() = 0;
    virtual int GetFieldCount() = 0;
    virtual bool IsTotalUnknown() { return false; }
    // Reads on to the end of a source whose total was not known, so that GetRecordCount gives
    // it from then on (the current record may be gone); throws when the source can not be read
    // that far. Base: nothing.
    virtual void SettleTotal() {}
    virtual std::string GetSourceDescription() = 0;
    virtual std::string GetBadFileName() = 0;

    void SetHasHeader(bool value) { hasHeader_ = value; }

protected:
    bool hasHeader_ = false;
    int recNo_ = 0;
};

// Passes every operation to the inner reader (not owned), except OpenAll and OpenFirst
// (the inner Open) and the description.
class TFilterDataReader : public TDataReader {
public:
    explicit TFilterDataReader(TDataReader* inner) : inner_(inner) {}
    TDataReader* Inner() const { return inner_; }

    int GetRecNo() override { return inner_->GetRecNo(); }
    TRowOrigin GetRowOrigin() override { return inner_->GetRowOrigin(); }
    std::string DescribeOrigin(const TRowOrigin& origin) override { return inner_->DescribeOrigin(origin); }
    bool GetHasHeader() override { return inner_->GetHasHeader(); }
    // "FilterDataReader class " + class name + CR LF + " " + the inner description.
    std::string GetDescription() override;
    void Open() override { inner_->Open(); }
    void Close() override { inner_->Close(); }
    void OpenAll() override { inner_->Open(); }
    void OpenFirst(int) override { inner_->Open(); }
    void GotoIndex(int index) override { inner_->GotoIndex(index); }
    bool HasNext() override { return inner_->HasNext(); }
    void Next() override { inner_->Next(); }
    std::string GetFieldName(int index) override { return inner_->GetFieldName(index); }
    std::string GetValue(int index) override { return inner_->GetValue(index); }
    std::string FilteredValue(int index) override { return inner_->FilteredValue(index); }
    void FilteredCell(int index, TCellValue& cell) override { inner_->FilteredCell(index, cell); }
    int GetRecordCount() override { return inner_->GetRecordCount(); }
    int GetFieldCount() override { return inner_->GetFieldCount(); }
    bool IsTotalUnknown() override { return inner_->IsTotalUnknown(); }
    void SettleTotal() override { inner_->SettleTotal(); }
    std::string GetSourceDescription() override { return inner_->GetSourceDescription(); }
    std::string GetBadFileName() override { return inner_->GetBadFileName(); }

protected:
    TDataReader* inner_;
};

// Shows inner column map[k] as column k; an entry "-1" gives an empty name and values.
// The map (not owned) holds decimal texts.
class TPartColumnDataReader : public TFilterDataReader {
public:
    TPartColumnDataReader(TDataReader* inner, const TStringList* columnMap)
        : TFilterDataReader(inner), map_(columnMap) {}
    std::string GetFieldName(int index) override;
    std::string GetValue(int index) override;
    std::string FilteredValue(int index) override;
    void FilteredCell(int index, TCellValue& cell) override;
    int GetFieldCount() override { return map_->Count(); }

private:
    // The inner column of column k; -1 for none.
    int InnerColumn(int index) const;
    const TStringList* map_;
};

// The records start .. start + limit − 1 of the inner reader, as far as they exist. Over a
// reader whose total is unknown (−1) the window reports its limit and ends at the inner
// reader's end or after `limit` records, whichever comes first.
class TPartRowDataReader : public TFilterDataReader {
public:
    TPartRowDataReader(TDataReader* inner, int startRecord, int countLimit)
        : TFilterDataReader(inner), start_(startRecord), limit_(countLimit) {}
    int GetRecordCount() override;
    // Known: the limit stands for an unknown inner total.
    bool IsTotalUnknown() override { return false; }
    void GotoIndex(int index) override { inner_->GotoIndex(index + start_ - 1); }
    int GetRecNo() override { return inner_->GetRecNo() - start_ + 1; }
    bool HasNext() override;
    int StartRecord() const { return start_; }
    int CountLimit() const { return limit_; }

private:
    int start_, limit_;
};

// Holds the current column-subset reader; each NewReader replaces (and frees) it.
class TPartColumnDataReaderAdapter : public TObject {
public:
    TDataReader* NewReader(TDataReader* inner, const TStringList* columnMap);
    TDataReader* Current() const { return reader_.get(); }

private:
    std::unique_ptr<TPartColumnDataReader> reader_;
};

// The base of database readers: a table ("Table") or a query; the rest of the contract comes
// with the database output.
class TDBReader : public TDataReader {
public:
    std::string SourceKind, QueryText, SchemaName, TableName;
    TStringList FieldNames;
    int RecordCount = 0;

    virtual void SetFetchRows(int n) = 0;
    virtual int GetFetchRows() = 0;

    int GetRecordCount() override { return RecordCount; }
    int GetFieldCount() override { return FieldNames.Count(); }
    // "From Query: " + the query shortened to 256 characters (first 40, last 20), or
    // "From Table: " + [schema + "."] + table.
    std::string GetSourceDescription() override;
    // The product's folder under the documents folder (created) + the table in lower case
    // + "_bad.csv".
    std::string GetBadFileName() override;
};
