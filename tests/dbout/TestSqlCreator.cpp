#include <gtest/gtest.h>

#include <cmath>

#include "UDBFDBClassInit.h"
#include "UException.h"
#include "USqlCreator.h"

namespace {

class SqlCreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDBFClasses();
        ts.SetDBType("DBF");
        ts.TableName = "T";
    }
    // Fields with types, then a prepared creator.
    void Fields(std::initializer_list<std::pair<const char*, TFieldType>> fields) {
        TStringList names;
        for (const auto& [name, type] : fields) {
            names.Add(name);
            ts.FieldTypes[name] = type;
        }
        ts.SetFieldNames(names);
        creator.SetTableStruct(&ts);
        creator.Prepare();
    }

    TTableStruct ts{TFormatSettings::UsEnglish()};
    TSqlCreator creator{TFormatSettings::UsEnglish()};
};

TEST_F(SqlCreatorTest, StatementTextsOfADBFTable) {
    Fields({{"A", ftString}, {"B", ftInteger}});
    EXPECT_EQ(creator.GetFullTableName(), "[T]");
    EXPECT_EQ(creator.GetTruncateSql(), "truncate table [T]");
    EXPECT_EQ(creator.GetDeleteSql(), "delete from [T]");
    EXPECT_EQ(creator.GetInsertSql(), "insert into [T] ([A],[B]) \r\n  values (:p_A_0,:p_B_0) ");
    EXPECT_EQ(creator.GetStatementSql(), creator.GetInsertSql());
    EXPECT_EQ(creator.GetInsertParamsSql(), creator.GetInsertSql());
}

TEST_F(SqlCreatorTest, UpdateSetsEveryFieldButTheKey) {
    ts.ImportMode = "Update";
    ts.UpdateKey = "a";
    Fields({{"A", ftString}, {"B", ftInteger}, {"C", ftString}});
    EXPECT_EQ(creator.GetStatementSql(), "update [T] set [B]=:p_B_0,[C]=:p_C_0\r\nwhere [A]=:p_A_0 ");
}

TEST_F(SqlCreatorTest, UpdateAndUpsertRefuseAKeyOutsideTheFields) {
    for (const char* mode : {"Update", "Upsert"}) {
        ts.ImportMode = mode;
        ts.UpdateKey = "Z";
        TStringList names{"A"};
        ts.SetFieldNames(names);
        creator.SetTableStruct(&ts);
        try {
            creator.Prepare();
            FAIL() << mode;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "update key Z is not among the fields");
        }
    }
}

TEST_F(SqlCreatorTest, DBFHasNoUpsertText) {
    ts.ImportMode = "Upsert";
    ts.UpdateKey = "A";
    Fields({{"A", ftString}});
    EXPECT_THROW(creator.GetStatementSql(), Exception);
}

TEST_F(SqlCreatorTest, ParameterNamesAreUnique) {
    Fields({{"A B", ftString}, {"A_B", ftString}, {"A.B", ftString}});
    EXPECT_EQ(creator.GetParamName(0), "p_A_B_0");
    EXPECT_EQ(creator.GetParamName(1), "p_A_B_0_001");
    EXPECT_EQ(creator.GetParamName(2), "p_A_B_0_001_001");
    EXPECT_EQ(NextUniqueName("p_abcdefghijklmnopqrstuvwx_004"), "p_abcdefghijklmnopqrstuvwx_005");
}

TEST_F(SqlCreatorTest, LiteralsByColumnClass) {
    ts.NullIfs.Add("N=-");
    ts.NullIfs.Add("L=?");
    Fields({{"S", ftString}, {"N", ftFloat}, {"D", ftDate}, {"L", ftBoolean}});
    struct Case {
        int column;
        const char* text;
        const char* literal;
    } cases[] = {
        {0, "null", "null"},        {0, "NULL", "'NULL'"},    {0, "it's", "'it''s'"},
        {0, "a'&b", "'a''&b'"},     {1, "12.5", "12.5"},      {1, "", "null"},
        {1, "n/a", "null"},         {1, "-", "null"},         {1, "(1,234.50)", "-1234.50"},
        {2, "1900-01-01", "null"},  {2, "", "null"},          {2, "2021-03-05", "'2021-03-05'"},
        {3, "", "null"},            {3, "1", "1"},
        {3, "?", "null"},           {3, "N/A", "null"},       {3, " TRUE ", "1"},       {3, "no", "0"},
        // More digits than a double keeps: handed over as text.
        {1, "12345678901234.5678", "'12345678901234.5678'"}, {1, "1234567890.12345", "1234567890.12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creator.LiteralValue(c.column, c.text), c.literal) << c.column << " " << c.text;
}

// Cells into typed columns: numeric, date and logical columns take a number or date cell's
// stored value, the null-if text is tested against the shown text and the null dates against
// the cell's day; other cells, and every cell of a text column, go by their text.
TEST_F(SqlCreatorTest, CellLiteralsTakeTheStoredValue) {
    ts.NullIfs.Add("N=-");
    Fields({{"S", ftString}, {"N", ftFloat}, {"I", ftInteger}, {"D", ftDate}, {"T", ftDateTime}, {"L", ftBoolean}});
    auto cell = [](TCellKind kind, double number, const char* text) {
        TCellValue c;
        c.Kind = kind;
        c.Number = number;
        c.Text = text;
        return c;
    };
    auto cell1904 = [&cell](double number, const char* text) {
        TCellValue c = cell(ckDate, number, text);
        c.Date1904 = true;
        return c;
    };
    const struct { int column; TCellValue cell; const char* literal; } cases[] = {
        {0, cell(ckNumber, 2.6, "3"), "'3'"},
        {1, cell(ckNumber, 2.6, "3"), "2.6"},
        {1, cell(ckNumber, 0.1 + 0.2, "0.3"), "0.30000000000000004"},
        {1, cell(ckNumber, 12345678901234.5678, "12345678901234.6"), "12345678901234.568"},
        {1, cell(ckNumber, 5, "-"), "null"},                  // the null-if text is the shown one
        {1, cell(ckDate, 43831.75, "01.01.2020"), "43831.75"},
        {1, cell(ckText, 0, "12,5"), "12.5"},                 // a text cell is read as before
        {1, cell(ckEmpty, 0, ""), "null"},
        {2, cell(ckNumber, 2.5, "3"), "3"},                   // an integer has no decimals
        {2, cell(ckNumber, -2.5, "-3"), "-3"},
        {3, cell(ckDate, 43831.75, "01.01.2020"), "'2020-01-01'"},
        {3, cell(ckDate, 1, "1.1.1900"), "null"},             // the null date 1900-01-01
        {3, cell1904(-1461, "31.12.1899"), "null"},           // and 1899-12-31
        {4, cell(ckDate, 1.75, "1.1.1900 18:00"), "null"},    // by its day alone
        {3, cell(ckDate, 2, "2.1.1900"), "'1900-01-02'"},
        {3, cell(ckNumber, 20210305, "20210305"), "'2021-03-05'"},  // no date cell: its text
        {4, cell(ckDate, 43831.75, "01.01.2020"), "'2020-01-01 18:00:00'"},
        {4, cell(ckDate, 43831.99999999, "01.01.2020"), "'2020-01-02 00:00:00'"},  // to the second
        {5, cell(ckNumber, 0.4, "0"), "1"},
        {5, cell(ckNumber, 0, "0"), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creator.LiteralCell(c.column, c.cell), c.literal) << c.column << " " << c.cell.Text;
    try {
        creator.LiteralCell(3, cell(ckDate, 60, "29.02.1900"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'29.02.1900' is 29 February 1900, a day that exists only in spreadsheets");
    }
    EXPECT_THROW(creator.LiteralCell(4, cell(ckDate, 1e300, "1E300")), EConvertError);
    EXPECT_THROW(creator.LiteralCell(5, cell(ckError, 0, "#N/A")), EConvertError);  // by its text, as before
    EXPECT_THROW(creator.LiteralCell(1, cell(ckNumber, std::nan(""), "NAN")), EConvertError);
}

// A logical cell shows TRUE or FALSE: its value is what its text makes, whichever value of the
// column came first and fixed its number format, and a null-if text still sees the word.
TEST_F(SqlCreatorTest, LogicalCellsGoAsTheWordsTheyShow) {
    ts.NullIfs.Add("M=false");
    Fields({{"L", ftBoolean}, {"K", ftBoolean}, {"M", ftBoolean}});
    auto logical = [](bool flag) {
        TCellValue c;
        c.Kind = ckBoolean;
        c.Boolean = flag;
        c.Text = flag ? "TRUE" : "FALSE";
        return c;
    };
    auto text = [](const char* shown) {
        TCellValue c;
        c.SetShown(shown);
        return c;
    };
    const struct { int column; TCellValue cell; const char* literal; } cases[] = {
        {0, logical(true), "1"},  // the first value of L fixes its format as a boolean word
        {0, logical(false), "0"},
        {0, logical(true), "1"},
        {1, text("7"), "7"},  // the first value of K fixes its format as a number
        {1, logical(false), "0"},
        {1, logical(true), "1"},
        {2, logical(true), "1"},
        {2, logical(false), "null"},  // the null-if text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.Text);
        EXPECT_EQ(creator.LiteralCell(c.column, c.cell), c.literal);
        EXPECT_EQ(creator.LiteralValue(c.column, c.cell.Text), c.literal);
    }
}

TEST_F(SqlCreatorTest, DateTimeColumnsGetDateAndTime) {
    ts.DataFormats.Add("W=yyyymmdd");
    Fields({{"W", ftDateTime}});
    EXPECT_EQ(creator.LiteralValue(0, "20210305"), "'2021-03-05 00:00:00'");
    EXPECT_THROW(creator.LiteralValue(0, "not a date"), EConvertError);
}

TEST_F(SqlCreatorTest, ARepeatedDateFollowsTheFieldMaskOfTheMoment) {
    ts.DataFormats.Add("D=dd/mm/yyyy");
    Fields({{"D", ftDate}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(creator.LiteralValue(0, "03/05/2021"), "'2021-05-03'");
    ts.DataFormats.SetValue("D", "mm/dd/yyyy");
    EXPECT_EQ(creator.LiteralValue(0, "03/05/2021"), "'2021-03-05'");
    EXPECT_THROW(creator.LiteralValue(0, "31/31/2021"), EConvertError);
    EXPECT_THROW(creator.LiteralValue(0, "31/31/2021"), EConvertError);
    creator.ClearFieldFormats();
    ts.DataFormats.Add("D=dd/mm/yyyy");
    EXPECT_EQ(creator.LiteralValue(0, "03/05/2021"), "'2021-05-03'");
}

TEST_F(SqlCreatorTest, TheFirstNumberFixesTheColumnFormat) {
    Fields({{"N", ftFloat}});
    EXPECT_EQ(creator.ParseNumber(0, "1,5", "SQL"), "1.5");
    // The column reads decimal commas from now on.
    EXPECT_EQ(creator.ParseNumber(0, "2,25", "SQL"), "2.25");
}

TEST_F(SqlCreatorTest, NumbersFollowTheSettingsOfTheStructure) {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    TTableStruct comma(fs);
    comma.SetDBType("DBF");
    comma.TableName = "T";
    comma.SetFieldNames(TStringList{"N"});
    comma.FieldTypes["N"] = ftFloat;
    creator.SetTableStruct(&comma);
    creator.Prepare();
    EXPECT_EQ(creator.ParseNumber(0, "1234.5", "DB"), "1234,5");
    EXPECT_EQ(creator.ParseNumber(0, "7,25", "SQL"), "7.25");
}

TEST_F(SqlCreatorTest, LiteralStatementFillsSlotsInOnePass) {
    // A value that looks like another column's placeholder stays as it is.
    Fields({{"A", ftString}, {"B", ftString}});
    const TSqlTemplate statement = creator.GetStatementTemplate();
    std::vector<TCellValue> row(2);
    row[0].SetShown(":p_B_0");
    row[1].SetShown("x");
    EXPECT_EQ(creator.LiteralStatement(statement, row),
              "insert into [T] ([A],[B]) \r\n  values (':p_B_0','x') ");
}

TEST_F(SqlCreatorTest, WithoutTypesDateColumnsComeFromFormats) {
    ts.DataFormats.Add("D=yyyy-mm-dd");
    TStringList names{"D", "N"};
    ts.SetFieldNames(names);
    ts.NumericColumns.Add("N");
    creator.SetTableStruct(&ts);
    creator.Prepare();
    EXPECT_TRUE(creator.IsDateColumn("D"));
    EXPECT_TRUE(creator.IsNumberColumn("N"));
    EXPECT_FALSE(creator.HasLobColumns());
}

// A text cell.
TCellValue Text(const std::string& text) {
    TCellValue c;
    c.Kind = ckText;
    c.Text = text;
    return c;
}

// The key of Update and Upsert is compared as the table keeps it: a character key without the
// blanks that pad the field and through the table's code page, a numeric key rounded to the
// field's decimals; the other columns keep their values as they come.
TEST_F(SqlCreatorTest, KeysAreWrittenAsTheTableStoresThem) {
    auto number = [](double n, const char* text) {
        TCellValue c;
        c.Kind = ckNumber;
        c.Number = n;
        c.Text = text;
        return c;
    };
    ts.ImportMode = "Upsert";
    ts.UpdateKey = "K";
    creator.SetKeyForm({-1, 1252});
    Fields({{"K", ftString}, {"S", ftString}});
    EXPECT_EQ(creator.LiteralCell(0, Text("O2 ")), "'O2'");
    EXPECT_EQ(creator.LiteralCell(1, Text("O2 ")), "'O2 '");
    EXPECT_EQ(creator.LiteralCell(0, Text(" lead")), "' lead'");
    EXPECT_EQ(creator.LiteralCell(0, Text("\xC3\x9C" "ber ")), "'\xC3\x9C" "ber'");
    // A character the code page lacks cannot be stored: the key stays as given and finds none.
    EXPECT_EQ(creator.LiteralCell(0, Text("\xC4\x80")), "'\xC4\x80'");

    ts.ImportMode = "Update";
    creator.SetKeyForm({2, 0});
    Fields({{"K", ftFloat}, {"N", ftFloat}});
    const struct { TCellValue cell; const char* literal; } numbers[] = {
        {number(1.254, "1.25"), "1.25"},
        {number(1.255, "1.26"), "1.26"},   // rounded from its shortest text, as the field does
        {number(-1.255, "-1.26"), "-1.26"},
        {number(9.999, "10"), "10"},
    };
    for (const auto& c : numbers) EXPECT_EQ(creator.LiteralCell(0, c.cell), c.literal) << c.cell.Number;
    EXPECT_EQ(creator.LiteralCell(0, Text("007.000")), "7");
    EXPECT_EQ(creator.LiteralCell(1, number(1.254, "1.25")), "1.254");
}

// A row without its key cannot be matched to a record: it is a bad row, with the field named.
TEST_F(SqlCreatorTest, AnEmptyKeyIsABadRow) {
    ts.ImportMode = "Upsert";
    ts.UpdateKey = "K";
    Fields({{"K", ftString}, {"S", ftString}});
    for (const char* key : {"", "   "}) {
        try {
            creator.LiteralCell(0, Text(key));
            FAIL() << "'" << key << "'";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("The key field K is empty"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(creator.LiteralCell(1, Text("")), "''");  // only the key must be there
}

}  // namespace
