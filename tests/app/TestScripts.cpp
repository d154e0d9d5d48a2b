// SQL scripts through the built program (quillmoor dbf_database=D dbf_format=F dest_sql=S):
// comments, transactions and failing statements give the exit code, the run log and the rows
// that python3-dbfread reads from the table afterwards.
#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UBatchFileCreator.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UStrUtils.h"
#include "UTextFile.h"

namespace {

struct TScriptCase {
    const char* name;
    const char* script;
    int exitCode;
    std::vector<const char*> logHas;
    const char* rows;  // table T as "ID NAME" rows joined by ",", or "-" when there is no table
};

const TScriptCase kCases[] = {
    {"comments",
     "-- the table's rows; all of them\n"
     "/* a table */ CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8)); -- it's made\n"
     "INSERT INTO t VALUES (1, 'a'); /* ; */ INSERT INTO t -- the second\n VALUES (2, 'b');\n"
     "CREATE TABLE IF NOT EXISTS t (X CHAR(1));",
     0, {}, "1a,2b"},
    {"rollback",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nINSERT INTO t VALUES (1, 'a');\nBEGIN;\n"
     "INSERT INTO t VALUES (2, 'b');\nUPDATE t SET NAME = 'zz';\nDELETE FROM t WHERE ID = 1;\nROLLBACK;\n"
     "INSERT INTO t VALUES (3, 'c');",
     0, {}, "1a,3c"},
    {"commit and savepoint",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nBEGIN TRANSACTION;\nINSERT INTO t VALUES (1, 'a');\n"
     "SAVEPOINT s;\nINSERT INTO t VALUES (2, 'b');\nROLLBACK TO s;\nINSERT INTO t VALUES (3, 'c');\nCOMMIT;",
     0, {}, "1a,3c"},
    {"failing statement",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nINSERT INTO t VALUES (1, 'a');\n"
     "-- a mistake follows\nINSERT INTO nowhere VALUES (2, 'b');\nINSERT INTO t VALUES (3, 'c');",
     1, {"Statement 3 (line 4) failed: INSERT INTO nowhere VALUES (2, 'b')", "no such table: nowhere"}, "1a"},
    {"failure inside a transaction",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nBEGIN;\nINSERT INTO t VALUES (1, 'a');\n"
     "INSERT INTO t VALUES (1000, 'too wide');\nCOMMIT;",
     1,
     {"Statement 4 (line 4) failed: INSERT INTO t VALUES (1000, 'too wide')", "Invalid data for the field \"ID\"",
      "The transaction open at this statement was rolled back."},
     ""},
    {"transaction left open",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nINSERT INTO t VALUES (1, 'a');\nBEGIN;\n"
     "INSERT INTO t VALUES (2, 'b');",
     1, {"The script ends inside a transaction (BEGIN without COMMIT or ROLLBACK): its changes were rolled back."}, "1a"},
    {"table made inside a transaction",
     "BEGIN;\nCREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\nCOMMIT;", 1,
     {"Statement 2 (line 2) failed: CREATE TABLE t", "inside a transaction"}, "-"},
    {"view",
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\n/* not kept */ CREATE VIEW v AS SELECT * FROM t;", 1,
     {"Statement 2 (line 2) failed: CREATE VIEW v AS SELECT * FROM t", "Unexpected token VIEW"}, ""},
    {"names and functions",
     "CREATE TABLE \"IF\" (ID NUMERIC(3, 0), NAME CHAR(8));\nINSERT INTO [IF] VALUES (1, 'abc');\n"
     "CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8));\n"
     "INSERT INTO t SELECT ID, LEFT(NAME, 2) || RIGHT(NAME, 1) FROM \"IF\";\nDROP TABLE IF EXISTS nothing;",
     0, {}, "1abc"},
};

class ProgramScripts : public ::testing::TestWithParam<TScriptCase> {};

void PrintTo(const TScriptCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

TEST_P(ProgramScripts, ExitCodeLogAndRows) {
    const TScriptCase& c = GetParam();
    TTestUserHome home;
    const std::string folder = home.Dir().File("dbf");
    ForceDirectories(folder);
    const std::string script = home.Dir().File("script.sql"), log = home.Dir().File("run.log");
    WriteFileBytes(script, c.script);
    const auto r = RunShellCapture("XDG_CONFIG_HOME=" + ShellQuote(home.Dir().File("config")) +
                                       " HOME=" + ShellQuote(home.Dir().File("home")) + " " + ShellQuote(QUILLMOOR_EXE) +
                                       " dbf_database=" + ShellQuote(folder) + " dbf_format=dfdBaseIII dest_sql=" +
                                       ShellQuote(script) + " logfile=" + ShellQuote(log),
                                   home.Dir().Path());
    ASSERT_TRUE(r.Started);
    const std::string logText = FileExists(log) ? ReadFileBytes(log) : std::string();
    EXPECT_EQ(r.ExitCode, c.exitCode) << logText;
    for (const char* part : c.logHas) EXPECT_NE(logText.find(part), std::string::npos) << part << "\n" << logText;
    const auto read = RunShellCapture(
        "/usr/bin/python3 -c \"import dbfread, glob\n"
        "files = glob.glob('dbf/[tT].[dD][bB][fF]')\n"
        "print(','.join('%d%s' % (r['ID'], r['NAME']) for r in dbfread.DBF(files[0])) if files else '-')\"",
        home.Dir().Path());
    if (read.Output.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-dbfread missing";
    EXPECT_EQ(Trim(read.Output), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ProgramScripts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TScriptCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(uint8_t(ch))) ch = '_';
                             return n;
                         });
