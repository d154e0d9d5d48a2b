// The face of the provider "DBF": its connection string, how it writes names, its database
// types and its loader.
#include <gtest/gtest.h>

#include "DBFFolderTest.h"
#include "UDBFConnectionString.h"
#include "UDBFConverterManager.h"
#include "UDBFSQLInfo.h"
#include "UDataTypeInfos.h"
#include "UDrvLoader.h"
#include "UDrvMetaData.h"

TEST(DBFConnectionString, KeysSynonymsAndValueNames) {
    TDBFConnection c;
    TDBFConnectionStringBuilder::Apply(
        "Database=\"/data/a;b\"; Direct=yes; DBF Format=dBaseIV;Code Page=dpWindowsANSILatin1;ConnectMode=2;"
        "index on reading=ikLocal; Ignore Data Errors=1;IgnoreMetadataErrors=True;IdentifierCase=Upper;"
        "All Fields As Nullable=false",
        c);
    TDacValue v;
    const struct { int prop; int64_t value; } numbers[] = {
        {prDBFFormat, dfdBaseIV},  {prDBFCodePage, dpWindowsANSILatin1}, {prDBFConnectMode, cmUnsafe},
        {prDBFIndexOnReading, ikLocal}, {prDBFIdentifierCase, icUpper},
    };
    for (const auto& n : numbers) {
        ASSERT_TRUE(c.GetProp(n.prop, v));
        EXPECT_EQ(v.AsInt64(), n.value) << n.prop;
    }
    ASSERT_TRUE(c.GetProp(prDatabase, v));
    EXPECT_EQ(v.AsString(), "/data/a;b");
    ASSERT_TRUE(c.GetProp(prDBFIgnoreDataErrors, v));
    EXPECT_TRUE(v.AsBoolean());
    EXPECT_EQ(TDBFConnectionStringBuilder::Build(c),
              "Database=\"/data/a;b\";Direct=True;DBFFormat=dfdBaseIV;CodePage=dpWindowsANSILatin1;ConnectMode=cmUnsafe;"
              "IndexOnReading=ikLocal;IgnoreDataErrors=True;IgnoreMetadataErrors=True;IdentifierCase=icUpper");
    // Built and applied again, the string gives the same connection.
    TDBFConnection d;
    TDBFConnectionStringBuilder::Apply(TDBFConnectionStringBuilder::Build(c), d);
    EXPECT_EQ(TDBFConnectionStringBuilder::Build(d), TDBFConnectionStringBuilder::Build(c));
    const struct { const char* text; const char* message; } refused[] = {
        {"Server=x", "Unknown connection string key: Server"},
        {"DBFFormat=dBaseII", "Invalid value of DBFFormat: dBaseII"},
        {"Direct=maybe", "Invalid value of Direct: maybe"},
        {"ConnectMode=3", "Invalid value of ConnectMode: 3"},
        {"Direct", "Unknown connection string key: Direct"},
    };
    for (const auto& r : refused) {
        try {
            TDBFConnectionStringBuilder::Apply(r.text, c);
            ADD_FAILURE() << r.text;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

TEST(DBFConnectionString, IgnoreIndexErrorsIsTheProcesssFlag) {
    TDBFConnection a, b;
    TDBFConnectionStringBuilder::Apply("Ignore Index Errors=True", a);
    EXPECT_TRUE(IgnoreIndexErrors);
    EXPECT_NE(TDBFConnectionStringBuilder::Build(b).find("IgnoreIndexErrors=True"), std::string::npos);
    TDBFConnectionStringBuilder::Apply("IgnoreIndexErrors=False", b);
    EXPECT_FALSE(IgnoreIndexErrors);
}

TEST(DBFSQLInfo, QuotesKeywordsOfBothDialectsAndPoints) {
    const TDBFSQLInfo& info = TDBFSQLInfo::Shared();
    const struct { const char* name; const char* written; } cases[] = {
        {"ORDERS", "ORDERS"}, {"PACK", "[PACK]"}, {"ZAP", "[ZAP]"}, {"IF", "[IF]"}, {"USING", "[USING]"},
        {"a.b", "[a.b]"},     {"two words", "[two words]"}, {"a]b", "\"a]b\""},  {"Name_1", "Name_1"},
    };
    for (const auto& c : cases) EXPECT_EQ(info.QuoteIfNeeded(c.name), c.written) << c.name;
    EXPECT_EQ(TDBFConnection().SQLInfo().QuoteIfNeeded("REINDEX"), "[REINDEX]");
}

TEST(DBFConverterManager, TypesOfTheProvider) {
    TDBFConverterManager::RegisterTypes();
    const TDataTypeInfo* numeric = TDataTypeInfos::FindByCode(2515);
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(numeric->Name, "Numeric");
    EXPECT_TRUE(numeric->HasLength && numeric->HasScale);
    const TDataTypeInfo* memo = TDataTypeInfos::FindByName("memo", 2500, 2599);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Code, 2505);
    EXPECT_FALSE(memo->HasLength);
    EXPECT_EQ(TDBFConverterManager::DBTypeOfName("autoincrement"), 552);
    EXPECT_EQ(TDBFConverterManager::DBTypeOfName("Text"), 0);
    EXPECT_EQ(TDBFConverterManager::DataTypeOf(2515, 2), TDacDataType::Float);
    EXPECT_EQ(TDBFConverterManager::DataTypeOf(2515, 0), TDacDataType::Int64);
    EXPECT_EQ(TDBFConverterManager::DataTypeOf(2520, 0), TDacDataType::Boolean);
}

// The loader sets its table up when it is prepared: rows go in without a statement naming
// the table first, and a table missing from the folder fails there.
TEST_F(DBFFolderTest, LoaderSetsUpItsTableOnFirstUse) {
    Open("dfdBaseIII");
    Exec("CREATE TABLE [PACK] (ID NUMERIC(5, 0), NAME CHAR(8))");
    conn_->Disconnect();
    Open("dfdBaseIII");
    auto loader = conn_->CreateLoader();
    loader->SetTableName("PACK");
    loader->CreateColumns();
    ASSERT_EQ(loader->Columns().size(), 2u);
    loader->Prepare();
    for (int r = 1; r <= 3; ++r) {
        loader->PutColumnData(0, r, TDacValue::FromInt(r));
        loader->PutColumnData(1, r, TDacValue::FromString("n" + std::to_string(r)));
    }
    loader->Finish();
    EXPECT_EQ(loader->LoadedRows(), 3);
    EXPECT_EQ(Scalar("SELECT group_concat(ID || NAME) FROM [PACK]"), "1n1,2n2,3n3");
    auto missing = conn_->CreateLoader();
    missing->SetTableName("nowhere");
    missing->AddColumn("A");
    try {
        missing->Prepare();
        FAIL() << "prepared";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Table \"nowhere\" not found");
    }
}

// Options that change how the tables read end the connection when they change, so that no
// table stays open under the old ones; the code page and AllFieldsAsNullable apply to tables
// opened later and leave the connection alone.
TEST_F(DBFFolderTest, OptionsThatChangeHowTablesReadDisconnectWhenTheyChange) {
    const struct {
        const char* option;
        const char* same;
        const char* other;
        bool disconnects;
    } cases[] = {
        {"DBFFormat", "dfdBaseIII", "dfdBaseIV", true},
        {"ConnectMode", "cmShared", "cmExclusive", true},
        {"IndexOnReading", "ikNative", "ikLocal", true},
        {"IgnoreDataErrors", "True", "False", true},
        {"IgnoreMetadataErrors", "True", "False", true},
        {"IdentifierCase", "icOriginal", "icUpper", true},
        {"CodePage", "0", "1252", false},
        {"AllFieldsAsNullable", "False", "True", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Open("dfdBaseIII");
        conn_->SetSpecificOption(c.option, c.same);
        EXPECT_TRUE(conn_->IsConnected()) << "the same value";
        conn_->SetSpecificOption(c.option, c.other);
        EXPECT_EQ(conn_->IsConnected(), !c.disconnects);
    }
}

// A connection string given to Connect sets the options before the folder is opened.
TEST_F(DBFFolderTest, ConnectTakesAConnectionString) {
    Open("dfdBaseIII");
    Exec("CREATE TABLE t (A CHAR(3))");
    conn_->Disconnect();
    TDBFConnection c;
    c.Connect("Database=\"" + dir_.string() + "/\";Direct=Yes;DBF Format=dBaseIII;Identifier Case=Lower");
    ASSERT_TRUE(c.IsConnected());
    TDacValue v;
    ASSERT_TRUE(c.GetProp(prDatabase, v));
    EXPECT_EQ(v.AsString(), dir_.string());
    auto meta = c.CreateMetaData();
    const TMemData tables = meta->GetMetaData("Tables");
    ASSERT_EQ(tables.Rows.size(), 1u);
    EXPECT_EQ(tables.Value(0, "TABLE_NAME").AsString(), "t");
}
