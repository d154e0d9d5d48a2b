// The in-memory connection of record sources: registration, schemas, creation before
// statements, dropping and disconnecting, and its record set's view of the columns.
#include <gtest/gtest.h>

#include "VirtualTestUtil.h"

namespace {

namespace T = VirtualDataType;
using V = TFieldVariant;

// Builds a source with two fields, a 32-bit integer and an 8-long string, holding one row (1,
// "one"). When a flag is passed, the tests read it after drop and disconnect to see whether the
// source was freed.
std::unique_ptr<TMemoryData> Source(bool* freed = nullptr) {
    auto m = std::make_unique<TMemoryData>(std::vector<TVirtualFieldDesc>{Field("a", T::Int32), Field("s", T::String, 8)});
    m->AddRow({V::Integer(1), V::Text("one")});
    m->Freed = freed;
    return m;
}

// Runs f and returns the message of a thrown E, or "no error" if f returns normally. An exception
// of another type propagates and fails the test.
template <class E> std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

TEST(VirtualConnection, Defaults) {
    TDrvVirtualConnection c;
    TDacValue v;
    // A new connection reports creation mode 0 and the in-memory database name, and rejects
    // setting the mode to 1.
    ASSERT_TRUE(c.GetProp(prTableCreationMode, v));
    EXPECT_EQ(v.AsInt64(), 0);
    ASSERT_TRUE(c.GetProp(prDatabase, v));
    EXPECT_EQ(v.AsString(), ":memory:");
    EXPECT_TRUE(c.Direct());
    EXPECT_FALSE(c.NativeDate());
    EXPECT_THROW(c.SetProp(prTableCreationMode, TDacValue::FromInt(1)), Exception);
}

TEST(VirtualConnection, RegistrationRules) {
    auto c = OpenVirtual();
    // Names match without case. "MAIN"/"T" clashes with the empty schema and "t", so the empty
    // schema and MAIN are one place; likewise "S" clashes with "s".
    c->RegisterVirtualTable("", "t", Source());
    EXPECT_EQ(MessageOf<EVirtualQueryError>([&] { c->RegisterVirtualTable("MAIN", "T", Source()); }),
              "Table T already registered");
    EXPECT_EQ(MessageOf<Exception>([&] { c->RegisterVirtualTable("", "", Source()); }), "Table name cannot be empty");
    // Creating a name never registered fails, and the message carries the schema-qualified name.
    EXPECT_EQ(MessageOf<EVirtualQueryError>([&] { c->CreateVirtualTable("s", "none"); }), "Table s.none is not found");
    c->RegisterVirtualTable("s", "t", Source());
    EXPECT_EQ(MessageOf<EVirtualQueryError>([&] { c->RegisterVirtualTable("S", "t", Source()); }),
              "Table S.t already registered");
    // A table nobody registered cannot be created through SQL either.
    EXPECT_THROW(c->ExecuteSQL("CREATE VIRTUAL TABLE stray USING LiteModule"), ESQLiteError);
}

TEST(VirtualConnection, SchemasAreAttachedOnce) {
    auto c = OpenVirtual();
    c->RegisterVirtualTable("main", "a", Source());
    c->RegisterVirtualTable("folder one", "b", Source());
    c->RegisterVirtualTable("folder one", "c", Source());
    // Running a statement creates every registered table, here three across two schemas.
    c->ExecuteSQL("SELECT 1");
    EXPECT_EQ(c->CreatedCount(), 3);
    EXPECT_TRUE(c->AllCreated());
    EXPECT_EQ(Query(*c, "SELECT a, s FROM main.a"), std::vector<std::string>{"1|'one'"});
    EXPECT_EQ(Query(*c, "SELECT a FROM [folder one].b JOIN [folder one].c USING (a)"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query(*c, "SELECT count(*) FROM pragma_database_list WHERE name = 'folder one'"),
              std::vector<std::string>{"1"});
}

TEST(VirtualConnection, TablesRegisteredLaterAreCreatedBeforeTheNextStatement) {
    auto c = OpenVirtual();
    c->RegisterVirtualTable("", "a", Source());
    c->RegisterVirtualTable("", "b", Source());
    // c is registered after the first statement, yet it is created before the INSERT runs. The
    // INSERT therefore reaches it, and the source then holds both rows.
    c->ExecuteSQL("SELECT 1");
    EXPECT_EQ(c->CreatedCount(), 2);
    c->RegisterVirtualTable("", "c", Source());
    c->ExecuteSQL("INSERT INTO c (a, s) VALUES (2, 'two')");
    EXPECT_EQ(c->CreatedCount(), 3);
    EXPECT_EQ(Query(*c, "SELECT a FROM c ORDER BY a"), (std::vector<std::string>{"1", "2"}));
}

TEST(VirtualConnection, DropAndDisconnectFreeTheSources) {
    bool freedA = false, freedB = false;
    auto c = OpenVirtual();
    c->RegisterVirtualTable("", "a", Source(&freedA));
    c->RegisterVirtualTable("x", "b", Source(&freedB));
    c->ExecuteSQL("SELECT 1");
    // Dropping frees the source at once and lowers the created count. A later query on that name
    // returns text starting with "error:".
    c->DropVirtualTable("", "a");
    EXPECT_TRUE(freedA);
    EXPECT_EQ(c->CreatedCount(), 1);
    EXPECT_EQ(Query(*c, "SELECT * FROM a").front().rfind("error:", 0), 0u);
    c->DropVirtualTable("", "unknown");  // ignored
    // Disconnect frees the remaining source in schema x, resets the created count and empties the
    // registration list.
    c->Disconnect();
    EXPECT_TRUE(freedB);
    EXPECT_EQ(c->CreatedCount(), 0);
    EXPECT_EQ(c->GetVirtualTables()->Count(), 0u);
    // The same names register again on a new connection of the same object.
    c->Connect("");
    c->RegisterVirtualTable("x", "b", Source());
    EXPECT_EQ(Query(*c, "SELECT a FROM x.b"), std::vector<std::string>{"1"});
}

TEST(VirtualConnection, SourceWithoutFieldsHasAnIdColumn) {
    auto c = OpenVirtual();
    // A source with no fields still yields one column, _id, declared as WVARCHAR(24).
    c->RegisterVirtualTable("", "empty", std::make_unique<TMemoryData>(std::vector<TVirtualFieldDesc>{}));
    EXPECT_EQ(Query(*c, "SELECT name, type FROM pragma_table_info('empty')"),
              std::vector<std::string>{"'_id'|'WVARCHAR(24)'"});
}

TEST(VirtualConnection, RecordSetDescribesColumnsByTheVirtualTypeMap) {
    auto c = OpenVirtual();
    auto m = std::make_unique<TMemoryData>(std::vector<TVirtualFieldDesc>{
        Field("i", T::Int32), Field("s", T::String, 12), Field("f", T::Float), Field("n", T::Float, 10, 2),
        Field("d", T::Date), Field("t", T::Time, 0, 3), Field("m", T::Memo), Field("b", T::Boolean)});
    m->AddRow({V::Integer(7), V::Text("seven"), V::Float(7.5), V::Float(1.25), V::Date(EncodeDate(2024, 5, 6)),
               V::Date(EncodeTime(1, 2, 3, 456)), V::Text("memo"), V::Boolean(true)});
    c->RegisterVirtualTable("", "vt", std::move(m));
    auto rs = c->CreateRecordSet();
    rs->SetConnection(c.get());
    rs->SetSQL("SELECT * FROM vt");
    rs->Open();
    // Length is checked only where a case gives one. The float with length 10 and scale 2 keeps
    // both, and Time's precision of 3 appears as its scale.
    const struct { TDacDataType type; int length; int scale; } expected[] = {
        {TDacDataType::Int32, 0, 0}, {TDacDataType::String, 12, 0}, {TDacDataType::Float, 0, 0},
        {TDacDataType::Float, 10, 2}, {TDacDataType::Date, 0, 0}, {TDacDataType::Time, 0, 3},
        {TDacDataType::Memo, 0, 0}, {TDacDataType::Boolean, 0, 0},
    };
    ASSERT_EQ(rs->Fields().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(rs->Fields()[i].Name);
        EXPECT_EQ(rs->Fields()[i].DataType, expected[i].type);
        if (expected[i].length) {
            EXPECT_EQ(rs->Fields()[i].Length, expected[i].length);
        }
        EXPECT_EQ(rs->Fields()[i].Scale, expected[i].scale);
    }
    // The one row is read back through the record set, and the date returns as the same encoded
    // date that was stored.
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Value(1).AsString(), "seven");
    EXPECT_EQ(rs->Value(4).AsDateTime(), EncodeDate(2024, 5, 6));
    EXPECT_EQ(rs->Value(6).AsString(), "memo");
    rs->Close();
}

}  // namespace
