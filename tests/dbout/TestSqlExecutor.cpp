#include <gtest/gtest.h>

#include "UDBFTableCreator.h"
#include "UException.h"
#include "USQLiteConnection.h"
#include "USQLiteRecordSet.h"
#include "USqlExecutor.h"

namespace {

std::unique_ptr<TSQLiteConnection> OpenMemory() {
    auto c = std::make_unique<TSQLiteConnection>();
    c->SetProp(prDirect, TDacValue::FromBool(true));
    c->SetProp(prDatabase, TDacValue::FromString(":memory:"));
    c->Connect("");
    return c;
}

std::string Names(TSQLiteConnection& c, const std::string& sql) {
    TSQLiteRecordSet rs;
    rs.SetConnection(&c);
    rs.SetSQL(sql);
    rs.Open();
    TMemData data;
    rs.ReadAll(data);
    rs.Close();
    std::string result;
    for (const auto& row : data.Rows) result += (result.empty() ? "" : ",") + row[0].AsString();
    return result;
}

TEST(SqlExecutor, SplitsScriptsOutsideQuotes) {
    const auto parts = SplitSqlScript("create table a (x int);\r\n insert into a values ('a;b');[c;d]; ;");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], "insert into a values ('a;b')");
    EXPECT_EQ(parts[2], "[c;d]");
}

TEST(SqlExecutor, RunsEachStatementAndRaisesTheFirstError) {
    auto c = OpenMemory();
    TDacSqlExecutor executor;
    executor.SetConnection(c.get());
    EXPECT_TRUE(executor.Execute("create table a (x int); create table b (y int)"));
    EXPECT_EQ(Names(*c, "select name from sqlite_master where type='table' order by name"), "a,b");
    EXPECT_THROW(executor.Execute("create table a (x int)"), Exception);
}

TEST(SqlExecutor, TableCreatorRunsCreateAndIndexStatements) {
    auto c = OpenMemory();
    TDacSqlExecutor executor;
    executor.SetConnection(c.get());
    TDBFTableCreator creator;
    creator.AfterConstruction();
    creator.SetExecutor(&executor);
    TDBTableInfo info;
    info.TableName = "people";
    info.Columns = {"NAME", "AGE"};
    info.Types = {"NAME=char(20)", "AGE=numeric(5,0)"};
    info.Indexes = {"iname=NAME"};
    info.Uniques = {"iname=NON_UNIQUE"};
    creator.SetTableInfo(&info);
    EXPECT_TRUE(creator.CreateTable());
    EXPECT_EQ(Names(*c, "select name from sqlite_master order by name"), "iname,people");
    // A second creation fails with the database's message and nothing else runs.
    EXPECT_THROW(creator.CreateTable(), Exception);
}

}  // namespace
