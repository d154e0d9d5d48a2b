#include <gtest/gtest.h>

#include <iterator>

#include "LiteTestUtil.h"
#include "UFormat.h"

namespace {

std::unique_ptr<TSQLiteCommand> MakeCommand(TSQLiteConnection& c, const std::string& sql) {
    auto cmd = std::make_unique<TSQLiteCommand>();
    cmd->SetConnection(&c);
    cmd->SetSQL(sql);
    return cmd;
}

}  // namespace

TEST(LiteCommand, NamedParametersRowsAffectedAndLastInsertId) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER)");
    auto ins = MakeCommand(*c, "INSERT INTO t (name, qty) VALUES (:name, :qty)");
    ASSERT_EQ(ins->Params().Count(), 2u);
    EXPECT_EQ(ins->StatementKind(), TStatementKind::Insert);
    for (int i = 1; i <= 3; ++i) {
        const char* names[] = {"", "n1", "n2", "n3"};
        ins->Params().ParamByName("name").SetValue(TDacValue::FromString(names[i]));
        ins->Params().ParamByName("qty").SetValue(TDacValue::FromInt(i * 10));
        ins->ExecuteBatch(1, 0);
        EXPECT_EQ(ins->RowsAffected(), 1);
        EXPECT_EQ(c->LastInsertId(), i);
    }
    TDacValue v;
    EXPECT_TRUE(c->GetProp(prLastInsertId, v));
    EXPECT_EQ(v.AsInt64(), 3);
    auto upd = MakeCommand(*c, "UPDATE t SET qty = qty + :d WHERE qty >= :min");
    upd->Params().ParamByName("d").SetValue(TDacValue::FromInt(1));
    upd->Params().ParamByName("min").SetValue(TDacValue::FromInt(20));
    upd->ExecuteBatch(1, 0);
    EXPECT_TRUE(upd->GetProp(prRowsAffected, v));
    EXPECT_EQ(v.AsInt64(), 2);
    EXPECT_EQ(c->LastInsertId(), 3);  // sqlite keeps the last insert's id
    Select(*c, "SELECT * FROM t");
    EXPECT_EQ(c->LastInsertId(), 0);  // a rows-returning statement clears it
}

TEST(LiteCommand, ScriptsOfSeveralStatements) {
    auto c = OpenMemory();
    auto script = MakeCommand(*c,
                              "CREATE TABLE a (x INTEGER);\n"
                              "INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);\n"
                              "INSERT INTO a VALUES (3);  ;; \n");
    script->ExecuteBatch(1, 0);
    EXPECT_EQ(Select(*c, "SELECT count(*) FROM a").Rows[0][0].AsInt64(), 3);
    auto del = MakeCommand(*c, "DELETE FROM a WHERE x = 1; DELETE FROM a WHERE x > 1");
    del->ExecuteBatch(1, 0);
    EXPECT_EQ(del->RowsAffected(), 3);  // the sum of both statements
    // Run again, prepared by the caller or not, the whole text runs each time.
    auto twice = MakeCommand(*c, "INSERT INTO a VALUES (10); INSERT INTO a VALUES (11);;");
    twice->ExecuteBatch(1, 0);
    twice->ExecuteBatch(1, 0);
    twice->Prepare();
    twice->Execute();
    twice->Execute();
    EXPECT_EQ(twice->RowsAffected(), 2);
    twice->Unprepare();
    EXPECT_EQ(Select(*c, "SELECT count(*) FROM a WHERE x >= 10").Rows[0][0].AsInt64(), 8);
    auto comment = MakeCommand(*c, "/* nothing to do */");
    comment->ExecuteBatch(1, 0);  // prepares to no statement: no error
    EXPECT_EQ(comment->RowsAffected(), 0);  // not the count of the statement before it
}

TEST(LiteCommand, ParameterArraysRunInBatches) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE b (k INTEGER, v TEXT)");
    auto ins = MakeCommand(*c, "INSERT INTO b VALUES (:k, :v)");
    for (int i = 0; i < 10; ++i) {
        ins->Params()[0].SetValue(size_t(i), TDacValue::FromInt(i));
        const char text[] = {'v', char('0' + i), 0};
        ins->Params()[1].SetValue(size_t(i), TDacValue::FromString(text));
    }
    ins->ExecuteBatch(6, 4);
    EXPECT_EQ(ins->RowsAffected(), 6);
    EXPECT_EQ(ins->ParamsProcessed(), 6);
    const TMemData d = Select(*c, "SELECT min(k), max(k), count(*) FROM b");
    EXPECT_EQ(d.Rows[0][0].AsInt64(), 4);
    EXPECT_EQ(d.Rows[0][1].AsInt64(), 9);
}

TEST(LiteCommand, BatchTextsArriveWhole) {
    const std::string texts[] = {
        "", "short", "a text well past the short-string buffer of the library",
        std::string("zero\0byte", 9),  // bound by its length, not cut at the zero
    };
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE w (k INTEGER, v TEXT)");
    auto ins = MakeCommand(*c, "INSERT INTO w VALUES (:k, :v)");
    for (size_t i = 0; i < std::size(texts); ++i) {
        ins->Params()[0].SetValue(i, TDacValue::FromInt(int64_t(i)));
        ins->Params()[1].SetValue(i, TDacValue::FromString(texts[i]));
    }
    ins->ExecuteBatch(int(std::size(texts)), 0);
    // A statement the caller prepared keeps what it was given after the batch.
    ins->Prepare();
    ins->ExecuteBatch(int(std::size(texts)), 0);
    ins->Unprepare();
    const TMemData d = Select(*c, "SELECT k, hex(v) FROM w ORDER BY rowid");
    ASSERT_EQ(d.Rows.size(), 2 * std::size(texts));
    for (size_t r = 0; r < d.Rows.size(); ++r) {
        const std::string& text = texts[r % std::size(texts)];
        SCOPED_TRACE(text);
        std::string hex;
        for (unsigned char ch : text) hex += Format("%02X", ch);
        EXPECT_EQ(d.Rows[r][1].AsString(), hex);
    }
}

TEST(LiteCommand, ParsesParametersAndKinds) {
    auto c = OpenMemory();
    auto cmd = MakeCommand(*c, "SELECT :a, :\"my name\", ':not', :a FROM t WHERE y = : b");
    EXPECT_EQ(cmd->Params().Count(), 2u);  // the same name twice gives one description
    EXPECT_EQ(cmd->Params()[1].Name(), "my name");
    EXPECT_EQ(cmd->SQL(), "SELECT :a, :my_name, ':not', :a FROM t WHERE y = : b");
    EXPECT_EQ(cmd->ParamPlaces().size(), 3u);
    EXPECT_EQ(cmd->StatementKind(), TStatementKind::Select);
    const struct { const char* sql; TStatementKind kind; } kinds[] = {
        {"PRAGMA table_info(t)", TStatementKind::Cursor}, {"pragma index_list('t')", TStatementKind::Cursor},
        {"PRAGMA foreign_keys", TStatementKind::Unknown}, {"WITH q AS (SELECT 1) SELECT * FROM q", TStatementKind::Select},
        {"delete from t", TStatementKind::Delete}, {"UPDATE t SET a = 1", TStatementKind::Update},
        {"CREATE TABLE z (a)", TStatementKind::Unknown},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.sql);
        cmd->SetSQL(k.sql);
        EXPECT_EQ(cmd->StatementKind(), k.kind);
    }
    cmd->SetSQL("(CREATE TABLE x (a)) DROP TABLE y");
    cmd->DetectStatementKind();
    EXPECT_EQ(cmd->StatementKind(), TStatementKind::Drop);
    cmd->SetSQL("CREATE TABLE x (a)");
    cmd->DetectStatementKind();
    EXPECT_EQ(cmd->StatementKind(), TStatementKind::Create);
}

TEST(LiteCommand, QuotedParameterNameWithBlankBinds) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE q (a TEXT)");
    auto ins = MakeCommand(*c, "INSERT INTO q VALUES (:[the value])");
    ins->Params().ParamByName("the value").SetValue(TDacValue::FromString("ok"));
    ins->ExecuteBatch(1, 0);
    EXPECT_EQ(Select(*c, "SELECT a FROM q").Rows[0][0].AsString(), "ok");
}

TEST(LiteCommand, BindsByNameWhenCountsDiffer) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE n (a INTEGER, b INTEGER)");
    auto cmd = std::make_unique<TSQLiteCommand>();
    cmd->SetConnection(c.get());
    cmd->SetParamCheck(false);
    cmd->Params().Add("extra").SetValue(TDacValue::FromInt(0));
    cmd->Params().Add("B").SetValue(TDacValue::FromInt(2));
    cmd->Params().Add("a").SetValue(TDacValue::FromInt(1));
    cmd->SetSQL("INSERT INTO n VALUES (:a, :b)");
    cmd->ExecuteBatch(1, 0);
    const TMemData d = Select(*c, "SELECT a, b FROM n");
    EXPECT_EQ(d.Rows[0][0].AsInt64(), 1);
    EXPECT_EQ(d.Rows[0][1].AsInt64(), 2);
    cmd->SetSQL("INSERT INTO n VALUES (:a, :zz)");
    try {
        cmd->ExecuteBatch(1, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Incorrect parameter.");
    }
}

TEST(LiteCommand, NullsAndTypedBindings) {
    auto c = OpenMemory();
    auto cmd = MakeCommand(*c, "SELECT typeof(:a), typeof(:b), typeof(:c), typeof(:d), typeof(:e), :f, :g, :h, typeof(:i)");
    cmd->Params()[0].SetValue(TDacValue());
    cmd->Params()[1].SetDataType(TDacDataType::Int32);
    cmd->Params()[1].SetValue(TDacValue::Null());  // NULL of any type binds NULL
    cmd->Params()[2].SetDataType(TDacDataType::Float);
    cmd->Params()[2].SetValue(TDacValue::FromString("1.5"));
    cmd->Params()[3].SetDataType(TDacDataType::Blob);
    cmd->Params()[3].SetValue(TDacValue::FromBytes(std::string("\0\1", 2)));
    cmd->Params()[4].SetDataType(TDacDataType::Boolean);
    cmd->Params()[4].SetValue(TDacValue::FromBool(true));
    cmd->Params()[5].SetDataType(TDacDataType::Date);
    cmd->Params()[5].SetValue(TDacValue::FromDateTime(EncodeDateTime(2021, 3, 4, 5, 6, 7, 0)));
    cmd->Params()[6].SetDataType(TDacDataType::DateTime);
    cmd->Params()[6].SetValue(TDacValue::FromDateTime(EncodeDateTime(2021, 3, 4, 5, 6, 7, 0)));
    cmd->Params()[7].SetDataType(TDacDataType::SQLTimeStamp);
    cmd->Params()[7].SetValue(TDacValue::FromDateTime(EncodeDateTime(2021, 3, 4, 5, 6, 7, 5)));
    cmd->Params()[8].SetDataType(TDacDataType::Blob);
    cmd->Params()[8].SetValue(TDacValue::FromBytes(""));
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL(cmd->UserSQL());
    for (size_t i = 0; i < cmd->Params().Count(); ++i) {
        rs.Params()[i].SetDataType(cmd->Params()[i].DataType());
        rs.Params()[i].SetValue(cmd->Params()[i].Value());
    }
    rs.Open();
    const std::vector<std::string> expected = {"null", "null", "real", "blob", "integer", "2021-03-04",
                                               "2021-03-04 05:06:07", "2021-03-04 05:06:07.005", "blob"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rs.Value(int(i)).AsString(), expected[i]) << i;
}

TEST(LiteCommand, BindsBlobObjects) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE m (b BLOB, t TEXT)");
    auto ins = MakeCommand(*c, "INSERT INTO m VALUES (:b, :t)");
    auto blob = std::make_shared<TBlob>(std::string("\x01\x02\x03", 3));
    ins->Params()[0].SetValue(TDacValue::FromBlob(blob));
    ins->Params()[1].SetDataType(TDacDataType::Memo);
    ins->Params()[1].SetValue(TDacValue::FromBlob(std::make_shared<TBlob>("memo text")));
    ins->ExecuteBatch(1, 0);
    ins->Params()[0].SetValue(TDacValue::FromBlob(std::make_shared<TBlob>()));
    ins->Params()[1].SetValue(TDacValue::FromBlob(nullptr));
    ins->ExecuteBatch(1, 0);
    const TMemData d = Select(*c, "SELECT hex(b), t, typeof(b), length(b), typeof(t) FROM m ORDER BY rowid");
    EXPECT_EQ(d.Rows[0][0].AsString(), "010203");
    EXPECT_EQ(d.Rows[0][1].AsString(), "memo text");
    EXPECT_EQ(d.Rows[1][2].AsString(), "blob");  // an empty blob is a zero-length blob
    EXPECT_EQ(d.Rows[1][3].AsInt64(), 0);
    EXPECT_EQ(d.Rows[1][4].AsString(), "null");
}

TEST(LiteCommand, DateFormatOfTheConnection) {
    auto c = OpenMemory();
    c->SetProp(prDateFormat, TDacValue::FromString("dd/mm/yyyy"));
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL("SELECT :d");
    rs.Params()[0].SetDataType(TDacDataType::Date);
    rs.Params()[0].SetValue(TDacValue::FromDateTime(EncodeDate(2021, 3, 4)));
    rs.Open();
    EXPECT_EQ(rs.Value(0).AsString(), "04/03/2021");  // "/" is the settings' date separator
    auto& cmd = static_cast<TSQLiteCommand&>(rs.Command());
    EXPECT_EQ(cmd.DateSeparator(), '/');
    EXPECT_EQ(cmd.DateFormatText(), "dd-mm-yyyy");
}

TEST(LiteCommand, DateAndTimeFormatsOfTheConnectionTogether) {
    auto c = OpenMemory();
    c->SetProp(prDateFormat, TDacValue::FromString("yyyy.mm.dd"));
    c->SetProp(prTimeFormat, TDacValue::FromString("hh-nn-ss"));
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL("SELECT :d, :t, :dt, :ts");
    const TDateTime at = EncodeDateTime(2021, 3, 4, 5, 6, 7, 250);
    const TDacDataType types[] = {TDacDataType::Date, TDacDataType::Time, TDacDataType::DateTime,
                                  TDacDataType::SQLTimeStamp};
    for (size_t i = 0; i < std::size(types); ++i) {
        rs.Params()[i].SetDataType(types[i]);
        rs.Params()[i].SetValue(TDacValue::FromDateTime(at));
    }
    rs.Open();
    EXPECT_EQ(rs.Value(0).AsString(), "2021.03.04");
    EXPECT_EQ(rs.Value(1).AsString(), "05-06-07");
    EXPECT_EQ(rs.Value(2).AsString(), "2021.03.04 05-06-07");
    EXPECT_EQ(rs.Value(3).AsString(), "2021.03.04 05-06-07.25");
}

TEST(LiteCommand, RefusalsAndErrors) {
    TSQLiteCommand none;
    none.SetSQL("SELECT 1");
    try {
        none.Prepare();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Connection is not defined");
    }
    auto c = OpenMemory();
    auto blank = MakeCommand(*c, "   ");
    try {
        blank->Prepare();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No SQL statement provided");
    }
    try {
        blank->CreateProcCall("p");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "SQLite does not support stored procedures");
    }
    auto bad = MakeCommand(*c, "SELEC 1");
    try {
        bad->ExecuteBatch(1, 0);
        FAIL();
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "near \"SELEC\": syntax error");
    }
    EXPECT_FALSE(bad->IsPrepared());
}

namespace {

void CancelFromInside(sqlite3_context* ctx, int, sqlite3_value**) {
    static_cast<TSQLiteCommand*>(sqlite3_user_data(ctx))->Cancel();
    sqlite3_result_int(ctx, 1);
}

}  // namespace

TEST(LiteCommand, CancelInterruptsTheRunningStatement) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE r (x INTEGER)");
    auto cmd = MakeCommand(*c,
                           "INSERT INTO r WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                           "SELECT cancel_me() FROM n");
    ASSERT_EQ(sqlite3_create_function(c->Handle(), "cancel_me", 0, SQLITE_UTF8, cmd.get(), CancelFromInside, nullptr,
                                      nullptr),
              SQLITE_OK);
    try {
        cmd->ExecuteBatch(1, 0);
        FAIL();
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_INTERRUPT);
        EXPECT_STREQ(e.what(), "interrupted");
    }
    EXPECT_EQ(Select(*c, "SELECT count(*) FROM r").Rows[0][0].AsInt64(), 0);
}
