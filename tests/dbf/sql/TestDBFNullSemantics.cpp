// NULL over DBF tables: what a field without a value, or with bytes that cannot be read, is to
// SQL, checked against SQLite itself (Python's sqlite3 module) over a plain table holding the
// same values, for dBase III, dBase IV and Visual FoxPro tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "DBFFolderTest.h"
#include "UDBFDBase.h"

namespace {

struct TVariantCase {
    const char* format;
    const char* extraColumns;  // appended to the common ones
    const char* extraNames;
    const char* extraValues;   // the first row's values of the extra columns
    const char* initial;       // the rows as read, quoted as SQLite's quote() does
};

// Rows: 1 full; 2 NULLs; 3 an empty text; 4 NULL name and date; 5 bytes that cannot be read
// (patched into the file after the insert).
const TVariantCase kVariants[] = {
    {"dfdBaseIII", "", "", "",
     "1,'ann','x','2020-01-02',1.5,1 ; 2,'bob',NULL,NULL,NULL,NULL ; 3,'cy',NULL,'2021-05-06',0.0,0 ; "
     "4,NULL,'y',NULL,-2.25,1 ; 5,'bad','z',NULL,NULL,NULL"},
    {"dfdBaseIV", ", RATE FLOAT(10, 3)", ", RATE", ", 2.5",
     "1,'ann','x','2020-01-02',1.5,1,2.5 ; 2,'bob',NULL,NULL,NULL,NULL,NULL ; 3,'cy',NULL,'2021-05-06',0.0,0,NULL ; "
     "4,NULL,'y',NULL,-2.25,1,NULL ; 5,'bad','z',NULL,NULL,NULL,NULL"},
    // RQ is NOT NULL in the file: the database writer's empty cells are its blank value, 0.
    {"dfVisualFoxPro", ", RQ NUMERIC(4, 0) NOT NULL, CNT INTEGER", ", RQ, CNT", ", 7, 3",
     "1,'ann','x','2020-01-02',1.5,1,7,3 ; 2,'bob',NULL,NULL,NULL,NULL,0,NULL ; 3,'cy',NULL,'2021-05-06',0.0,0,0,NULL ; "
     "4,NULL,'y',NULL,-2.25,1,0,NULL ; 5,'bad','z',NULL,NULL,NULL,0,NULL"},
};

// Each query yields one column v; the runner joins the rows with "|".
const char* const kQueries[] = {
    "SELECT quote(ID) AS v FROM t WHERE BORN IS NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE BORN IS NOT NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE CITY IS NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE CITY IS NOT NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NAME IS NULL OR AMT IS NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT > 0 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT <= 0 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT <> 1.5 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NOT (AMT = 1.5) ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT BETWEEN -5 AND 5 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT IN (0, 1.5) ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE AMT NOT IN (0) ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE OK = 1 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE OK <> 1 ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE OK IS NULL ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NAME = 'bob' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NAME <> 'bob' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NAME > 'b' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE NAME LIKE 'b%' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE CITY IS 'x' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE CITY IS NOT 'x' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE BORN < '2021-01-01' ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE BORN >= '2020-01-02' ORDER BY ID",
    "SELECT quote(COALESCE(CITY, NAME, 'none')) AS v FROM t ORDER BY ID",
    "SELECT quote(IFNULL(AMT, -1)) AS v FROM t ORDER BY ID",
    "SELECT quote(NULLIF(AMT, 0)) AS v FROM t ORDER BY ID",
    "SELECT quote(AMT + 1) AS v FROM t ORDER BY ID",
    "SELECT quote(NAME || CITY) AS v FROM t ORDER BY ID",
    "SELECT CASE WHEN BORN IS NULL THEN 'n' ELSE 'd' END AS v FROM t ORDER BY ID",
    "SELECT quote(count(*)) || ',' || quote(count(CITY)) || ',' || quote(count(BORN)) || ',' || quote(sum(AMT)) || "
    "',' || quote(min(AMT)) || ',' || quote(max(BORN)) || ',' || quote(avg(OK)) AS v FROM t",
    "SELECT quote(ID) AS v FROM t ORDER BY CITY, ID",
    "SELECT quote(ID) AS v FROM t ORDER BY AMT DESC, ID",
    "SELECT quote(OK) || ':' || quote(count(*)) AS v FROM t GROUP BY OK ORDER BY OK",
    "SELECT quote(a.ID) || '-' || quote(b.ID) AS v FROM t a JOIN t b ON a.CITY = b.CITY ORDER BY a.ID, b.ID",
    "SELECT quote(a.ID) || '-' || quote(b.ID) AS v FROM t a JOIN t b ON a.BORN IS b.BORN ORDER BY a.ID, b.ID",
    "SELECT quote(ID) AS v FROM t WHERE ID IN (SELECT ID FROM t WHERE CITY IS NULL) ORDER BY ID",
    "SELECT quote(ID) AS v FROM t WHERE EXISTS (SELECT 1 FROM t u WHERE u.NAME = t.CITY) ORDER BY ID",
};

// Statements that change the table, each followed by a comparison of the whole table.
const char* const kChanges[] = {
    "UPDATE t SET NAME = 'zz' WHERE CITY IS NOT NULL",
    "UPDATE t SET CITY = COALESCE(CITY, 'none') WHERE ID < 4",
    "UPDATE t SET AMT = AMT * 2 WHERE AMT IS NOT NULL",
    "UPDATE t SET OK = 0 WHERE OK IS NULL AND ID = 2",
    "DELETE FROM t WHERE BORN IS NULL",
};

std::string Wrapped(const std::string& query) { return "SELECT group_concat(v, '|') FROM (" + query + ")"; }

// Overwrites the bytes of field `fieldNo` of record `recNo` (counted from 0).
void PatchField(const std::string& folder, const std::string& fileName, int recNo, int fieldNo, const std::string& bytes) {
    int offset = 0, dataOffset = 0, recLen = 0;
    {
        TDBFDBase probe(folder, std::filesystem::path(fileName).filename().string());
        probe.SetIgnoreMetadataErrors(true);
        probe.Prepare();
        offset = probe.FieldOffset(fieldNo);
        dataOffset = probe.Header()[8] | probe.Header()[9] << 8;
        recLen = probe.Header()[10] | probe.Header()[11] << 8;
    }
    std::fstream f(fileName, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(dataOffset + recNo * recLen + offset);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

void PrintTo(const TVariantCase& c, std::ostream* out) { *out << c.format; }

class DBFNullSemantics : public DBFFolderTest, public ::testing::WithParamInterface<TVariantCase> {};

}  // namespace

TEST_P(DBFNullSemantics, QueriesAnswerAsSQLiteDoesOverTheSameValues) {
    const TVariantCase& v = GetParam();
    Open(v.format);
    Exec(std::string("CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8), CITY CHAR(8), BORN DATE, AMT NUMERIC(8, 2), "
                     "OK LOGICAL") + v.extraColumns + ")");
    const std::string extraNames = v.extraNames;
    const std::string common = "ID, NAME, CITY, BORN, AMT, OK";
    Exec("INSERT INTO t (" + common + extraNames + ") VALUES (1, 'ann', 'x', '2020-01-02', 1.5, 1" + v.extraValues + ")");
    // The later rows leave the extra columns out, as a conversion that does not map them.
    conn_->SetNullAsBlank(true);
    Exec("INSERT INTO t (" + common + ") VALUES (2, 'bob', NULL, NULL, NULL, NULL)");
    Exec("INSERT INTO t (" + common + ") VALUES (3, 'cy', '', '2021-05-06', 0, 0)");
    Exec("INSERT INTO t (" + common + ") VALUES (4, NULL, 'y', NULL, -2.25, 1)");
    Exec("INSERT INTO t (" + common + ") VALUES (5, 'bad', 'z', '2019-09-09', 7, 1)");
    conn_->SetNullAsBlank(false);
    conn_->Disconnect();
    const std::string file = TableFile("t");
    PatchField(dir_.string(), file, 4, 3, "NotAYear");
    PatchField(dir_.string(), file, 4, 4, " 12x.45 ");
    PatchField(dir_.string(), file, 4, 5, "X");
    Open(v.format);

    // The columns as declared to SQLite, so that the plain table compares alike (the table
    // is set up by its first statement).
    Select("SELECT count(*) FROM t");
    const TMemData columns = Select("SELECT name, type, \"notnull\" FROM pragma_table_info('t')");
    std::string definition, row, names;
    for (size_t i = 0; i < columns.Rows.size(); ++i) {
        const std::string name = columns.Rows[i][0].AsString();
        // A field with decimals hands every value over as a double, as a REAL column keeps it
        // (a NUMERIC one would keep 0.0 as the integer 0).
        std::string type = columns.Rows[i][1].AsString();
        if (type.rfind("NUMERIC", 0) == 0) type = "REAL";
        definition += (i ? ", " : "") + name + " " + type +
                      (columns.Rows[i][2].AsInt64() ? " NOT NULL" : "");
        row += std::string(i ? " || ',' || " : "") + "quote(" + name + ")";
        names += (i ? ", " : "") + name;
    }
    const std::string dump = "SELECT group_concat(v, ' ; ') FROM (SELECT " + row + " AS v FROM t ORDER BY ID)";
    ASSERT_EQ(Scalar(dump), v.initial);
    const TMemData inserts = Select("SELECT 'INSERT INTO t VALUES (' || " + row + " || ')' FROM t ORDER BY ID");

    std::string script = "import sqlite3\nc = sqlite3.connect(':memory:')\n";
    script += "c.execute(" + PythonLiteral("CREATE TABLE t (" + definition + ")") + ")\n";
    for (const auto& r : inserts.Rows) script += "c.execute(" + PythonLiteral(r[0].AsString()) + ")\n";
    script += "def show(q):\n    r = c.execute(q).fetchone()[0]\n    print('<none>' if r is None else r)\n";
    std::vector<std::string> ours;
    for (const char* q : kQueries) {
        SCOPED_TRACE(q);
        script += "show(" + PythonLiteral(Wrapped(q)) + ")\n";
        ours.push_back(Scalar(Wrapped(q)));
    }
    for (const char* s : kChanges) {
        SCOPED_TRACE(s);
        script += "c.execute(" + PythonLiteral(s) + ")\nshow(" + PythonLiteral(dump) + ")\n";
        Exec(s);
        ours.push_back(Scalar(dump));
    }
    const std::string out = RunPython(script);
    if (out == "SKIP") GTEST_SKIP() << "no python3";
    std::istringstream lines(out);
    std::vector<std::string> oracle;
    for (std::string line; std::getline(lines, line);) oracle.push_back(line);
    ASSERT_EQ(oracle.size(), ours.size()) << out;
    const size_t queries = std::size(kQueries);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], oracle[i]) << (i < queries ? kQueries[i] : kChanges[i - queries]);
}

TEST_P(DBFNullSemantics, UnreadableValuesRaiseWithoutIgnoreDataErrors) {
    const TVariantCase& v = GetParam();
    Open(v.format);
    Exec("CREATE TABLE t (ID NUMERIC(3, 0), BORN DATE)");
    Exec("INSERT INTO t VALUES (1, '2020-01-02')");
    conn_->Disconnect();
    PatchField(dir_.string(), TableFile("t"), 0, 1, "NotAYear");
    Open(v.format, false);
    try {
        Select("SELECT BORN FROM t");
        FAIL() << "an unreadable date was read";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid data for the field \"BORN\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(Scalar("SELECT quote(ID) FROM t"), "1");
}

// An UPDATE writes back only the columns it sets: bytes the table cannot read stay as they were.
TEST_P(DBFNullSemantics, AnUpdateKeepsTheUnreadableBytesOfColumnsItDoesNotSet) {
    const TVariantCase& v = GetParam();
    Open(v.format);
    Exec("CREATE TABLE t (ID NUMERIC(3, 0), BORN DATE, AMT NUMERIC(8, 2), OK LOGICAL, NOTE MEMO)");
    Exec("INSERT INTO t VALUES (1, '2020-01-02', 1.5, 1, 'kept')");
    conn_->Disconnect();
    const std::string file = TableFile("t");
    PatchField(dir_.string(), file, 0, 1, "NotAYear");
    PatchField(dir_.string(), file, 0, 2, " 12x.45 ");
    PatchField(dir_.string(), file, 0, 3, "X");
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    Open(v.format);
    EXPECT_EQ(Exec("UPDATE t SET ID = 9"), 1);
    EXPECT_EQ(Scalar("SELECT quote(ID) || quote(BORN) || quote(AMT) || quote(OK) || quote(NOTE) FROM t"),
              "9NULLNULLNULL'kept'");
    conn_->Disconnect();
    const std::string after = bytes();
    for (const char* kept : {"NotAYear", " 12x.45 X"}) EXPECT_NE(after.find(kept), std::string::npos) << kept;
    Open(v.format);
    Exec("UPDATE t SET BORN = '2021-03-04', OK = 0");
    EXPECT_EQ(Scalar("SELECT quote(BORN) || quote(AMT) || quote(OK) FROM t"), "'2021-03-04'NULL0");
}

INSTANTIATE_TEST_SUITE_P(Variants, DBFNullSemantics, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<TVariantCase>& info) {
                             return std::string(info.param.format + 2);
                         });

TEST_F(DBFFolderTest, NotNullFieldsOfVisualFoxProRefuseNullButTakeTheWritersBlanks) {
    Open("dfVisualFoxPro");
    Exec("CREATE TABLE v (ID NUMERIC(3, 0) NOT NULL, NAME CHAR(6) NOT NULL, BORN DATE NOT NULL, OK LOGICAL NOT NULL, "
         "NOTE CHAR(6))");
    Exec("INSERT INTO v VALUES (1, 'a', '2020-01-02', 1, NULL)");
    // An explicit NULL, and a column left out (SQLite hands NULL for it), as SQL refuses them
    // for a NOT NULL column without a default.
    const struct { const char* sql; const char* field; } refused[] = {
        {"INSERT INTO v VALUES (2, NULL, '2020-01-02', 1, 'a')", "NAME"},
        {"INSERT INTO v (ID, NAME, BORN) VALUES (2, 'b', '2020-01-02')", "OK"},
        {"UPDATE v SET BORN = NULL", "BORN"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        const std::string failure = Failure(r.sql);
        EXPECT_NE(failure.find("NOT NULL"), std::string::npos) << failure;
        EXPECT_NE(failure.find(std::string("\"") + r.field + "\""), std::string::npos) << failure;
    }
    EXPECT_EQ(Scalar("SELECT group_concat(quote(ID) || quote(BORN)) FROM v"), "1'2020-01-02'");
    // The database writer's empty cells are the fields' blanks.
    conn_->SetNullAsBlank(true);
    Exec("INSERT INTO v VALUES (4, NULL, NULL, NULL, NULL)");
    Exec("INSERT INTO v (ID) VALUES (5)");
    conn_->SetNullAsBlank(false);
    EXPECT_EQ(Scalar("SELECT group_concat(quote(NAME) || ',' || quote(BORN) || ',' || quote(OK) || ',' || quote(NOTE), "
                     "' ; ') FROM v WHERE ID > 1"),
              "'','',0,NULL ; '','',0,NULL");
    EXPECT_EQ(Scalar("SELECT count(*) FROM v WHERE NAME IS NULL OR BORN IS NULL OR OK IS NULL"), "0");
    // Metadata says what the file says.
    auto md = conn_->CreateMetaData();
    const TMemData cols = md->GetMetaData("Columns", {"TABLE_NAME=v"});
    ASSERT_EQ(cols.Rows.size(), 5u);
    EXPECT_EQ(cols.Value(1, "NULLABLE").AsInt64(), 0);
    EXPECT_EQ(cols.Value(4, "NULLABLE").AsInt64(), 1);
}
