// Statements on a record source shown as a virtual table give the same rows as the same
// statements on an ordinary SQLite table holding the same values: the ordinary table is the
// oracle of every comparison here.
#include <gtest/gtest.h>

#include <algorithm>

#include "UVirtualLocalIndex.h"
#include "VirtualTestUtil.h"

namespace {

namespace T = VirtualDataType;
using V = TFieldVariant;

std::vector<TVirtualFieldDesc> Columns() {
    return {Field("id", T::Int32, 0, 0, true), Field("small", T::Int16), Field("big", T::Int64),
            Field("f", T::Float), Field("num", T::Float, 10, 2), Field("money", T::Currency),
            Field("name", T::String, 20), Field("wname", T::WideString, 20), Field("memo", T::Memo),
            Field("d", T::Date), Field("dt", T::DateTime), Field("b", T::Boolean), Field("bin", T::VarBytes, 8)};
}

void Fill(TMemoryData& m) {
    const V n = V::Null();
    m.AddRow({V::Integer(1), V::Integer(10), V::Integer(5000000000LL), V::Float(2.5), V::Float(3.25), V::Float(10),
              V::Text("abc"), V::Text("Abc"), V::Text("long text 1"), V::Date(EncodeDate(2024, 1, 2)),
              V::Date(EncodeDateTime(2024, 1, 2, 10, 30, 0, 0)), V::Boolean(true), V::Bytes("\x01\x02")});
    m.AddRow({V::Integer(2), V::Integer(-5), V::Integer(-1), V::Float(0), V::Float(0), V::Float(0.5), V::Text("10"),
              V::Text(" 10"), V::Text("10"), V::Date(EncodeDate(2023, 12, 31)),
              V::Date(EncodeDateTime(2023, 12, 31, 23, 59, 59, 0)), V::Boolean(false), V::Bytes("\x7f")});
    m.AddRow({V::Integer(3), n, n, n, n, n, n, n, n, n, n, n, n});
    m.AddRow({V::Integer(4), V::Integer(10), V::Integer(INT64_MAX), V::Float(1e300), V::Float(-2.5), V::Float(10),
              V::Text(""), V::Text("\xC3\xA9"), V::Text("\xC3\xA9" "a"), V::Date(EncodeDate(2024, 1, 2)), n,
              V::Boolean(true), V::Bytes(std::string("\0", 1))});
    m.AddRow({V::Integer(5), V::Integer(0), V::Integer(10), V::Float(10), V::Float(10), V::Float(10), V::Text("abc "),
              V::Text("ABC"), V::Text("b"), V::Date(EncodeDate(2000, 2, 29)),
              V::Date(EncodeDateTime(2000, 2, 29, 0, 0, 0, 0)), V::Boolean(false), V::Bytes("abc")});
    m.AddRow({V::Integer(6), V::Integer(3), V::Integer(3), V::Float(2.5000000001), V::Float(3), V::Float(3),
              V::Text("Z"), V::Text("z"), V::Text("z"), V::Date(EncodeDate(1999, 1, 1)), n, V::Boolean(true),
              V::Bytes("\x01")});
    m.AddRow({V::Integer(7), V::Integer(100), V::Integer(2), V::Float(-1e-300), V::Float(2), V::Float(2),
              V::Text("1e1"), V::Text("1.0"), V::Text("10.0"), n, V::Date(EncodeDateTime(2024, 1, 2, 0, 0, 0, 0)),
              n, V::Bytes("\x01\x02\x03")});
}

// A connection with the record source "vt" and an ordinary table "p" declared alike and
// holding the same values.
struct TOracle {
    std::unique_ptr<TDrvVirtualConnection> c = OpenVirtual();
    TMemoryData* data = nullptr;

    TOracle() {
        auto m = std::make_unique<TMemoryData>(Columns());
        Fill(*m);
        data = m.get();
        c->RegisterVirtualTable("", "vt", std::move(m));
        c->CreateTablesForStatement();
        std::string def = data->GetVirtualTableDefinition();
        def.replace(0, std::string("CREATE TABLE VT").size(), "CREATE TABLE p");
        c->ExecuteSQL(def);
        c->ExecuteSQL("INSERT INTO p SELECT * FROM vt");
    }

    // The rows of `sql` with "{T}" standing for the table, on both tables.
    void Same(const std::string& sql, bool ordered = false) {
        auto a = Query(*c, ReplaceAll(sql, "{T}", "vt"));
        auto b = Query(*c, ReplaceAll(sql, "{T}", "p"));
        if (!ordered) {
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
        }
        EXPECT_EQ(a, b) << sql;
    }
};

TEST(VirtualQuery, CopiesRowsUnchanged) {
    TOracle o;
    const auto rows = Query(*o.c, "SELECT * FROM vt ORDER BY id");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "1|10|5000000000|2.5|3.25|10|'abc'|'Abc'|'long text 1'|'2024-01-02'|'2024-01-02 10:30:00'|1|x0102");
    // Memos reach SQLite as text, not as bytes.
    EXPECT_EQ(Query(*o.c, "SELECT typeof(memo) FROM vt WHERE id = 1"), std::vector<std::string>{"'text'"});
    o.Same("SELECT * FROM {T}");
}

TEST(VirtualQuery, WhereOnEveryOperatorAndTypeMatchesSQLite) {
    TOracle o;
    const char* columns[] = {"id", "small", "big", "f", "num", "money", "name", "wname", "memo", "d", "dt", "b", "bin"};
    const char* ops[] = {"=", "<>", "<", "<=", ">", ">=", "IS", "IS NOT"};
    const char* values[] = {"10", "-1", "2.5", "3.0", "1e300", "5000000000", "9223372036854775807", "'10'", "' 10 '",
                            "'10.0'", "'abc'", "'Abc'", "''", "'2024-01-02'", "'2024-01-02 10:30:00'", "NULL",
                            "x'0102'", "x''", "'z' COLLATE NOCASE", "'1e1'"};
    for (const char* col : columns)
        for (const char* op : ops)
            for (const char* v : values)
                o.Same(std::string("SELECT id FROM {T} WHERE ") + col + " " + op + " " + v);
}

TEST(VirtualQuery, WhereWithRangesListsAndPatternsMatchesSQLite) {
    TOracle o;
    const char* wheres[] = {
        "id BETWEEN 2 AND 5", "small > 0 AND big < 100", "f >= 2.5 AND f <= 10", "name IN ('abc', '10', 'Z')",
        "big IN (3, '10', 2.0)", "name LIKE 'a%'", "wname GLOB '*C'", "d > '2000' AND d < '2024-01-02'",
        "money = num", "name = 10", "name > 5", "wname = 1.0", "memo = 10", "name = 'abc' COLLATE NOCASE",
        "name COLLATE NOCASE = 'ABC'", "small = '10'", "small < 'a'", "b = 1", "b = 'true'", "id = 1 OR id = 4",
        "big = 5e9", "big > 9.3e18", "f < -1e-301", "bin = x'01'", "bin > x'01'", "rowid = 2", "rowid > 3",
    };
    for (const char* w : wheres) o.Same(std::string("SELECT id FROM {T} WHERE ") + w);
}

TEST(VirtualQuery, BoundParametersMatchSQLite) {
    TOracle o;
    o.c->CreateTablesForStatement();
    const struct { const char* where; std::function<void(sqlite3_stmt*)> bind; } cases[] = {
        {"name = ?", [](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, 10); }},
        {"name = ?", [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "abc", -1, SQLITE_STATIC); }},
        {"big > ?", [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, " 3 ", -1, SQLITE_STATIC); }},
        {"f = ?", [](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, 2.5); }},
        {"d >= ?", [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "2024-01-01", -1, SQLITE_STATIC); }},
        {"small < ?", [](sqlite3_stmt* s) { sqlite3_bind_blob(s, 1, "a", 1, SQLITE_STATIC); }},
    };
    for (const auto& k : cases) {
        std::vector<std::string> results[2];
        const char* tables[] = {"vt", "p"};
        for (int t = 0; t < 2; ++t) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("SELECT id FROM ") + tables[t] + " WHERE " + k.where + " ORDER BY id";
            ASSERT_EQ(sqlite3_prepare_v2(o.c->Handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
            k.bind(st);
            while (sqlite3_step(st) == SQLITE_ROW) results[t].push_back(ShowValue(st, 0));
            sqlite3_finalize(st);
        }
        EXPECT_EQ(results[0], results[1]) << k.where;
    }
}

TEST(VirtualQuery, OrderByMatchesSQLite) {
    TOracle o;
    const char* orders[] = {"name, id", "f DESC, id", "d, dt, id", "memo, id", "bin, id", "b, big, id",
                            "wname COLLATE NOCASE, id"};
    for (const char* order : orders) o.Same(std::string("SELECT * FROM {T} ORDER BY ") + order, true);
}

TEST(VirtualQuery, JoinOfTwoVirtualTablesMatchesSQLite) {
    TOracle o;
    auto m = std::make_unique<TMemoryData>(
        std::vector<TVirtualFieldDesc>{Field("ref", T::Int32), Field("label", T::String, 10), Field("amount", T::Float)});
    m->AddRow({V::Integer(1), V::Text("abc"), V::Float(2.5)});
    m->AddRow({V::Integer(1), V::Text("10"), V::Float(10)});
    m->AddRow({V::Integer(4), V::Text("Z"), V::Float(3)});
    m->AddRow({V::Integer(9), V::Text(""), V::Null()});
    m->AddRow({V::Null(), V::Text("abc "), V::Float(-1)});
    TMemoryData* second = m.get();
    o.c->RegisterVirtualTable("", "vt2", std::move(m));
    o.c->CreateTablesForStatement();
    std::string def = second->GetVirtualTableDefinition();
    def.replace(0, std::string("CREATE TABLE VT").size(), "CREATE TABLE p2");
    o.c->ExecuteSQL(def);
    o.c->ExecuteSQL("INSERT INTO p2 SELECT * FROM vt2");
    const char* joins[] = {
        "SELECT a.id, b.label FROM {T} a JOIN {T2} b ON a.id = b.ref",
        "SELECT a.id, b.label FROM {T} a JOIN {T2} b ON a.name = b.label",
        "SELECT a.id, b.label FROM {T} a LEFT JOIN {T2} b ON b.amount = a.f",
        "SELECT a.id, b.ref FROM {T2} b JOIN {T} a ON a.big > b.amount AND a.name < b.label",
        "SELECT a.id, b.ref FROM {T2} b JOIN {T} a ON a.wname = b.ref",
    };
    for (const char* j : joins) {
        std::string sql = j;
        auto a = Query(*o.c, ReplaceAll(ReplaceAll(sql, "{T}", "vt"), "X2", "vt2"));
        auto b = Query(*o.c, ReplaceAll(ReplaceAll(sql, "{T}", "p"), "X2", "p2"));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << j;
        EXPECT_FALSE(a.empty()) << j;
    }
}

TEST(VirtualQuery, SelfJoinKeepsEachCursorOnItsOwnRow) {
    TOracle o;
    const char* joins[] = {
        "SELECT a.id, b.id, a.name, b.name FROM {T} a JOIN {T} b ON a.small = b.big",
        "SELECT a.id, b.id, b.memo FROM {T} a JOIN {T} b ON b.id > a.id AND b.f < a.f",
        "SELECT a.id, (SELECT count(*) FROM {T} b WHERE b.big <= a.big) FROM {T} a",
    };
    for (const char* j : joins) o.Same(j);
}

TEST(VirtualQuery, InsertUpdateDeleteMatchSQLite) {
    TOracle o;
    const char* statements[] = {
        "INSERT INTO {T} VALUES (8, 1, 2, 3.5, 4.25, 5, 'new', 'neu', 'memo 8', '2020-05-06', '2020-05-06 07:08:09', 1, x'ff')",
        "INSERT INTO {T} (id, name) VALUES (9, 'only name')",
        "UPDATE {T} SET name = 'changed', big = big + 1 WHERE small = 10",
        "UPDATE {T} SET f = f * 2 WHERE f > 2",
        "UPDATE {T} SET memo = memo || '!' WHERE id IN (1, 2)",
        "DELETE FROM {T} WHERE id = 2",
        "DELETE FROM {T} WHERE name > 'a'",
    };
    for (const char* s : statements) {
        o.c->ExecuteSQL(ReplaceAll(s, "{T}", "vt"));
        o.c->ExecuteSQL(ReplaceAll(s, "{T}", "p"));
        o.Same("SELECT * FROM {T} ORDER BY id", true);
    }
    EXPECT_EQ(Query(*o.c, "SELECT count(*) FROM vt"), Query(*o.c, "SELECT count(*) FROM p"));
}

TEST(VirtualQuery, SourcesThatCloseThemselvesStillWriteTheRightRows) {
    TOracle o;
    o.data->SetCloseOnLastCursor(true);
    o.data->SetCloseAfterUpdate(true);
    const char* statements[] = {
        "UPDATE {T} SET name = 'changed' WHERE id = 2",
        "UPDATE {T} SET small = small + 1 WHERE big > 3",
        "INSERT INTO {T} (id, name) VALUES (10, 'ten')",
        "DELETE FROM {T} WHERE id = 4",
        "UPDATE {T} SET memo = 'm' WHERE id = 10",
    };
    for (const char* s : statements) {
        o.c->ExecuteSQL(ReplaceAll(s, "{T}", "vt"));
        o.c->ExecuteSQL(ReplaceAll(s, "{T}", "p"));
        EXPECT_FALSE(o.data->Active()) << s;
        o.Same("SELECT * FROM {T} ORDER BY id", true);
    }
}

// Columns an UPDATE does not set (even those its expressions read) go back marked Unchanged,
// so the source keeps them as they are; the column it sets carries its value.
TEST(VirtualQuery, UnchangedColumnsGoBackMarkedUnchanged) {
    TOracle o;
    for (const char* t : {"vt", "p"}) o.c->ExecuteSQL(std::string("UPDATE ") + t + " SET small = 11 + length(name) WHERE id = 1");
    ASSERT_EQ(o.data->LastValues.size(), 13u);
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(o.data->LastValues[i].Unchanged, i != 1) << i;
    EXPECT_EQ(o.data->LastValues[1].IntValue, 14);
    o.Same("SELECT * FROM {T} ORDER BY id", true);
}

TEST(VirtualQuery, ConditionsTheSourceAnswersExactlyAreLeftToIt) {
    TOracle o;
    const struct { const char* where; bool exact; } cases[] = {
        {"big > 3", true},                          // numbers: always exact
        {"f = '2.5'", true},
        {"name = 'abc'", true},                     // text literal, binary collation
        {"name = 10", false},                       // a number meets text under text affinity
        {"name = 'abc' COLLATE NOCASE", false},
        {"d = '2024-01-02'", false},                // dates are left to SQLite
    };
    for (const auto& k : cases) {
        o.data->Opened.clear();
        o.data->Compares = 0;
        Query(*o.c, std::string("SELECT id FROM vt WHERE ") + k.where);
        ASSERT_EQ(o.data->Opened.size(), 1u) << k.where;
        ASSERT_EQ(o.data->Opened[0].Items.size(), 1u) << k.where;
        EXPECT_EQ(o.data->Opened[0].Items[0].Exact, k.exact) << k.where;
        EXPECT_EQ(o.data->Compares > 0, k.exact) << k.where;
    }
    // Without a condition the source is scanned whole with no plan.
    o.data->Opened.clear();
    Query(*o.c, "SELECT id FROM vt");
    ASSERT_EQ(o.data->Opened.size(), 1u);
    EXPECT_TRUE(o.data->Opened[0].Items.empty());
}

TEST(VirtualQuery, PlansTravelWithTheirStatements) {
    TOracle o;
    o.c->CreateTablesForStatement();
    sqlite3_stmt* first = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(o.c->Handle(), "SELECT id FROM vt WHERE big > 3 AND name >= 'a'", -1, &first, nullptr),
              SQLITE_OK);
    // Many later plans on the same table leave the first statement's plan intact.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(Query(*o.c, "SELECT count(*) FROM vt WHERE small = " + std::to_string(i % 12)).size(), 1u);
    std::vector<std::string> ids;
    while (sqlite3_step(first) == SQLITE_ROW) ids.push_back(ShowValue(first, 0));
    sqlite3_finalize(first);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "5"}));
}

// A source that serves filters from a local index (one dummy index with integer or float
// keys).
class TIndexedMemoryData : public TMemoryData {
public:
    using TMemoryData::TMemoryData;
    bool FloatKeys = false;
    int GetLocalIndex(TVirtualConstraint&) override {
        if (localIndexes_.empty()) localIndexes_.emplace_back("k", std::make_unique<TKeyIndex>(this, FloatKeys));
        return 0;
    }

private:
    struct TKeyIndex : TVirtualLocalIndex {
        TKeyIndex(TVirtualData* d, bool floatKeys) : TVirtualLocalIndex(d, 0), float_(floatKeys) {}
        bool float_;
        int GetFieldNo(int fieldIndex) const override { return fieldIndex; }
        const void* GetItemBuffer(const void* item) const override { return item; }
        int CompareItems(const void*, const void*) override { return 0; }
        bool IsIntegerKey() const override { return !float_; }
        bool IsDateKey() const override { return false; }
        bool IsFloatKey() const override { return float_; }
        bool IsAnsiStringKey() const override { return false; }
        bool IsWideStringKey() const override { return false; }
    };
};

TEST(VirtualQuery, LocalIndexesServeOnlyExactConditions) {
    auto c = OpenVirtual();
    auto m = std::make_unique<TIndexedMemoryData>(std::vector<TVirtualFieldDesc>{Field("k", T::Int32), Field("s", T::String, 5)});
    m->SetUseLocalIndexes(true);
    m->AddRow({V::Integer(1), V::Text("a")});
    m->AddRow({V::Integer(3), V::Text("b")});
    TIndexedMemoryData* data = m.get();
    c->RegisterVirtualTable("", "vt", std::move(m));
    // An integer key serves a value that SQLite's numeric affinity made an integer.
    EXPECT_EQ(Query(*c, "SELECT s FROM vt WHERE k > ' 2 '"), std::vector<std::string>{"'b'"});
    ASSERT_EQ(data->Opened.size(), 1u);
    EXPECT_EQ(data->Opened[0].LocalIndex, 0);
    EXPECT_EQ(data->Opened[0].SortItem, 0);
    EXPECT_TRUE(data->Opened[0].Items[0].ValueTyped);
    EXPECT_EQ(data->Opened[0].Items[0].Value.IntValue, 2);
    // A value of another kind, a float key or an inexact condition: no local index.
    const struct { const char* sql; bool floatKeys; const char* row; } cases[] = {
        {"SELECT s FROM vt WHERE k < 'x'", false, "'a'"},
        {"SELECT s FROM vt WHERE k = 3.0", true, "'b'"},
        {"SELECT k FROM vt WHERE s = 'A' COLLATE NOCASE", false, "1"},
    };
    for (const auto& k : cases) {
        data->Opened.clear();
        data->ClearLocalIndexes();
        data->FloatKeys = k.floatKeys;
        EXPECT_EQ(Query(*c, k.sql).front(), k.row) << k.sql;
        ASSERT_EQ(data->Opened.size(), 1u);
        EXPECT_EQ(data->Opened[0].LocalIndex, -1) << k.sql;
    }
    data->FloatKeys = false;
    Query(*c, "SELECT s FROM vt WHERE k = 1");
    EXPECT_FALSE(data->LocalIndexes().empty());
    c->ExecuteSQL("INSERT INTO vt VALUES (4, 'c')");
    EXPECT_TRUE(data->LocalIndexes().empty());
}

TEST(VirtualQuery, FailuresInCallbacksBecomeStatementErrors) {
    TOracle o;
    o.data->FailOnRead = [] { throw Exception("read failed here"); };
    auto rows = Query(*o.c, "SELECT name FROM vt");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "error: read failed here");
    rows = Query(*o.c, "SELECT id FROM vt WHERE big > 3");
    EXPECT_EQ(rows.back(), "error: read failed here");
    o.data->FailOnRead = nullptr;
    o.data->FailOnWrite = [] { throw EFileError("cannot write table.dbf"); };
    try {
        o.c->ExecuteSQL("INSERT INTO vt (id) VALUES (20)");
        ADD_FAILURE() << "no error";
    } catch (const ESQLiteError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write table.dbf"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Query(*o.c, "DELETE FROM vt WHERE id = 1").back(), "error: cannot write table.dbf");
    o.data->FailOnWrite = nullptr;
    // A value the filter cannot convert: SQLite's constraint failure; any other failure: its text.
    o.data->FailOnCompare = [] { throw EConvertError("not a number"); };
    EXPECT_EQ(Query(*o.c, "SELECT id FROM vt WHERE big > 3").back(), "error: constraint failed");
    o.data->FailOnCompare = [] { throw Exception("index damaged"); };
    EXPECT_EQ(Query(*o.c, "SELECT id FROM vt WHERE big > 3").back(), "error: index damaged");
}

TEST(VirtualQuery, TransactionsReachTheSource) {
    TOracle o;
    o.c->ExecuteSQL("BEGIN");
    o.c->ExecuteSQL("INSERT INTO vt (id) VALUES (30)");
    EXPECT_TRUE(o.data->InTransaction());
    o.c->ExecuteSQL("COMMIT");
    EXPECT_FALSE(o.data->InTransaction());
}

}  // namespace
