// Shared helpers of the virtual-table tests: a record source over rows held in memory, and
// a query runner that prints each row in a form where the same value reads the same
// whichever storage class SQLite chose for it.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "UDrvVirtualConnection.h"
#include "UDrvVirtualData.h"
#include "UStrUtils.h"

inline TVirtualFieldDesc Field(const std::string& name, uint16_t type, uint16_t length = 0, uint16_t scale = 0,
                               bool key = false) {
    TVirtualFieldDesc f;
    f.Name = name;
    f.DataType = type;
    f.Length = length;
    f.Scale = scale;
    f.IsKey = key;
    return f;
}

// Rows in memory; bookmarks are row numbers from 1, deleted rows stay as holes.
class TMemoryData : public TVirtualData {
public:
    explicit TMemoryData(std::vector<TVirtualFieldDesc> fields) : desc_(std::move(fields)) {}
    ~TMemoryData() override {
        if (Freed) *Freed = true;
    }

    std::vector<std::vector<TFieldVariant>> Rows;
    std::vector<bool> Deleted;
    bool* Freed = nullptr;
    std::vector<TVirtualValue> LastValues;           // of the last insert or edit
    std::vector<TVirtualConstraint> Opened;          // every filter Open received
    int Compares = 0;
    std::function<void()> FailOnRead;                // thrown from GetFieldValue when set
    std::function<void()> FailOnWrite;

    void AddRow(std::vector<TFieldVariant> row) {
        Rows.push_back(std::move(row));
        Deleted.push_back(false);
    }

    void DescribeFields(const std::vector<std::string>&) override { fields_ = desc_; }
    void Next() override {
        do ++pos_;
        while (size_t(pos_) < Rows.size() && Deleted[size_t(pos_)]);
    }
    bool Eof(const TVirtualConstraint&) override { return pos_ >= int64_t(Rows.size()); }
    bool Active() const override { return active_; }
    int64_t Open(TVirtualConstraint* filter) override {
        active_ = true;
        pos_ = -1;
        if (filter) Opened.push_back(*filter);
        return TVirtualData::Open(filter);
    }
    void Close() override { active_ = false; }
    int64_t GetBookmark() override { return pos_ + 1; }
    void GotoBookmark(int64_t b) override {
        if (b != -1) pos_ = b - 1;
    }
    int64_t GetRecordCount() override { return int64_t(Rows.size()); }
    bool GetFieldNull(int i) override { return Row().at(size_t(i)).IsNullOrEmpty(); }
    TFieldVariant GetFieldValue(int i) override {
        if (FailOnRead) FailOnRead();
        return Row().at(size_t(i));
    }
    std::function<void()> FailOnCompare;            // thrown from CompareFieldValue when set
    bool CompareFieldValue(int i, uint8_t op, const TFieldVariant& v) override {
        ++Compares;
        if (FailOnCompare) FailOnCompare();
        return TVirtualData::CompareFieldValue(i, op, v);
    }
    void EditRecord(const std::vector<TVirtualValue>& values) override {
        if (FailOnWrite) FailOnWrite();
        LastValues = values;
        const std::vector<TFieldVariant> row = Convert(values);
        for (size_t i = 0; i < row.size() && i < Row().size(); ++i)
            if (!values[i].Unchanged) Row()[i] = row[i];
    }
    void InsertRecord(const std::vector<TVirtualValue>& values) override {
        if (FailOnWrite) FailOnWrite();
        LastValues = values;
        AddRow(Convert(values));
        pos_ = int64_t(Rows.size()) - 1;
    }
    void DeleteRecord() override {
        if (FailOnWrite) FailOnWrite();
        Deleted.at(size_t(pos_)) = true;
    }
    bool InTransaction() override { return inTransaction_; }
    void StartTransaction() override { inTransaction_ = true; }
    void Commit() override { inTransaction_ = false; }
    void Rollback() override { inTransaction_ = false; }
    bool IsSimpleFieldType(int) const override { return true; }

private:
    std::vector<TFieldVariant>& Row() {
        if (pos_ < 0 || size_t(pos_) >= Rows.size()) throw Exception("No current record");
        return Rows[size_t(pos_)];
    }
    // A new value in the kind of its field.
    std::vector<TFieldVariant> Convert(const std::vector<TVirtualValue>& values) const {
        std::vector<TFieldVariant> row;
        for (size_t i = 0; i < fields_.size(); ++i) {
            const TVirtualValue v = i < values.size() ? values[i] : TVirtualValue();
            const uint16_t t = fields_[i].DataType;
            if (v.ValueType == vvNull) row.push_back(TFieldVariant::Null());
            else if (t >= 21 && t <= 25 && (v.ValueType == vvAnsiText || v.ValueType == vvWideText)) {
                TDateTime d = 0;
                InternalStrToDateTime(t, v.Value.AsText(), d);
                row.push_back(TFieldVariant::Date(d));
            } else if (t == VirtualDataType::Boolean) row.push_back(TFieldVariant::Boolean(v.IntValue != 0));
            else row.push_back(v.Value);
        }
        return row;
    }

    std::vector<TVirtualFieldDesc> desc_;
    int64_t pos_ = -1;
    bool active_ = false;
    bool inTransaction_ = false;
};

inline std::unique_ptr<TDrvVirtualConnection> OpenVirtual() {
    auto c = std::make_unique<TDrvVirtualConnection>();
    c->Connect("");
    return c;
}

// One value as text: numbers by their double value, so 3 and 3.0 read alike.
inline std::string ShowValue(sqlite3_stmt* st, int i) {
    char buf[64];
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i)); return buf;
    case SQLITE_TEXT: return "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + "'";
    case SQLITE_BLOB: {
        std::string s = "x";
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
        for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
            std::snprintf(buf, sizeof buf, "%02x", p[k]);
            s += buf;
        }
        return s;
    }
    default: return "null";
    }
}

// The rows of a statement, one text each; the connection's tables are created first. A
// failing statement gives one row "error: " and SQLite's message.
inline std::vector<std::string> Query(TDrvVirtualConnection& c, const std::string& sql) {
    c.CreateTablesForStatement();
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_prepare_v2(c.Handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return {"error: " + std::string(sqlite3_errmsg(c.Handle()))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) row += (i ? "|" : "") + ShowValue(st, i);
        rows.push_back(row);
    }
    if (rc != SQLITE_DONE) rows.push_back("error: " + std::string(sqlite3_errmsg(c.Handle())));
    sqlite3_finalize(st);
    return rows;
}
