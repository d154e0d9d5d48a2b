#include <gtest/gtest.h>

#include "LiteTestUtil.h"
#include "USQLiteLoader.h"

TEST(LiteLoader, LoadsManyRowsWithIntermediateCommits) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE big (id INTEGER, name VARCHAR(20), amount REAL, day DATE)");
    TSQLiteLoader loader;
    loader.SetConnection(c.get());
    loader.SetTableName("big");
    loader.AddColumn("id", TDacDataType::Int32);
    loader.AddColumn("name", TDacDataType::String);
    loader.AddColumn("amount", TDacDataType::Float);
    loader.AddColumn("day", TDacDataType::Date);
    loader.SetProp(prAutoCommit, TDacValue::FromBool(true));
    loader.SetProp(prAutoCommitRowCount, TDacValue::FromInt(30000));
    loader.Prepare();
    const int rows = 100000;
    const TDateTime day = EncodeDate(2020, 1, 1);
    for (int r = 1; r <= rows; ++r) {
        loader.PutColumnData(0, r, TDacValue::FromInt(r));
        loader.PutColumnData(1, r, TDacValue::FromString("row " + std::to_string(r)));
        loader.PutColumnData(2, r, TDacValue::FromFloat(r * 0.5));
        loader.PutColumnData(3, r, TDacValue::FromDateTime(day + r % 366));
    }
    loader.Finish();
    EXPECT_EQ(loader.LoadedRows(), rows);
    EXPECT_EQ(loader.Commits(), 4);  // after 30,000, 60,000 and 90,000 rows, and at finish
    EXPECT_FALSE(c->InternalTransaction().Active());
    const TMemData d = Select(*c, "SELECT count(*), sum(id), max(name), min(day), max(day) FROM big");
    EXPECT_EQ(d.Rows[0][0].AsInt64(), rows);
    EXPECT_EQ(d.Rows[0][1].AsInt64(), int64_t(rows) * (rows + 1) / 2);
    EXPECT_EQ(d.Rows[0][3].AsString(), "2020-01-01");
    EXPECT_EQ(d.Rows[0][4].AsString(), "2020-12-31");
}

TEST(LiteLoader, RowCountZeroCommitsOnlyAtFinish) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE s (a INTEGER)");
    TSQLiteLoader loader;
    loader.SetConnection(c.get());
    loader.SetTableName("s");
    loader.AddColumn("a");
    loader.SetProp(prAutoCommit, TDacValue::FromBool(true));
    loader.Prepare();
    for (int r = 1; r <= 50; ++r) loader.PutColumnData(0, r, TDacValue::FromInt(r));
    EXPECT_TRUE(c->InternalTransaction().Active());
    loader.Finish();
    EXPECT_EQ(loader.Commits(), 1);
    EXPECT_EQ(Select(*c, "SELECT count(*) FROM s").Rows[0][0].AsInt64(), 50);
}

TEST(LiteLoader, WithoutAutoCommitLeavesTransactionsToTheCaller) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE s ([my col] INTEGER)");
    TSQLiteLoader loader;
    loader.SetConnection(c.get());
    loader.SetTableName("s");
    loader.CreateColumns();
    ASSERT_EQ(loader.Columns().size(), 1u);
    EXPECT_EQ(loader.Columns()[0].Name, "my col");
    loader.Prepare();
    EXPECT_FALSE(c->InternalTransaction().Active());
    loader.PutColumnData(0, 1, TDacValue::FromInt(7));
    loader.PutColumnData(0, 2, TDacValue());
    EXPECT_THROW(loader.PutColumnData(0, 1, TDacValue::FromInt(1)), Exception);
    EXPECT_THROW(loader.PutColumnData(3, 2, TDacValue::FromInt(1)), Exception);
    loader.Finish();
    EXPECT_EQ(loader.Commits(), 0);
    EXPECT_EQ(Select(*c, "SELECT count(*), count([my col]) FROM s").Rows[0][1].AsInt64(), 1);
}
