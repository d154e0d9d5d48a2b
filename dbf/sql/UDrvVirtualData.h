// UDrvVirtualData.h — the record source that the in-memory SQL engine sees as one virtual
// table: it describes its fields, prices and evaluates filter conditions, walks matching
// records by bookmark, reads field values and takes inserts, edits and deletes. Also the
// filter records handed across, the name quoting of table definitions and the query error.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UException.h"
#include "UFormatSettings.h"
#include "UVirtualValue.h"
#include "USQLInfo.h"

class TFieldAccessor;
class TVirtualLocalIndex;

// Operations of a filter condition: field OP value. voLike (field LIKE pattern) is never exact:
// a record source may narrow its walk by it, and the engine tests the pattern itself.
enum TVirtualOperation : uint8_t {
    voEqual = 0, voGreater = 1, voLess = 2, voGreaterEqual = 3, voLessEqual = 4, voNotEqual = 5, voLike = 6
};

constexpr int32_t vfBookmark = -1;     // FieldIndex of a condition on the record's bookmark
constexpr int32_t vfNotUsed = -100;    // FieldIndex of a condition the record source ignores

// One condition of a filter: field, operation, value.
struct TVirtualConstraintItem {
    int32_t FieldIndex = vfNotUsed;
    int32_t ArgIndex = 0;      // 1-based position of the value among the filter values; 0 ignored
    uint8_t Operation = voEqual;
    TVirtualValue Value;
    bool SimpleType = false;   // IsSimpleFieldType of the field
    bool ValueTyped = false;   // the value already has the key kind of the local index
    // False when the engine tests the condition again itself: the record source may use it to
    // narrow its walk but never rejects a record on it.
    bool Exact = true;
};

// A filter: its conditions and the local index that serves it.
struct TVirtualConstraint {
    int32_t LocalIndex = -1;
    int32_t Position = -1;     // the walk's position within the local index
    int32_t SortItem = -1;     // the item the local index is sorted on
    std::vector<TVirtualConstraintItem> Items;
};

// The failure of a virtual-table registration or lookup.
class EVirtualQueryError : public Exception {
public:
    using Exception::Exception;
};

// Quotes names of a table definition with '[' and ']' and knows a dialect's keywords.
class TVirtualSQLInfo : public TSQLInfo {
public:
    // `keywords`: the dialect's keyword list (upper-cased names); not owned.
    explicit TVirtualSQLInfo(const TKeywordTable& keywords) : keywords_(keywords) {}
    char LeftQuote() const override { return '['; }
    char RightQuote() const override { return ']'; }
    // Two characters or more, opened by '"', '\'', '[' or '`' and closed by '"', '\'', ']' or '`'.
    bool IsQuoted(const std::string& name) const override;
    // As SQLite reads names (TSQLiteInfo::Quote).
    std::string Quote(const std::string& name) const override;
    bool IsKeyword(const std::string& upperName) const { return keywords_.count(upperName) != 0; }

private:
    const TKeywordTable& keywords_;
};

// How SQLite orders two values of different storage classes: null, numbers, text, bytes.
// Returns the sign of a - b; numbers compare exactly (integer against float too), text and
// bytes byte by byte. Both must be non-null and carry a value.
int CompareLikeSQLite(const TFieldVariant& a, const TFieldVariant& b);
// The value as SQLite receives it for a column of `dataType`: integer, float, text, bytes or
// null, as the virtual-table module hands it over (memos as text, dates as ISO text, booleans
// as 1 and 0). Column reads and SQLite-like comparisons share it.
TFieldVariant SQLiteColumnValue(uint16_t dataType, uint16_t scale, const TFieldVariant& value);
// True when a comparison result `c` (sign of field - value) satisfies `operation`.
bool OperationHolds(int c, uint8_t operation);

class TVirtualData {
public:
    TVirtualData();
    virtual ~TVirtualData();
    TVirtualData(const TVirtualData&) = delete;
    TVirtualData& operator=(const TVirtualData&) = delete;

    // Closes and opens the source again (after it closed itself); nothing here.
    virtual void Reopen() {}
    // Fills Fields(); `customTypes` are the connection's declared type names (unused here).
    virtual void DescribeFields(const std::vector<std::string>& customTypes) { (void)customTypes; }
    // After the cursor reached a matching record.
    virtual void AfterMove() {}
    // Steps to the next stored record.
    virtual void Next() = 0;
    virtual bool Eof(const TVirtualConstraint& constraint) = 0;
    virtual bool IsSupportedDataType(uint16_t dataType) const { return dataType >= 1 && dataType <= 32; }

    // The field stands in `operation` to the value. The defaults read the field with
    // GetFieldValue and compare as SQLite does (CompareLikeSQLite); a descendant that replaces
    // them must also answer IsExactCondition for its own comparison.
    virtual bool CompareFieldValue(int fieldIndex, uint8_t operation, const TFieldVariant& value);
    virtual bool CompareFieldInt(int fieldIndex, uint8_t operation, int64_t value);
    virtual bool CompareFieldFloat(int fieldIndex, uint8_t operation, double value);

    // True when this source answers a condition on the field exactly as SQLite would, so the
    // engine may skip testing it: numbers always (the module brings the value to numeric
    // affinity first); eight-bit and wide texts and memos only with binary collation, UTF-8
    // text and a text value known when the query is planned (`knownValue`); others never.
    virtual bool IsExactCondition(int fieldIndex, uint8_t operation, bool binaryCollation,
                                  const TVirtualValue* knownValue) const;
    // The column's values reach SQLite as numbers (integer, float, boolean types).
    bool IsNumericField(int fieldIndex) const;

    virtual std::string GetSQLTypeName(const TVirtualFieldDesc& field) const;
    virtual std::string GetFieldTypeDefinition(const TVirtualFieldDesc& field) const;
    // Whether the table definition declares the column NOT NULL: only a column that never
    // reads as NULL may be, as SQLite then answers IS NULL on it without reading it. Base:
    // the field's Required flag.
    virtual bool DeclaresNotNull(const TVirtualFieldDesc& field) const { return field.Required; }
    virtual bool GetPrepared() const { return prepared_; }
    virtual bool Active() const = 0;
    virtual void Prepare() { prepared_ = true; }
    // Sums 1 per bookmark condition, 5 per key or autoincrement field, 10 per other field; a
    // filter without any costs 10 per field.
    virtual void PrepareConstraints(TVirtualConstraint& filter, double& cost);
    // Brings the values of a local-index filter to the index's key kind.
    virtual void PrepareConstraintValues(TVirtualConstraint& constraint);
    // The bookmark of the first matching record, or -1. Null: no filter. A descendant opens
    // its data and stands before its first record, then calls this.
    virtual int64_t Open(TVirtualConstraint* filter);
    virtual void Close() {}
    // Writes what the source holds back; called when a statement that changed it completes.
    virtual void Flush() {}
    // The next matching record after `bookmark` (the source is moved there first when it
    // stands elsewhere), or -1.
    virtual int64_t GetNextBookmark(TVirtualConstraint& constraint, int64_t bookmark);
    virtual int64_t GetBookmark() = 0;
    // -1 leaves the position.
    virtual void GotoBookmark(int64_t bookmark) = 0;
    virtual int64_t GetRecordCount() = 0;
    virtual uint16_t GetFieldType(int fieldIndex) const { return fields_.at(size_t(fieldIndex)).DataType; }
    virtual uint16_t GetFieldScale(int fieldIndex) const { return fields_.at(size_t(fieldIndex)).Scale; }
    virtual bool GetFieldNull(int fieldIndex) = 0;
    virtual TFieldVariant GetFieldValue(int fieldIndex) = 0;
    // The value as SQL sees it, `fieldNull` set for NULL. Base: null when GetFieldNull, else
    // the value.
    virtual TFieldVariant GetFieldValue(int fieldIndex, bool& fieldNull);
    virtual void FreeFieldValue(TFieldVariant& value) { (void)value; }
    // When an SQL record set starts a fetch (false) or reopens (true).
    virtual void RecordSetOpened(bool reopen) { (void)reopen; }
    virtual void RecordSetClosed() {}
    // `values`: one per field, in field order; a field whose value is Unchanged keeps what it
    // holds.
    virtual void EditRecord(const std::vector<TVirtualValue>& values) = 0;
    // Appends a record and leaves it current.
    virtual void InsertRecord(const std::vector<TVirtualValue>& values) = 0;
    virtual void DeleteRecord() = 0;
    virtual bool InTransaction() = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Savepoints of the SQL engine's transaction, numbered by nesting level from 0: a new
    // one at `level` (those at and above it end), the end of those at and above `level`, and
    // the undoing of what changed since the one at `level` (which stays). Base: nothing.
    virtual void Savepoint(int level) { (void)level; }
    virtual void Release(int level) { (void)level; }
    virtual void RollbackTo(int level) { (void)level; }
    virtual bool IsSimpleFieldType(int fieldIndex) const = 0;

    // Key in the index item `buffer` against the value: -1, 0, 1 (the variant form -2 when
    // the two cannot be compared).
    virtual int CompareBufferInt(int fieldNo, const void* buffer, int64_t value);
    virtual int CompareBufferFloat(int fieldNo, const void* buffer, double value);
    virtual int CompareBufferAnsiString(int fieldNo, const void* buffer, const std::string& value);
    virtual int CompareBufferWideString(int fieldNo, const void* buffer, const std::string& value);
    virtual int CompareBufferVariant(int fieldNo, const void* buffer, const TFieldVariant& value);
    // The reader of the keys in this source's local-index items.
    virtual const TFieldAccessor& FieldAccessor() const;
    // The local index serving the filter, or -1.
    virtual int GetLocalIndex(TVirtualConstraint& constraint) { (void)constraint; return -1; }
    void DeleteLocalIndex(const std::string& key);
    void RemoveFromLocalIndexes(const void* item);
    void ClearLocalIndexes();
    // The local indexes, by key; a local index's number is its position.
    std::vector<std::pair<std::string, std::unique_ptr<TVirtualLocalIndex>>>& LocalIndexes() { return localIndexes_; }

    // Tests one condition on the current record.
    bool TestConstraintItem(const TVirtualConstraintItem& item);
    // True when the current record fails an exact condition (item `skipItem` not tested).
    bool OmitRecord(const TVirtualConstraint& constraint, int skipItem);
    // Steps to the next matching record; false at the end.
    virtual bool MoveNext(TVirtualConstraint& constraint);
    // The condition value as a variant of the field's kind; false when a text does not parse.
    bool ConvertConstraintValue(int fieldIndex, const TVirtualValue& value, TFieldVariant& out) const;
    // A date, time or date-time text of data type 21, 22 or 23 as a day count; false when it
    // reads neither in ISO form nor in the locale's.
    bool InternalStrToDateTime(uint16_t dataType, const std::string& text, TDateTime& out) const;
    void PrepareFields(const std::vector<std::string>& customTypes);
    void CheckActive();
    // "CREATE TABLE VT(...)" for the engine; empty without fields.
    std::string GetVirtualTableDefinition() const;
    std::string QuoteColumnName(const std::string& name) const;
    static bool IsNullBookmark(int64_t bookmark) { return bookmark == -1; }

    std::vector<TVirtualFieldDesc>& Fields() { return fields_; }
    const std::vector<TVirtualFieldDesc>& Fields() const { return fields_; }
    // Created on first use with CreateSQLInfo.
    const TVirtualSQLInfo& SQLInfo() const;

    bool UseLocalIndexes() const { return useLocalIndexes_; }
    void SetUseLocalIndexes(bool on) { useLocalIndexes_ = on; }
    bool CloseOnLastCursor() const { return closeOnLastCursor_; }
    void SetCloseOnLastCursor(bool on) { closeOnLastCursor_ = on; }
    bool CloseAfterUpdate() const { return closeAfterUpdate_; }
    void SetCloseAfterUpdate(bool on) { closeAfterUpdate_ = on; }
    // The locale whose number, date and time formats condition texts may follow.
    const TFormatSettings& FormatSettings() const { return formatSettings_; }
    void SetFormatSettings(const TFormatSettings& fs) { formatSettings_ = fs; }

protected:
    // The SQL information object of the dialect; the SQLite dialect's here.
    virtual std::unique_ptr<TVirtualSQLInfo> CreateSQLInfo() const;
    // Compares the current record's field with a value in SQLite's way.
    bool CompareFieldLikeSQLite(int fieldIndex, uint8_t operation, const TFieldVariant& value);

    std::vector<std::pair<std::string, std::unique_ptr<TVirtualLocalIndex>>> localIndexes_;
    mutable std::unique_ptr<TVirtualSQLInfo> sqlInfo_;
    bool useLocalIndexes_ = false;
    bool prepared_ = false;
    bool closeOnLastCursor_ = false;
    bool closeAfterUpdate_ = false;
    std::vector<TVirtualFieldDesc> fields_;
    TFormatSettings formatSettings_ = TFormatSettings::UsEnglish();

};
