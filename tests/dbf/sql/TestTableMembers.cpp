/*
 * Feeds CREATE TABLE text through TSQLiteMetaData::ParseTableMembers and checks the columns and
 * constraints it collects. Parse wraps the call so each case gets a fresh TTableMembers; the table
 * name defaults to "T1". That argument, lowercased, goes into generated constraint names such as
 * "pk_orders" and "u_tab_a_b". The cases cover quoted and bracketed column names, lengths and
 * scales, NOT NULL, DEFAULT and auto-increment flags, column- and table-level keys, and text
 * without a column list.
 */
#include <gtest/gtest.h>

#include "USQLiteMetaData.h"

namespace {

// The table name argument, not the name inside the SQL, is what constraint names are built from.
// For example, SQL naming t with argument "Tab" yields "u_tab_a_b".
TTableMembers Parse(const std::string& sql, const std::string& table = "T1") {
    TTableMembers m;
    TSQLiteMetaData::ParseTableMembers(sql, table, m);
    return m;
}

}  // namespace

TEST(TableMembers, ColumnsWithTypesLengthsAndFlags) {
    const auto m = Parse(
        "CREATE TABLE t1 (\"first name\" varchar(30) NOT NULL DEFAULT 'x', amount numeric(12, 2), "
        "born date, note TEXT NULL, [n] AutoInc, b varchar (254))");
    // Columns come back in declaration order, so cases are matched by index.
    ASSERT_EQ(m.Columns.size(), 6u);
    // A scale of -1 marks a type given without one, and a type without parentheses has length 0.
    // "varchar (254)" shows a space before the parenthesis still yields a length, and the default
    // keeps its quotes as "'x'".
    const struct { const char* name; const char* type; int length, scale; bool notNull, autoInc; const char* def; } cases[] = {
        {"first name", "varchar", 30, -1, true, false, "'x'"},
        {"amount", "numeric", 12, 2, false, false, ""},
        {"born", "date", 0, -1, false, false, ""},
        {"note", "TEXT", 0, -1, false, false, ""},
        {"n", "AutoInc", 0, -1, false, true, ""},
        {"b", "varchar", 254, -1, false, false, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& c = m.Columns[i];
        EXPECT_EQ(c.Name, cases[i].name);
        EXPECT_EQ(c.TypeName, cases[i].type);
        EXPECT_EQ(c.Length, cases[i].length);
        EXPECT_EQ(c.Scale, cases[i].scale);
        EXPECT_EQ(c.NotNull, cases[i].notNull);
        EXPECT_EQ(c.IsAutoIncrement, cases[i].autoInc);
        EXPECT_EQ(c.DefaultValue, cases[i].def);
    }
    // Column-level NOT NULL and DEFAULT add no constraints, so the list stays empty.
    EXPECT_TRUE(m.Constraints.empty());
}

TEST(TableMembers, ColumnPrimaryKeys) {
    // A column-level PRIMARY KEY adds an index constraint named pk_ plus the lowercased table
    // name, pointing at field 0. On a column typed "integer" it also sets auto-increment.
    auto m = Parse("create table Orders (id integer primary key not null, x int)", "Orders");
    ASSERT_EQ(m.Constraints.size(), 1u);
    EXPECT_EQ(m.Constraints[0].Kind, ckIndex);
    EXPECT_EQ(m.Constraints[0].Name, "pk_orders");
    EXPECT_EQ(m.Constraints[0].Columns.at(0).FieldNo, 0);
    EXPECT_TRUE(m.Columns[0].IsAutoIncrement);
    EXPECT_FALSE(m.Columns[0].NotNull);  // NOT right after PRIMARY KEY has no effect
    EXPECT_EQ(m.Columns.size(), 2u);
    // Constraints are listed in source order: the column-level UNIQUE on b comes before the
    // table-level PRIMARY KEY. Each is named from the table and its columns.
    m = Parse("create table t (a Integer, b integer unique, primary key (a))", "T");
    EXPECT_FALSE(m.Columns[0].IsAutoIncrement);  // "Integer" is not "integer"
    ASSERT_EQ(m.Constraints.size(), 2u);
    EXPECT_EQ(m.Constraints[0].Name, "u_t_b");
    EXPECT_EQ(m.Constraints[1].Name, "pk_t");
    // A table-level PRIMARY KEY on one column typed exactly "integer" also marks that column
    // auto-increment.
    m = Parse("create table t (a integer, primary key (a))", "T");
    EXPECT_TRUE(m.Columns[0].IsAutoIncrement);
}

TEST(TableMembers, TableConstraints) {
    const auto m = Parse(
        "CREATE TABLE t (a int, b int, c int, CONSTRAINT k UNIQUE (a DESC, b), "
        "FOREIGN KEY (c) REFERENCES other(x) ON DELETE CASCADE, CHECK ((a > 0) AND b < c), PRIMARY KEY (a, b))",
        "Tab");
    ASSERT_EQ(m.Columns.size(), 3u);
    // Each table constraint adds one entry in source order. The constraint declared as CONSTRAINT
    // k still gets the generated name u_tab_a_b, not k.
    ASSERT_EQ(m.Constraints.size(), 4u);
    EXPECT_EQ(m.Constraints[0].Kind, ckUnique);
    EXPECT_EQ(m.Constraints[0].Name, "u_tab_a_b");
    ASSERT_EQ(m.Constraints[0].Columns.size(), 2u);
    // DESC sets Descending only on the column it follows.
    EXPECT_TRUE(m.Constraints[0].Columns[0].Descending);
    EXPECT_EQ(m.Constraints[0].Columns[1].Name, "b");
    EXPECT_FALSE(m.Constraints[0].Columns[1].Descending);
    EXPECT_EQ(m.Constraints[1].Kind, ckForeignKey);
    EXPECT_EQ(m.Constraints[1].Name, "fk_tab_c");
    EXPECT_EQ(m.Constraints[2].Kind, ckCheck);
    // A CHECK's name joins every column its expression mentions. Its Expression is the text inside
    // the outer parentheses, with inner parentheses kept.
    EXPECT_EQ(m.Constraints[2].Name, "c_tab_a_b_c");
    EXPECT_EQ(m.Constraints[2].Expression, "(a > 0) AND b < c");
    EXPECT_EQ(m.Constraints[3].Kind, ckIndex);
    EXPECT_EQ(m.Constraints[3].Name, "pk_tab");
    EXPECT_EQ(m.Constraints[3].Columns.size(), 2u);
}

TEST(TableMembers, NoColumnList) {
    // Text without a parenthesised column list leaves both lists empty instead of failing.
    const auto m = Parse("DROP TABLE t");
    EXPECT_TRUE(m.Columns.empty());
    EXPECT_TRUE(m.Constraints.empty());
}
