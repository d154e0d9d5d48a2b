#include <gtest/gtest.h>

#include "LiteTestUtil.h"
#include "USQLiteInfo.h"
#include "USQLiteMetaData.h"

namespace {

std::vector<std::string> Column(const TMemData& d, const std::string& name) {
    std::vector<std::string> out;
    for (size_t i = 0; i < d.Rows.size(); ++i) out.push_back(d.Value(i, name).AsString());
    return out;
}

class LiteMetaData : public ::testing::Test {
protected:
    void SetUp() override {
        c = OpenMemory();
        c->ExecuteSQL(
            "CREATE TABLE orders (id INTEGER PRIMARY KEY, amount NUMERIC(10,2) NOT NULL, code VARCHAR(20), note TEXT DEFAULT 'n');"
            "CREATE UNIQUE INDEX ix_code ON orders (code);"
            "CREATE INDEX ix_amount ON orders (amount, note);"
            "CREATE TABLE lines (a INTEGER, b INTEGER, PRIMARY KEY (a, b));"
            "CREATE VIEW big AS SELECT * FROM orders WHERE amount > 100");
        meta = c->CreateMetaData();
        meta->SetConnection(c.get());
    }
    std::unique_ptr<TSQLiteConnection> c;
    std::unique_ptr<TDrvMetaData> meta;
};

}  // namespace

TEST_F(LiteMetaData, Tables) {
    EXPECT_EQ(Column(meta->GetMetaData("Tables"), "TABLE_NAME"), (std::vector<std::string>{"big", "lines", "orders"}));
    EXPECT_EQ(Column(meta->GetMetaData("Tables", {"TABLE_TYPE=view"}), "TABLE_NAME"), (std::vector<std::string>{"big"}));
    EXPECT_EQ(Column(meta->GetMetaData("tables", {"TABLE_TYPE=Table, other"}), "TABLE_NAME"),
              (std::vector<std::string>{"lines", "orders"}));
    EXPECT_TRUE(meta->GetMetaData("Tables", {"TABLE_TYPE=index"}).Rows.empty());
    const TMemData one = meta->GetMetaData("Tables", {"TABLE_NAME=ORDERS"});
    EXPECT_EQ(Column(one, "TABLE_NAME"), (std::vector<std::string>{"orders"}));
    EXPECT_EQ(Column(one, "TABLE_TYPE"), (std::vector<std::string>{"table"}));
    EXPECT_EQ(Column(meta->GetMetaData("MetaDataKinds"), "METADATA_NAME").size(), 10u);
}

TEST_F(LiteMetaData, Columns) {
    const TMemData d = meta->GetMetaData("Columns", {"TABLE_NAME=orders"});
    EXPECT_EQ(Column(d, "COLUMN_NAME"), (std::vector<std::string>{"id", "amount", "code", "note"}));
    EXPECT_EQ(Column(d, "POSITION"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(d, "DATA_TYPE"), (std::vector<std::string>{"INTEGER", "NUMERIC", "VARCHAR", "TEXT"}));
    EXPECT_EQ(Column(d, "DATA_PRECISION"), (std::vector<std::string>{"", "10", "", ""}));
    EXPECT_EQ(Column(d, "DATA_SCALE"), (std::vector<std::string>{"", "2", "", ""}));
    EXPECT_EQ(Column(d, "DATA_LENGTH"), (std::vector<std::string>{"", "", "20", ""}));
    EXPECT_EQ(Column(d, "NULLABLE"), (std::vector<std::string>{"1", "0", "1", "1"}));
    EXPECT_EQ(Column(d, "DEFAULT_VALUE"), (std::vector<std::string>{"", "", "", "'n'"}));
    EXPECT_EQ(Column(d, "PRIMARY_KEY"), (std::vector<std::string>{"1", "0", "0", "0"}));
    EXPECT_EQ(Column(meta->GetMetaData("Columns", {"TABLE_NAME=orders", "COLUMN_NAME=CODE"}), "COLUMN_NAME"),
              (std::vector<std::string>{"code"}));
    try {
        meta->GetMetaData("Columns");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TABLE_NAME restriction must be set");
    }
}

TEST_F(LiteMetaData, IndexesAndTheirColumns) {
    const TMemData d = meta->GetMetaData("Indexes", {"TABLE_NAME=orders"});
    auto names = Column(d, "INDEX_NAME");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ix_amount", "ix_code"}));
    EXPECT_EQ(Column(meta->GetMetaData("Indexes", {"TABLE_NAME=orders", "INDEX_NAME=ix_code"}), "UNIQUE"),
              (std::vector<std::string>{"1"}));
    EXPECT_TRUE(meta->GetMetaData("Indexes", {"TABLE_NAME=orders", "INDEX_NAME=IX_CODE"}).Rows.empty());
    const TMemData cols = meta->GetMetaData("IndexColumns", {"TABLE_NAME=orders"});  // non-unique only
    EXPECT_EQ(Column(cols, "COLUMN_NAME"), (std::vector<std::string>{"amount", "note"}));
    EXPECT_EQ(Column(cols, "COLUMN_POSITION"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(cols, "SORT_ORDER"), (std::vector<std::string>{"ASC", "ASC"}));
    EXPECT_EQ(Column(meta->GetMetaData("IndexColumns", {"TABLE_NAME=orders", "UNIQUE=1"}), "COLUMN_NAME"),
              (std::vector<std::string>{"code"}));
    EXPECT_TRUE(meta->GetMetaData("IndexColumns", {"TABLE_NAME=orders", "UNIQUE=2"}).Rows.empty());
}

TEST_F(LiteMetaData, ConstraintsFromTheStoredDefinition) {
    const TMemData d = meta->GetMetaData("Constraints", {"TABLE_NAME=Lines"});
    EXPECT_EQ(Column(d, "CONSTRAINT_NAME"), (std::vector<std::string>{"pk_lines"}));
    EXPECT_EQ(Column(d, "CONSTRAINT_TYPE"), (std::vector<std::string>{"PRIMARY KEY"}));
    const TMemData cols = meta->GetMetaData("ConstraintColumns", {"TABLE_NAME=lines", "CONSTRAINT_NAME=pk_lines"});
    EXPECT_EQ(Column(cols, "COLUMN_NAME"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Column(cols, "COLUMN_POSITION"), (std::vector<std::string>{"1", "2"}));
    try {
        meta->GetMetaData("Procedures");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unsupported metadata kind");
    }
    EXPECT_THROW(meta->GetMetaData("Nothing"), Exception);
}

TEST(LiteInfo, QuotingAndNames) {
    const TSQLiteInfo& info = TSQLiteInfo::Shared();
    const struct { const char* name; bool quoted; } cases[] = {
        {"[a b]", true}, {"\"a\"", true}, {"`a`", true}, {"[", false}, {"[a", false}, {"a", false}, {"\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.IsQuoted(c.name), c.quoted);
    }
    EXPECT_EQ(info.QuoteIfNeeded("a b"), "[a b]");
    TSQLObjName n;
    info.SplitObjectName("aux.[my table]", n);
    EXPECT_EQ(n.Catalog, "aux");
    EXPECT_EQ(n.Schema, "");
    EXPECT_EQ(n.Name, "my table");
    TTablesInfo tables;
    info.ParseTablesInfo("SELECT * FROM aux.orders o JOIN [my lines] l ON o.id = l.id", tables);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].TableName, "orders");
    EXPECT_EQ(tables[0].FullName, "aux.orders");
    EXPECT_EQ(tables[0].TableAlias, "o");
    EXPECT_EQ(tables[1].TableName, "[my lines]");
}
