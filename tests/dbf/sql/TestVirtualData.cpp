// The record source base: its table definition, its planning cost, its condition tests and
// value conversions, and the local index that serves a filter from a sorted list.
#include <gtest/gtest.h>

#include <cmath>

#include "ULiteParserVirtual.h"
#include "UVirtualLocalIndex.h"
#include "VirtualTestUtil.h"

namespace {

namespace T = VirtualDataType;
using V = TFieldVariant;

// Creates a memory source and runs PrepareFields with an empty list. The definition, cost and
// conversion checks below query the source only after that step.
std::unique_ptr<TMemoryData> Described(std::vector<TVirtualFieldDesc> fields) {
    auto m = std::make_unique<TMemoryData>(std::move(fields));
    m->PrepareFields({});
    return m;
}

TEST(VirtualData, TableDefinition) {
    // The fifth Field argument marks a key column. A single key that is also Required becomes an
    // inline "INTEGER PRIMARY KEY", while two keys give a table-level PRIMARY KEY(a, b).
    TVirtualFieldDesc required = Field("id", T::Int32, 0, 0, true);
    required.Required = true;
    TVirtualFieldDesc hidden = Field("h", T::Int16);
    hidden.Hidden = true;
    TVirtualFieldDesc notNull = Field("n", T::String, 5);
    notNull.Required = true;
    // An empty field list gives an empty definition. Required alone adds NOT NULL, keyword or
    // spaced names get brackets, and a hidden field puts HIDDEN before its type.
    const struct { std::vector<TVirtualFieldDesc> fields; const char* text; } cases[] = {
        {{}, ""},
        {{Field("a", T::Int32, 0, 0, true), Field("b", T::String, 10, 0, true)},
         "CREATE TABLE VT(a INTEGER, b VARCHAR(10), PRIMARY KEY(a, b))"},
        {{required, notNull}, "CREATE TABLE VT(id INTEGER PRIMARY KEY, n VARCHAR(5) NOT NULL)"},
        // SQLite reads a bracketed name only up to its first "]": such a name goes in double quotes.
        {{Field("Select", T::Int8), Field("[a b]", T::Int8), Field("a]", T::Int8), Field("x y", T::Int8)},
         "CREATE TABLE VT([Select] TINYINT, [a b] TINYINT, \"a]\" TINYINT, [x y] TINYINT)"},
        {{hidden, Field("f", T::Float, 10, 0), Field("n", T::Float, 10, 2), Field("t", T::Time, 0, 3),
          Field("dt", T::DateTime), Field("m", T::Memo), Field("w", T::WideMemo), Field("g", T::Guid, 38),
          Field("v", T::VarBytes, 16), Field("o", 99)},
         "CREATE TABLE VT(h HIDDEN SMALLINT, f FLOAT(10, 0), n NUMERIC(10, 2), t TIME(3), dt DATETIME, m TEXT, "
         "w WTEXT, g GUID(38), v VARBYTES(16), o BLOB)"},
    };
    // Types map with their sizes. A float with scale 2 is NUMERIC, scale 0 stays FLOAT(10, 0),
    // Time keeps its precision, and type 99 falls to BLOB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = Described(c.fields);
        EXPECT_EQ(m->GetVirtualTableDefinition(), c.text);
    }
}

TEST(VirtualData, QuotedNames) {
    // IsQuoted judges by the opening character, and a single character never counts. "[a\"" is
    // quoted though it ends with another mark, while "a]", "[" and an empty name are not.
    TVirtualSQLInfo info(TLiteParser::LiteKeywords());
    const struct { const char* name; bool quoted; } cases[] = {
        {"[a]", true}, {"\"a\"", true}, {"'a'", true}, {"`a`", true}, {"[a\"", true},
        {"a]", false}, {"[", false}, {"a", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(info.IsQuoted(c.name), c.quoted) << c.name;
}

// With no usable item the cost is 30. A bookmark item alone is 1, a key or auto-increment field is
// 5, and a plain field is 10. The mixed case gives 16, which is 5 + 10 + 1, so the unused item
// adds nothing.
TEST(VirtualData, PlanningCost) {
    TVirtualFieldDesc autoInc = Field("n", T::Int32);
    autoInc.IsAutoIncrement = true;
    auto m = Described({Field("k", T::Int32, 0, 0, true), autoInc, Field("s", T::String, 5)});
    // Builds an item that names only a field; its other members keep their defaults.
    auto item = [](int field) {
        TVirtualConstraintItem i;
        i.FieldIndex = field;
        return i;
    };
    const struct { std::vector<int> fields; double cost; } cases[] = {
        {{}, 30}, {{vfNotUsed}, 30}, {{vfBookmark}, 1}, {{0}, 5}, {{1}, 5}, {{2}, 10}, {{0, 2, vfNotUsed, vfBookmark}, 16},
    };
    for (const auto& c : cases) {
        TVirtualConstraint filter;
        for (int f : c.fields) filter.Items.push_back(item(f));
        double cost = -1;
        m->PrepareConstraints(filter, cost);
        EXPECT_EQ(cost, c.cost);
    }
}

TEST(VirtualData, OpenOnBookmarkPositionsWithoutTesting) {
    auto m = Described({Field("a", T::Int32)});
    for (int i = 0; i < 5; ++i) m->AddRow({V::Integer(i * 10)});
    TVirtualConstraint filter;
    TVirtualConstraintItem item;
    item.FieldIndex = vfBookmark;
    item.Operation = voEqual;
    item.Value = TVirtualValue::MakeInteger(4);
    filter.Items.push_back(item);
    // A bookmark-equal item returns that bookmark, 4, and lands on the row holding 30, so
    // bookmarks count from 1. Compares stays 0 because no row was tested.
    EXPECT_EQ(m->Open(&filter), 4);
    EXPECT_EQ(m->GetFieldValue(0).AsInteger(), 30);
    EXPECT_EQ(m->Compares, 0);
    // A greater-than on the bookmark walks and tests.
    filter.Items[0].Operation = voGreater;
    filter.Items[0].Value = TVirtualValue::MakeInteger(2);
    // With bookmark greater than 2 the first match is 3. GetNextBookmark from 3 gives 4, while
    // from 5, past the last row, or from -1 it gives -1.
    EXPECT_EQ(m->Open(&filter), 3);
    EXPECT_EQ(m->GetNextBookmark(filter, 3), 4);
    EXPECT_EQ(m->GetNextBookmark(filter, 5), -1);
    EXPECT_EQ(m->GetNextBookmark(filter, -1), -1);
}

TEST(VirtualData, ConditionTests) {
    auto m = Described({Field("i", T::Int32), Field("s", T::String, 10), Field("f", T::Float)});
    m->AddRow({V::Integer(10), V::Text("abc"), V::Float(2.5)});
    m->Open(nullptr);
    // The single row is bookmark 1, and each test reads its fields through this current position.
    m->GotoBookmark(1);
    // Builds one item with SimpleType set and evaluates it against the current row.
    auto test = [&](int field, uint8_t op, TVirtualValue v, bool exact = true) {
        TVirtualConstraintItem item;
        item.FieldIndex = field;
        item.Operation = op;
        item.Value = std::move(v);
        item.SimpleType = true;
        item.Exact = exact;
        return m->TestConstraintItem(item);
    };
    EXPECT_TRUE(test(0, voEqual, TVirtualValue::MakeInteger(10)));
    // A float 10.0 equals the integer 10, while a null value does not match under equal.
    EXPECT_TRUE(test(0, voEqual, TVirtualValue::MakeFloat(10.0)));
    EXPECT_FALSE(test(0, voEqual, TVirtualValue::MakeNull()));
    EXPECT_TRUE(test(0, voLess, TVirtualValue::MakeText("abc", vvAnsiText)));   // numbers sort before text
    EXPECT_TRUE(test(1, voGreater, TVirtualValue::MakeInteger(99)));           // text sorts after numbers
    EXPECT_TRUE(test(1, voLess, TVirtualValue::MakeBytes("")));                // and before bytes
    // Text comparison respects case: "abc" is at least "ab" but does not equal "ABC".
    EXPECT_TRUE(test(1, voGreaterEqual, TVirtualValue::MakeText("ab", vvAnsiText)));
    EXPECT_FALSE(test(1, voEqual, TVirtualValue::MakeText("ABC", vvAnsiText)));
    EXPECT_TRUE(test(2, voNotEqual, TVirtualValue::MakeInteger(2)));
    // A vfBookmark item compares the row's bookmark, 1, with the value.
    EXPECT_TRUE(test(vfBookmark, voLessEqual, TVirtualValue::MakeInteger(1)));
    EXPECT_FALSE(test(vfBookmark, voGreater, TVirtualValue::MakeInteger(1)));
    // An inexact condition never rejects the record.
    TVirtualConstraint filter;
    TVirtualConstraintItem miss;
    miss.FieldIndex = 0;
    miss.Value = TVirtualValue::MakeInteger(11);
    miss.Exact = false;
    filter.Items.push_back(miss);
    // The item compares field 0, holding 10, with 11 under its default operation. With the second
    // argument 0 the record is kept even when Exact is set, while -1 lets the exact miss omit it.
    EXPECT_FALSE(m->OmitRecord(filter, -1));
    filter.Items[0].Exact = true;
    EXPECT_TRUE(m->OmitRecord(filter, -1));
    EXPECT_FALSE(m->OmitRecord(filter, 0));
}

TEST(VirtualData, SQLiteOrderOfValues) {
    // Integers and floats compare by value without losing precision: 2^53 + 1 beats the float
    // 2^53, and INT64_MAX is below 9.3e18. Numbers sort before text and text before bytes. Texts
    // and bytes order a shorter prefix first, and true equals 1.
    const struct { V a, b; int c; } cases[] = {
        {V::Integer(9007199254740993LL), V::Float(9007199254740992.0), 1},  // exact beyond 2^53
        {V::Integer(INT64_MAX), V::Float(9.3e18), -1},
        {V::Integer(-1), V::Float(-0.5), -1},
        {V::Float(2.5), V::Integer(2), 1},
        {V::Integer(5), V::Text("5"), -1},
        {V::Text("a"), V::Text("a "), -1},
        {V::Text("b"), V::Bytes("a"), -1},
        {V::Bytes("ab"), V::Bytes("a"), 1},
        {V::Boolean(true), V::Integer(1), 0},
    };
    // Each pair is checked both ways, so the expected sign must flip when the arguments swap.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CompareLikeSQLite(cases[i].a, cases[i].b), cases[i].c);
        EXPECT_EQ(CompareLikeSQLite(cases[i].b, cases[i].a), -cases[i].c);
    }
}

TEST(VirtualData, ConvertsConditionValuesToTheFieldKind) {
    auto m = Described({Field("s", T::String, 10), Field("i", T::Int64), Field("f", T::Float), Field("d", T::Date),
                        Field("b", T::Boolean), Field("y", T::Bytes, 4), Field("g", T::Guid)});
    // Numbers and bytes become text for the string field, and padded text parses as an integer.
    // Dates are accepted as "2024-02-03" and as "2/3/2024", read month first. Bytes and Guid
    // fields accept an integer or any text.
    const struct { int field; TVirtualValue value; bool ok; const char* text; } cases[] = {
        {0, TVirtualValue::MakeInteger(42), true, "42"},
        {0, TVirtualValue::MakeFloat(2.5), true, "2.5"},
        {0, TVirtualValue::MakeBytes("xy"), true, "xy"},
        {1, TVirtualValue::MakeText(" 17 ", vvAnsiText), true, "17"},
        {1, TVirtualValue::MakeText("x", vvAnsiText), false, ""},
        {2, TVirtualValue::MakeText("1.25", vvWideText), true, "1.25"},
        {3, TVirtualValue::MakeText("2024-02-03", vvAnsiText), true, "2024-02-03"},
        {3, TVirtualValue::MakeText("2/3/2024", vvAnsiText), true, "2024-02-03"},
        {3, TVirtualValue::MakeText("never", vvAnsiText), false, ""},
        {4, TVirtualValue::MakeText("true", vvAnsiText), true, "True"},
        {4, TVirtualValue::MakeInteger(0), true, "False"},
        {5, TVirtualValue::MakeText("ab", vvAnsiText), true, "ab"},
        {5, TVirtualValue::MakeInteger(1), true, ""},
        {6, TVirtualValue::MakeText("x", vvAnsiText), true, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        V out;
        EXPECT_EQ(m->ConvertConstraintValue(cases[i].field, cases[i].value, out), cases[i].ok);
        if (cases[i].ok) {
            // Only the leading part of the output is compared, so a date may carry more text after
            // it. Cases with empty text check only the success flag.
            EXPECT_EQ(out.ToString().substr(0, std::string(cases[i].text).size()), cases[i].text);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Local index over float keys

struct TKeyItem {
    // A null item sorts before every keyed item and equals other null items.
    bool null;
    double key;
};

class TKeyAccessor : public TFieldAccessor {
public:
    // Reads the key straight from the item buffer, ignoring the field number, so the index can
    // compare items by their float key.
    double AsFloat(int, const void* buffer) const override { return static_cast<const TKeyItem*>(buffer)->key; }
};

class TKeyData : public TMemoryData {
public:
    TKeyData() : TMemoryData({Field("k", T::Float)}) { PrepareFields({}); }
    // Returns one shared accessor, so every lookup reads buffers as TKeyItem.
    const TFieldAccessor& FieldAccessor() const override {
        static const TKeyAccessor a;
        return a;
    }
};

class TKeyIndex : public TVirtualLocalIndex {
public:
    // The index holds pointers into own_. own_ must therefore not grow after the constructor, or
    // those pointers would point at moved storage.
    TKeyIndex(TVirtualData* data, std::vector<TKeyItem> items) : TVirtualLocalIndex(data, items.size()), own_(std::move(items)) {
        for (auto& i : own_) AddItem(&i);
    }
    int GetFieldNo(int fieldIndex) const override { return fieldIndex; }
    const void* GetItemBuffer(const void* item) const override { return item; }
    // Stores each item's null state in null1_ and null2_ before comparing. Nulls are equal to each
    // other and sort before any key.
    int CompareItems(const void* a, const void* b) override {
        const auto* x = static_cast<const TKeyItem*>(a);
        const auto* y = static_cast<const TKeyItem*>(b);
        null1_ = x->null;
        null2_ = y->null;
        if (x->null || y->null) return x->null == y->null ? 0 : x->null ? -1 : 1;
        return x->key < y->key ? -1 : x->key > y->key ? 1 : 0;
    }
    bool IsIntegerKey() const override { return false; }
    bool IsDateKey() const override { return false; }
    bool IsFloatKey() const override { return true; }
    bool IsAnsiStringKey() const override { return false; }
    bool IsWideStringKey() const override { return false; }
    // Reads the key at a sorted position; Walk uses it to list the matches.
    double Key(int position) const { return static_cast<const TKeyItem*>(GetItems(size_t(position)))->key; }

private:
    std::vector<TKeyItem> own_;
};

// Searches on field 0 for one condition. FindFirst gives the first matching position, or a
// negative value. FindNext from the following position continues until it returns a negative
// value.
std::vector<double> Walk(TKeyIndex& index, uint8_t op, double value) {
    TVirtualConstraint c;
    TVirtualConstraintItem item;
    item.FieldIndex = 0;
    item.Operation = op;
    item.Value = TVirtualValue::MakeFloat(value);
    item.ValueTyped = true;
    c.Items.push_back(item);
    c.SortItem = 0;
    std::vector<double> keys;
    for (int p = index.FindFirst(c); p >= 0; p = index.FindNext(p + 1, c)) keys.push_back(index.Key(p));
    return keys;
}

TEST(VirtualLocalIndex, FindsTheRunOfMatches) {
    TKeyData data;
    TKeyIndex index(&data, {{false, 5}, {true, 0}, {false, 1}, {false, 3}, {true, 0}, {false, 3}, {false, 9},
                            {false, 1.0000000000001}, {false, 7}, {false, 3}});
    // After sorting, the two nulls come first, so FirstNotNull is 2. The keys then run 1,
    // 1.0000000000001, 3, 3, 3, 5, 7, 9.
    index.Sort(0);
    EXPECT_EQ(index.FirstNotNull(), 2);
    using D = std::vector<double>;
    EXPECT_EQ(Walk(index, voEqual, 3), (D{3, 3, 3}));
    EXPECT_EQ(Walk(index, voEqual, 1).size(), 2u);   // 1.0000000000001 equals 1 within the tolerance
    EXPECT_EQ(Walk(index, voLess, 3).size(), 2u);    // the run at the start of the non-null keys
    // Less-equal 3 covers the two ones and the three threes, 5 keys.
    EXPECT_EQ(Walk(index, voLessEqual, 3).size(), 5u);
    EXPECT_EQ(Walk(index, voGreater, 3), (D{5, 7, 9}));
    EXPECT_EQ(Walk(index, voGreaterEqual, 7), (D{7, 9}));
    EXPECT_TRUE(Walk(index, voGreater, 9).empty());
    EXPECT_TRUE(Walk(index, voLess, 0).empty());
    // A value between keys, or beyond every key at either end, gives no run.
    EXPECT_TRUE(Walk(index, voEqual, 4).empty());
}

TEST(VirtualLocalIndex, EmptyIndexAndNullValue) {
    TKeyData data;
    TKeyIndex empty(&data, {});
    empty.Sort(0);
    // An empty index yields no matches even after sorting.
    EXPECT_TRUE(Walk(empty, voLessEqual, 1).empty());
    TKeyIndex index(&data, {{false, 1}});
    index.Sort(0);
    TVirtualConstraint c;
    // Only the field and sort item are set, so the item's value stays at its default, which the
    // next check treats as null.
    c.Items.resize(1);
    c.Items[0].FieldIndex = 0;
    c.SortItem = 0;
    EXPECT_EQ(index.FindFirst(c), -1);  // a null value matches nothing
    EXPECT_EQ(data.CompareBufferFloat(0, &c, 0), 0);  // the base accessor's key 0 against 0
}

TEST(VirtualLocalIndex, LocalIndexesAreOwnedAndCleared) {
    TKeyData data;
    TKeyItem item{false, 1};
    // The owned index starts with key 2, and the stack item is added by pointer. Count is
    // therefore 2 until the removal below.
    auto index = std::make_unique<TKeyIndex>(&data, std::vector<TKeyItem>{{false, 2}});
    index->AddItem(&item);
    // Moving the index into LocalIndexes hands ownership to the data object under the name "k".
    data.LocalIndexes().emplace_back("k", std::move(index));
    // Removing the item pointer leaves only the owned key 2 in the registered index.
    data.RemoveFromLocalIndexes(&item);
    EXPECT_EQ(data.LocalIndexes()[0].second->Count(), 1u);
    // Deleting an unknown name leaves the list alone, while deleting "k" erases that entry and
    // destroys its index.
    data.DeleteLocalIndex("other");
    EXPECT_EQ(data.LocalIndexes().size(), 1u);
    data.DeleteLocalIndex("k");
    EXPECT_TRUE(data.LocalIndexes().empty());
}

}  // namespace
