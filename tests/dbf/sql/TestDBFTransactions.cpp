// Transactions of SQL over DBF tables reach the files: ROLLBACK (to a savepoint, or of a
// statement that fails) undoes the rows written since, in the files, as other readers see.
#include <gtest/gtest.h>

#include <iterator>

#include "DBFFolderTest.h"
#include "UDrvTransaction.h"

namespace {

class DBFTransactions : public DBFFolderTest {
protected:
    void SetUp() override {
        DBFFolderTest::SetUp();
        Open("dfdBaseIII");
        Exec("CREATE TABLE t (ID NUMERIC(5, 0), NAME CHAR(8), NOTE MEMO)");
        Exec("INSERT INTO t VALUES (1, 'one', 'first')");
        Exec("INSERT INTO t VALUES (2, 'two', NULL)");
    }

    std::string Rows() { return Scalar("SELECT group_concat(ID || NAME || IFNULL(NOTE, '-'), ',') FROM (SELECT * FROM t ORDER BY ID)"); }

    std::string FileBytes() {
        std::ifstream in(TableFile("t"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The live rows as python3-dbfread reads the file; "SKIP" without it.
    std::string ReadByDbfread() {
        const std::string out = RunPython(
            "import dbfread\n"
            "t = dbfread.DBF(" + PythonLiteral(TableFile("t")) + ", ignore_missing_memofile=True)\n"
            "print(','.join('%d%s' % (r['ID'], r['NAME']) for r in t))\n");
        return out.find("No module named") != std::string::npos ? "SKIP" : out;
    }
};

}  // namespace

TEST_F(DBFTransactions, RollbackUndoesEveryChangeSinceBegin) {
    conn_->CloseTables();
    const std::string before = FileBytes();
    Exec("BEGIN");
    Exec("INSERT INTO t VALUES (3, 'three', 'a memo')");
    Exec("INSERT INTO t SELECT ID + 10, NAME, NOTE FROM t");
    Exec("UPDATE t SET NAME = 'changed', NOTE = 'new' WHERE ID = 1");
    Exec("DELETE FROM t WHERE ID = 2");
    EXPECT_EQ(Rows(), "1changednew,3threea memo,11onefirst,12two-,13threea memo");
    Exec("ROLLBACK");
    EXPECT_EQ(Rows(), "1onefirst,2two-");
    conn_->CloseTables();
    // The records are as they were, byte for byte (memo blocks written meanwhile stay unused).
    EXPECT_EQ(FileBytes(), before);
    const std::string other = ReadByDbfread();
    if (other != "SKIP") {
        EXPECT_EQ(other, "1one,2two\n") << "python3-dbfread";
    }
}

TEST_F(DBFTransactions, CommitKeepsAndSavepointsUndoTheirPart) {
    Exec("BEGIN TRANSACTION");
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    Exec("SAVEPOINT a");
    Exec("INSERT INTO t VALUES (4, 'four', NULL)");
    Exec("UPDATE t SET NAME = 'x' WHERE ID = 1");
    Exec("SAVEPOINT b");
    Exec("DELETE FROM t WHERE ID = 2");
    Exec("ROLLBACK TO b");
    EXPECT_EQ(Rows(), "1xfirst,2two-,3three-,4four-");
    Exec("ROLLBACK TO SAVEPOINT a");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-");
    Exec("INSERT INTO t VALUES (5, 'five', NULL)");
    Exec("RELEASE a");
    Exec("COMMIT");
    conn_->Disconnect();
    Open("dfdBaseIII");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-,5five-");
    const std::string other = ReadByDbfread();
    if (other != "SKIP") {
        EXPECT_EQ(other, "1one,2two,3three,5five\n") << "python3-dbfread";
    }
}

// A statement that fails leaves nothing of itself, inside a transaction or alone.
TEST_F(DBFTransactions, AFailingStatementUndoesItsOwnRows) {
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    // 100000 does not fit NUMERIC(5, 0): the third row of the statement is refused.
    const char* multi = "INSERT INTO t SELECT ID * 100 + 1, NAME, NULL FROM t UNION ALL SELECT 100000, 'big', NULL";
    EXPECT_NE(Failure(multi), "");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-");
    Exec("BEGIN");
    Exec("INSERT INTO t VALUES (4, 'four', NULL)");
    EXPECT_NE(Failure(multi), "");
    EXPECT_NE(Failure("UPDATE t SET ID = ID * 50000"), "");
    Exec("COMMIT");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-,4four-");
}

TEST_F(DBFTransactions, TableFilesCannotChangeInsideATransaction) {
    Exec("BEGIN");
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    for (const char* ddl : {"CREATE TABLE u (A CHAR(1))", "DROP TABLE t", "CREATE TABLE IF NOT EXISTS t (A CHAR(1))"}) {
        SCOPED_TRACE(ddl);
        EXPECT_NE(Failure(ddl).find("inside a transaction"), std::string::npos);
    }
    Exec("ROLLBACK");
    EXPECT_TRUE(TableFile("u").empty());
    Exec("CREATE TABLE u (A CHAR(1))");
    EXPECT_FALSE(TableFile("u").empty());
}

// A transaction that nobody ends is undone when the connection closes.
TEST_F(DBFTransactions, DisconnectRollsBackAnOpenTransaction) {
    Exec("BEGIN");
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    conn_->Disconnect();
    Open("dfdBaseIII");
    EXPECT_EQ(Rows(), "1onefirst,2two-");
}

// The write executors' own transactions on the table files keep working around statements
// that run their own (each statement is one of the SQL engine).
TEST_F(DBFTransactions, FileTransactionsSpanTheStatementsInThem) {
    auto tr = conn_->CreateTransaction();
    tr->StartTransaction();
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    Exec("UPDATE t SET NAME = 'x'");
    Exec("BEGIN");
    Exec("INSERT INTO t VALUES (4, 'four', NULL)");
    Exec("ROLLBACK");
    EXPECT_EQ(Rows(), "1xfirst,2x-,3x-");
    tr->Rollback();
    EXPECT_EQ(Rows(), "1onefirst,2two-");
    tr->StartTransaction();
    Exec("INSERT INTO t VALUES (5, 'five', NULL)");
    tr->Commit();
    tr->StartTransaction();
    tr->Rollback();
    EXPECT_EQ(Rows(), "1onefirst,2two-,5five-");
}

// A table first used inside a transaction, named with its folder in front, joins it.
TEST_F(DBFTransactions, ATableFirstUsedInsideATransactionJoinsIt) {
    conn_->Disconnect();
    Open("dfdBaseIII");
    Exec("BEGIN");
    Exec("INSERT INTO [" + dir_.string() + "].[t] VALUES (3, 'three', NULL)");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-");
    Exec("ROLLBACK");
    EXPECT_EQ(Rows(), "1onefirst,2two-");
}

TEST_F(DBFTransactions, ATableSetUpAfterASavepointOutlivesItsRollback) {
    conn_->Disconnect();
    Open("dfdBaseIII");
    Exec("BEGIN");
    Exec("SAVEPOINT a");
    Exec("UPDATE t SET NAME = 'changed' WHERE ID = 1");
    Exec("ROLLBACK TO a");
    Exec("INSERT INTO t VALUES (3, 'three', NULL)");
    Exec("COMMIT");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-");
    conn_->Disconnect();
    Open("dfdBaseIII");
    EXPECT_EQ(Rows(), "1onefirst,2two-,3three-");
}

// A table file that another program puts in the folder during a transaction joins it when a
// statement names it, and stays usable after the ROLLBACK.
TEST_F(DBFTransactions, ATableFileThatAppearsDuringATransactionJoinsIt) {
    conn_->CloseTables();
    Exec("BEGIN");
    EXPECT_EQ(Rows(), "1onefirst,2two-");
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        std::filesystem::copy_file(e.path(), dir_ / ("u" + LowerCase(e.path().extension().string())));
    Exec("INSERT INTO u VALUES (3, 'three', NULL)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM u"), "3");
    Exec("ROLLBACK");
    EXPECT_EQ(Scalar("SELECT count(*) FROM u"), "2");
    Exec("INSERT INTO u VALUES (4, 'four', NULL)");
    EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM u"), "1,2,4");
}
