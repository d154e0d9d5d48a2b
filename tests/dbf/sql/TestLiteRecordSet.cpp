#include <gtest/gtest.h>

#include "LiteTestUtil.h"
#include "ULiteDataTypeMapVirtual.h"

TEST(LiteRecordSet, RoundTripsEveryValueType) {
    auto c = OpenMemory();
    c->ExecuteSQL(
        "CREATE TABLE v (i INTEGER, s SMALLINT, b BIGINT, r REAL, n NUMERIC(10,2), m MONEY, f BOOLEAN, "
        "ch CHAR(5), vc VARCHAR(10), tx TEXT, bl BLOB, vb VARBINARY(4), d DATE, t TIME, dt DATETIME, ts TIMESTAMP)");
    TSQLiteCommand ins;
    ins.SetConnection(c.get());
    ins.SetSQL("INSERT INTO v VALUES (:i, :s, :b, :r, :n, :m, :f, :ch, :vc, :tx, :bl, :vb, :d, :t, :dt, :ts)");
    const TDateTime when = EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);
    const struct { TDacDataType type; TDacValue value; } params[] = {
        {TDacDataType::Int32, TDacValue::FromInt(-123456)},
        {TDacDataType::Int16, TDacValue::FromInt(-32768)},
        {TDacDataType::Int64, TDacValue::FromInt(INT64_C(9007199254740993))},
        {TDacDataType::Float, TDacValue::FromFloat(0.1)},
        {TDacDataType::Float, TDacValue::FromFloat(12345.67)},
        {TDacDataType::Currency, TDacValue::FromCurrency(19.99)},
        {TDacDataType::Boolean, TDacValue::FromBool(true)},
        {TDacDataType::String, TDacValue::FromString("ab")},
        {TDacDataType::String, TDacValue::FromString("h\xc3\xa9llo w\xc3\xb6rld!")},  // 13 characters
        {TDacDataType::Memo, TDacValue::FromString(std::string(10000, 'x'))},
        {TDacDataType::Blob, TDacValue::FromBytes(std::string("\0\xff\x10", 3))},
        {TDacDataType::VarBytes, TDacValue::FromBytes("123456")},
        {TDacDataType::Date, TDacValue::FromDateTime(when)},
        {TDacDataType::Time, TDacValue::FromDateTime(when)},
        {TDacDataType::DateTime, TDacValue::FromDateTime(when)},
        {TDacDataType::SQLTimeStamp, TDacValue::FromDateTime(when)},
    };
    for (size_t i = 0; i < std::size(params); ++i) {
        ins.Params()[i].SetDataType(params[i].type);
        ins.Params()[i].SetValue(params[i].value);
    }
    ins.ExecuteBatch(1, 0);
    ins.SetSQL("INSERT INTO v (i) VALUES (NULL)");
    ins.ExecuteBatch(1, 0);

    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL("SELECT * FROM v ORDER BY rowid");
    rs.Open();
    const struct { const char* name; TDacDataType type; int length; } fields[] = {
        {"i", TDacDataType::Int32, 0}, {"s", TDacDataType::Int16, 0}, {"b", TDacDataType::Int64, 0},
        {"r", TDacDataType::Float, 0}, {"n", TDacDataType::Float, 10}, {"m", TDacDataType::Currency, 0},
        {"f", TDacDataType::Boolean, 0}, {"ch", TDacDataType::String, 5}, {"vc", TDacDataType::String, 10},
        {"tx", TDacDataType::Memo, 0}, {"bl", TDacDataType::Blob, 0}, {"vb", TDacDataType::VarBytes, 4},
        {"d", TDacDataType::Date, 0}, {"t", TDacDataType::Time, 0}, {"dt", TDacDataType::DateTime, 0},
        {"ts", TDacDataType::DateTime, 0},
    };
    ASSERT_EQ(rs.Fields().size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(rs.Fields()[i].Name, fields[i].name);
        EXPECT_EQ(rs.Fields()[i].DataType, fields[i].type);
        EXPECT_EQ(rs.Fields()[i].Length, fields[i].length);
        EXPECT_EQ(rs.Fields()[i].TableIndex, 0);
    }
    EXPECT_TRUE(rs.Fields()[7].Fixed);
    EXPECT_EQ(rs.TablesInfo().at(0).TableName, "v");
    EXPECT_EQ(rs.TablesInfo().at(0).FullName, "main.v");
    EXPECT_EQ(rs.Value("i").AsInt64(), -123456);
    EXPECT_EQ(rs.Value("s").AsInt64(), -32768);
    EXPECT_EQ(rs.Value("b").AsInt64(), INT64_C(9007199254740993));
    EXPECT_EQ(rs.Value("r").AsFloat(), 0.1);
    EXPECT_EQ(rs.Value("n").AsFloat(), 12345.67);
    EXPECT_EQ(rs.Value("m").Kind(), TDacValueKind::Currency);
    EXPECT_EQ(rs.Value("m").AsFloat(), 19.99);
    EXPECT_TRUE(rs.Value("f").AsBoolean());
    EXPECT_EQ(rs.Value("ch").AsString(), "ab");
    EXPECT_EQ(rs.Value("vc").AsString(), "h\xc3\xa9llo w\xc3\xb6rl");  // cut at 10 characters
    EXPECT_EQ(rs.Value("tx").AsString(), std::string(10000, 'x'));
    EXPECT_EQ(rs.Value("bl").Text(), std::string("\0\xff\x10", 3));
    EXPECT_EQ(rs.Value("vb").Text(), "1234");  // cut at the field length
    EXPECT_EQ(rs.Value("d").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_NEAR(rs.Value("t").AsDateTime(), EncodeTime(13, 45, 30, 0), 1e-9);
    EXPECT_NEAR(rs.Value("dt").AsDateTime(), EncodeDateTime(2024, 2, 29, 13, 45, 30, 0), 1e-9);
    EXPECT_NEAR(rs.Value("ts").AsDateTime(), when, 1e-9);  // milliseconds kept
    rs.Next();
    ASSERT_FALSE(rs.Eof());
    EXPECT_TRUE(rs.Value("i").IsNull());
    EXPECT_TRUE(rs.Value("tx").IsNull());
    rs.Next();
    EXPECT_TRUE(rs.Eof());
}

TEST(LiteRecordSet, ReadsInBlocks) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE k (x INTEGER)");
    c->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) INSERT INTO k SELECT i FROM n");
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    EXPECT_FALSE(rs.FetchAll());
    EXPECT_EQ(rs.RowsPerFetch(), 25);
    rs.SetSQL("SELECT x FROM k ORDER BY x");
    rs.Open();
    int64_t sum = 0, n = 0;
    for (; !rs.Eof(); rs.Next()) {
        sum += rs.Value(0).AsInt64();
        ++n;
    }
    EXPECT_EQ(n, 60);
    EXPECT_EQ(sum, 60 * 61 / 2);
    rs.Reopen();
    EXPECT_EQ(rs.Value(0).AsInt64(), 1);
    rs.Close();
    rs.SetSQL("SELECT x FROM k WHERE x > 100");
    rs.Open();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.Fields().size(), 1u);
    rs.Close();
    rs.SetSQL("DELETE FROM k");
    try {
        rs.Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "SQL statement doesn't return rows");
    }
}

TEST(LiteRecordSet, DescribesColumns) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE p (id INTEGER PRIMARY KEY, w VARCHAR(300), t TEXT NOT NULL, n NUMERIC(40,2), d DECIMAL(10,6))");
    c->ExecuteSQL("CREATE TABLE p2 (a INTEGER, b INTEGER, PRIMARY KEY (a, b))");
    c->ExecuteSQL("INSERT INTO p VALUES (1, 'w', 't', 1.25, 2.5)");
    c->ExecuteSQL("INSERT INTO p2 VALUES (1, 2)");
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL("SELECT id, w, t, n, d, id * 2 AS e, 1.5 AS f, 'x' AS g FROM p");
    rs.Open();
    const auto& f = rs.Fields();
    EXPECT_TRUE(f[0].IsKey);
    EXPECT_TRUE(f[0].IsAutoIncrement);
    EXPECT_EQ(rs.FindIdentityField(), 0);
    EXPECT_EQ(f[1].DataType, TDacDataType::String);  // long strings on
    EXPECT_EQ(f[1].Length, 300);
    EXPECT_EQ(f[2].DataType, TDacDataType::Memo);
    EXPECT_TRUE(f[2].Required);
    EXPECT_EQ(f[5].DataType, TDacDataType::Int64);   // by the storage class of the first row
    EXPECT_EQ(f[5].TableIndex, -1);
    EXPECT_EQ(f[6].DataType, TDacDataType::Float);
    EXPECT_EQ(f[7].DataType, TDacDataType::Memo);
    EXPECT_EQ(rs.Value("e").AsInt64(), 2);
    rs.Close();
    rs.SetLongStrings(false);
    c->SetEnableFMTBCD(true);
    rs.SetSQL("SELECT w, n FROM p");
    rs.Open();
    EXPECT_EQ(rs.Fields()[0].DataType, TDacDataType::Memo);
    EXPECT_EQ(rs.Fields()[1].DataType, TDacDataType::FMTBCD);
    EXPECT_EQ(rs.Fields()[1].Length, 32);
    EXPECT_EQ(rs.Fields()[1].Scale, 2);
    EXPECT_EQ(rs.Value("n").AsString(), "1.25");
    rs.Close();
    c->SetEnableFMTBCD(false);
    c->SetEnableBCD(true);
    rs.SetSQL("SELECT d FROM p");
    rs.Open();
    EXPECT_EQ(rs.Fields()[0].DataType, TDacDataType::BCD);
    EXPECT_EQ(rs.Fields()[0].Length, 10);
    EXPECT_EQ(rs.Fields()[0].Scale, 4);
    rs.Close();
    rs.SetSQL("SELECT a, b FROM p2");
    rs.Open();
    EXPECT_TRUE(rs.Fields()[0].IsKey);
    EXPECT_FALSE(rs.Fields()[0].IsAutoIncrement);
    EXPECT_FALSE(rs.Fields()[1].IsAutoIncrement);
    rs.Close();
    rs.SetProp(prUnknownLengthAsString, TDacValue::FromBool(true));
    rs.SetSQL("SELECT t FROM p");
    rs.Open();
    EXPECT_EQ(rs.Fields()[0].DataType, TDacDataType::Memo);  // TEXT stays a memo
    rs.Close();
    rs.SetProp(prAllAsText, TDacValue::FromBool(true));
    rs.SetSQL("SELECT id, 'it''s', 1.5, x'0aff', NULL FROM p");
    rs.Open();
    EXPECT_EQ(rs.Fields()[0].DataType, TDacDataType::WideMemo);
    const char* texts[] = {"1", "'it''s'", "1.5", "X'0AFF'", "NULL"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rs.Value(i).AsString(), texts[i]);
}

TEST(LiteRecordSet, DetectsTypesFromValues) {
    auto c = OpenMemory();
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetProp(prDetectTypesFromValues, TDacValue::FromBool(true));
    rs.SetSQL("SELECT 1 AS a, 2.5 AS b UNION ALL SELECT 'x', 3.5");
    rs.Open();
    EXPECT_EQ(rs.Fields()[0].DataType, TDacDataType::Memo);  // integer, then text
    EXPECT_EQ(rs.Fields()[1].DataType, TDacDataType::Float);
    EXPECT_EQ(rs.Value(0).AsString(), "1");
    rs.Next();
    EXPECT_EQ(rs.Value(0).AsString(), "x");
}

TEST(LiteRecordSet, ReadsDateTimeTexts) {
    const struct { const char* text; TDacDataType type; bool native; double expected; } cases[] = {
        {"2021-03-04", TDacDataType::Date, true, EncodeDate(2021, 3, 4)},
        {"2021-03-04 05:06:07", TDacDataType::DateTime, true, EncodeDateTime(2021, 3, 4, 5, 6, 7, 0)},
        {"2021-03-04 05:06:07.123", TDacDataType::DateTime, true, EncodeDateTime(2021, 3, 4, 5, 6, 7, 123)},
        {"2021-03-04T05:06:07.5", TDacDataType::DateTime, true, EncodeDateTime(2021, 3, 4, 5, 6, 7, 500)},
        {"2021-03-04 05:06:07.1234", TDacDataType::DateTime, true, EncodeDateTime(2021, 3, 4, 5, 6, 7, 123)},
        {"05:06:07", TDacDataType::Time, true, EncodeTime(5, 6, 7, 0)},
        {"2021-03-04 05:06:07", TDacDataType::Date, true, EncodeDate(2021, 3, 4)},
        {"2021-03-04 05:06:07", TDacDataType::Time, true, EncodeTime(5, 6, 7, 0)},
        {"2459277.5", TDacDataType::DateTime, true, EncodeDate(2021, 3, 4)},  // a Julian day number
        {"44259.5", TDacDataType::DateTime, false, 44259.5},
        {"86400", TDacDataType::DateTime, true, EncodeDate(1970, 1, 2)},        // Unix seconds
        {"44259", TDacDataType::DateTime, false, 44259},
        {"2021-02-30", TDacDataType::Date, true, 0},                             // no such day
        {"x", TDacDataType::Date, true, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_NEAR(TSQLiteRecordSet::ReadDateTimeText(k.text, k.type, k.native, "yyyy-mm-dd", '-', "hh:nn:ss", ':'),
                    k.expected, 1e-9);
    }
    EXPECT_NEAR(TSQLiteRecordSet::ReadDateTimeText("04/03/2021", TDacDataType::Date, true, "dd-mm-yyyy", '/', "hh:nn:ss", ':'),
                EncodeDate(2021, 3, 4), 1e-9);
    EXPECT_THROW(TSQLiteRecordSet::ReadDateTimeText("1,5", TDacDataType::Date, true, "yyyy-mm-dd", '-', "hh:nn:ss", ':'),
                 EConvertError);
}

TEST(LiteRecordSet, TablesFromTextWithoutColumnMetadata) {
    auto c = OpenMemory();
    c->ExecuteSQL("CREATE TABLE a (x)");
    // A record without the column-origin entries finds the tables in the statement text.
    TNotLinked<decltype(&::sqlite3_column_origin_name)> stub;
    (void)stub;
    c->API().sqlite3_column_origin_name = &TNotLinked<decltype(&::sqlite3_column_origin_name)>::Call;
    EXPECT_FALSE(c->API().IsMetaDataAPIAvailable());
    TSQLiteRecordSet rs;
    rs.SetConnection(c.get());
    rs.SetSQL("SELECT x FROM a");
    rs.Open();
    ASSERT_EQ(rs.TablesInfo().size(), 1u);
    EXPECT_EQ(rs.TablesInfo()[0].TableName, "a");
    EXPECT_EQ(rs.Fields()[0].TableIndex, -1);
}
