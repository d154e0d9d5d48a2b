// Statements over a folder of DBF tables: how they are read (comments, IF [NOT] EXISTS,
// quoted names, texts of several statements) and that every name and every xBase function
// can be used.
#include <gtest/gtest.h>

#include "DBFFolderTest.h"
#include "UDBFStatement.h"

TEST(DBFStatement, ReadsWhatAStatementDoesToTheFiles) {
    const struct {
        const char* sql;
        TDBFTableAction action;
        const char* table;
        bool ifExists, ifNotExists;
    } cases[] = {
        {"-- it's a comment\nCREATE TABLE t (A CHAR(1))", taCreate, "t", false, false},
        {"/* a; b */ create /* x */ table -- y\n [my table] (A CHAR(1))", taCreate, "[my table]", false, false},
        {"CREATE TABLE IF NOT EXISTS t (A CHAR(1))", taCreate, "t", false, true},
        {"CREATE TABLE \"IF\" (A CHAR(1))", taCreate, "\"IF\"", false, false},
        {"CREATE TABLE [EXISTS](A CHAR(1));", taCreate, "[EXISTS]", false, false},
        {"DROP TABLE IF EXISTS `USING`", taDrop, "`USING`", true, false},
        {"DROP TABLE [a]]b] -- gone", taDrop, "[a]]b]", false, false},
        {"DROP TABLE /data/dbf.t", taDrop, "/data/dbf.t", false, false},
        {"CREATE UNIQUE INDEX IF NOT EXISTS i ON t (A)", taCreateIndex, "t", false, true},
        {"DROP INDEX IF EXISTS i ON t", taDropIndex, "t", true, false},
        {"PACK MEMO t", taPack, "t", false, false},
        {"ALTER TABLE \"t\" ADD c DATE", taAlter, "\"t\"", false, false},
        {"-- CREATE TABLE x (A CHAR(1))\nSELECT * FROM t", taNone, "", false, false},
        {"INSERT INTO t VALUES ('CREATE TABLE x (A INT)'); SELECT 1;", taNone, "", false, false},
        {"BEGIN; INSERT INTO t VALUES (1); ROLLBACK", taNone, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const TDBFStatement s = ReadDBFStatement(c.sql);
        EXPECT_EQ(s.Action, c.action);
        EXPECT_EQ(s.TableName, c.table);
        EXPECT_EQ(s.IfExists, c.ifExists);
        EXPECT_EQ(s.IfNotExists, c.ifNotExists);
    }
}

TEST(DBFStatement, RefusesWhatWouldNotReachTheFiles) {
    const struct { const char* sql; const char* message; } cases[] = {
        {"CREATE VIEW v AS SELECT 1", "Unexpected token VIEW"},
        {"-- x\nCREATE TEMP TABLE t (A INT)", "Unexpected token TEMP"},
        {"CREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT 1; END", "Unexpected token TRIGGER"},
        {"DROP VIEW v", "Unexpected token VIEW"},
        {"CREATE TABLE IF EXISTS t (A INT)", "Unexpected token EXISTS"},
        {"CREATE TABLE (A INT)", "TableName expected"},
        {"INSERT INTO t VALUES (1); CREATE TABLE u (A INT)", "must be sent alone"},
        {"CREATE TABLE u (A INT); INSERT INTO u VALUES (1)", "must be sent alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            ReadDBFStatement(c.sql);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(DBFStatement, SQLiteSeesLeftAndRightAsFunctionsWhereTheyAreCalled) {
    const struct { const char* in; const char* out; } cases[] = {
        {"SELECT LEFT(A, 2), right (A, 1) FROM t", "SELECT \"LEFT\"(A, 2), \"RIGHT\" (A, 1) FROM t"},
        {"SELECT * FROM a LEFT JOIN b ON a.x = b.x", "SELECT * FROM a LEFT JOIN b ON a.x = b.x"},
        {"SELECT 'LEFT(' || LEFT /* c */ (A, 1) -- LEFT(\n", "SELECT 'LEFT(' || \"LEFT\" /* c */ (A, 1) -- LEFT(\n"},
        {"SELECT [a]]b] FROM [x]", "SELECT \"a]b\" FROM [x]"},
    };
    for (const auto& c : cases) EXPECT_EQ(DBFTextForSQLite(c.in), c.out) << c.in;
}

// Every name the folder may hold works when it is quoted, in every statement.
TEST_F(DBFFolderTest, AnyTableNameWorksQuoted) {
    Open("dfdBaseIII");
    const char* const names[] = {"IF", "USING", "EXISTS", "NOTHING", "SELECT", "TABLE", "ORDER",
                                 "two words", "a'b", "a\"b", "a]b", "Grüße", "x-y"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string q = "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
        const std::string b = "[" + ReplaceAll(name, "]", "]]") + "]";
        try {
            Exec("CREATE TABLE " + q + " (\"ORDER\" CHAR(5), \"IF\" NUMERIC(3, 0))");
            Exec("INSERT INTO " + b + " VALUES ('one', 1)");
            Exec("INSERT INTO " + q + " (\"IF\", \"ORDER\") VALUES (2, 'two')");
            EXPECT_EQ(Exec("UPDATE " + q + " SET \"IF\" = \"IF\" + 10 WHERE \"ORDER\" = 'two'"), 1);
            EXPECT_EQ(Scalar("SELECT group_concat([ORDER] || [IF], ',') FROM " + b), "one1,two12");
            EXPECT_EQ(Exec("DELETE FROM " + q + " WHERE [IF] = 1"), 1);
            Exec("DROP TABLE " + b);
            EXPECT_TRUE(TableFile(name).empty());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(DBFFolderTest, IfExistsAndIfNotExistsOnCreateAndDrop) {
    Open("dfdBaseIII");
    Exec("CREATE TABLE IF NOT EXISTS t (A CHAR(3))");
    Exec("INSERT INTO t VALUES ('x')");
    Exec("CREATE TABLE IF NOT EXISTS t (B NUMERIC(3, 0))");  // the table stays as it was
    EXPECT_EQ(Scalar("SELECT A FROM t"), "x");
    EXPECT_NE(Failure("CREATE TABLE t (A CHAR(3))").find("already exists"), std::string::npos);
    Exec("DROP TABLE IF EXISTS t");
    EXPECT_TRUE(TableFile("t").empty());
    Exec("DROP TABLE IF EXISTS t");
    EXPECT_NE(Failure("DROP TABLE t").find("not found"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(dir_)) ADD_FAILURE() << "left behind: " << e.path();
}

// Comments of both kinds anywhere never change which statement runs: DDL reaches the files.
TEST_F(DBFFolderTest, CommentsNeverTurnAStatementIntoAnother) {
    Open("dfdBaseIII");
    Exec("/* the orders */ -- it's ours\nCREATE /* now */ TABLE t (A CHAR(3)) -- done");
    ASSERT_FALSE(TableFile("t").empty());
    Exec("-- one row\nINSERT INTO t VALUES ('x') /* ; */");
    conn_->Disconnect();
    Open("dfdBaseIII");
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "1");
    Exec("-- gone\nDROP /* it */ TABLE t");
    EXPECT_TRUE(TableFile("t").empty());
}

// The xBase functions are called by their names without quotes, LEFT and RIGHT too.
TEST_F(DBFFolderTest, XBaseFunctionsWorkUnquoted) {
    Open("dfdBaseIII");
    Exec("CREATE TABLE t (NAME CHAR(10), BORN DATE, N NUMERIC(6, 2))");
    Exec("INSERT INTO t VALUES ('Anna', '2001-02-03', 12.5)");
    const struct { const char* expr; const char* value; } cases[] = {
        {"LEFT(NAME, 2)", "An"},       {"RIGHT(NAME, 2)", "na"},      {"left(NAME, 1) || right(NAME, 1)", "Aa"},
        {"DTOS(BORN)", "20010203"},    {"PADL(NAME, 6, '*')", "**Anna"}, {"STR(N, 6, 1)", "  12.5"},
        {"ALLTRIM('  x ')", "x"},      {"PROPER('aNNA b')", "Anna B"}, {"REPLICATE('ab', 2)", "abab"},
        {"AT('n', NAME, 1)", "2"},     {"STRTRAN(NAME, 'n', 'N')", "ANNa"},
    };
    for (const auto& c : cases) EXPECT_EQ(Scalar(std::string("SELECT ") + c.expr + " FROM t"), c.value) << c.expr;
    // A join word stays one.
    EXPECT_EQ(Scalar("SELECT count(*) FROM t a LEFT JOIN t b ON a.NAME = b.NAME"), "1");
}

// A table named with its folder in front, as a schema, is the same table as the bare name, in
// every statement.
TEST_F(DBFFolderTest, TheFolderInFrontOfATableNameIsTheFolderItself) {
    Open("dfdBaseIII");
    const std::string folder = dir_.string();
    const std::string names[] = {"[" + folder + "].[t]", "\"" + folder + "\".\"T\"", "[" + folder + "].t"};
    Exec("CREATE TABLE [" + folder + "].[t] (A CHAR(3))");
    ASSERT_FALSE(TableFile("t").empty());
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        try {
            Exec("INSERT INTO " + n + " VALUES ('x')");
            EXPECT_EQ(Exec("UPDATE " + n + " SET A = 'y' WHERE A = 'x'"), 1);
            EXPECT_EQ(Scalar("SELECT count(*) FROM " + n + " JOIN t USING (A)"), "1");
            EXPECT_EQ(Exec("DELETE FROM " + n), 1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // A table first named with its folder, in a fresh connection.
    Exec("INSERT INTO t VALUES ('z')");
    conn_->Disconnect();
    Open("dfdBaseIII");
    EXPECT_EQ(Scalar("SELECT A FROM [" + folder + "].[t]"), "z");
    EXPECT_EQ(Scalar("SELECT A FROM t"), "z");
    Exec("DROP TABLE \"" + folder + "\".t");
    EXPECT_TRUE(TableFile("t").empty());
}

// The folder's name may hold what SQL quotes: blanks, apostrophes, brackets, double quotes.
TEST_F(DBFFolderTest, AFolderWhoseNameNeedsQuotesHoldsTables) {
    const std::filesystem::path odd = dir_ / "it's [a] \"b\" folder";
    std::filesystem::create_directories(odd);
    TDBFConnection c;
    c.Connect("Database=\"" + ReplaceAll(odd.string(), "\"", "\"\"") + "\";Direct=True;DBFFormat=dfdBaseIII");
    auto run = [&](const std::string& sql) {
        auto cmd = c.CreateCommand();
        cmd->SetSQL(sql);
        cmd->Execute();
    };
    run("CREATE TABLE t (A CHAR(3))");
    run("BEGIN");
    run("INSERT INTO t VALUES ('x')");
    run("COMMIT");
    auto rs = c.CreateRecordSet();
    rs->SetSQL("SELECT A FROM t");
    rs->Open();
    TMemData data;
    rs->ReadAll(data);
    ASSERT_EQ(data.Rows.size(), 1u);
    EXPECT_EQ(data.Rows[0][0].AsString(), "x");
}
