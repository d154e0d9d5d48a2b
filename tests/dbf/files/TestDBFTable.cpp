#include <gtest/gtest.h>

#include <filesystem>

#include "DBFTestSupport.h"
#include "UDBFBinary.h"
#include "UDBFDBase.h"

using namespace dbftest;
namespace fs = std::filesystem;

namespace {

struct TCol {
    const char* name;
    const char* type;
    int length;
    int scale;
};

TTableMembers Members(std::initializer_list<TCol> cols) {
    TTableMembers m;
    for (const auto& c : cols) {
        TColumnInfo info;
        info.Name = c.name;
        info.TypeName = c.type;
        info.Length = c.length;
        info.Scale = c.scale;
        m.Columns.push_back(info);
    }
    return m;
}

std::unique_ptr<TDBFDBase> Create(const TTestTempDir& dir, const std::string& name, const TTableMembers& m,
                                  TDBFCodePage cp = dpDefault) {
    auto t = std::make_unique<TDBFDBase>(dir.Path(), name);
    t->SetCodePage(cp);
    t->CreateTable(dir.Path(), name, m);
    return t;
}

std::unique_ptr<TDBFDBase> OpenTable(const std::string& folder, const std::string& name) {
    auto t = std::make_unique<TDBFDBase>(folder, name);
    t->Prepare();
    t->Open(true, false);
    return t;
}

TVirtualValue Text(const std::string& s) {
    return TVirtualValue::MakeText(s);
}

// The bytes of field `fieldNo` in the current record.
std::string FieldText(const TDBFDBase& t, int fieldNo) {
    const auto& buf = t.CurrentRecordBuffer();
    return std::string(reinterpret_cast<const char*>(buf.data()) + t.FieldOffset(fieldNo), size_t(t.FieldLength(fieldNo)));
}

const TTableMembers kFiveTypes = Members({{"NAME", "CHAR", 10, -1}, {"AMOUNT", "NUMERIC", 12, 2},
                                          {"BORN", "DATE", 0, -1}, {"OK", "LOGICAL", 0, -1},
                                          {"NOTES", "MEMO", 0, -1}});

}  // namespace

TEST(DBFTable, CreateWritesTheStructure) {
    TTestTempDir dir;
    Create(dir, "t", kFiveTypes, dpCyrillicANSI);
    const std::string file = ReadFile(dir.File("t.DBF"));
    ASSERT_EQ(file.size(), 32u + 5 * 32 + 1 + 1);
    EXPECT_EQ(uint8_t(file[0]), 0x83);
    EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(file.data()) + 4), 0u);
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(file.data()) + 8), 193);
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(file.data()) + 10), 1 + 10 + 12 + 8 + 1 + 10);
    EXPECT_EQ(uint8_t(file[29]), 0xC9);
    EXPECT_EQ(file.substr(32, 5), std::string("NAME\0", 5));
    EXPECT_EQ(file[32 + 11], 'C');
    EXPECT_EQ(file[64 + 16], 12);
    EXPECT_EQ(file[64 + 17], 2);
    EXPECT_EQ(uint8_t(file[192]), 0x0D);
    EXPECT_EQ(uint8_t(file[193]), 0x1A);
    EXPECT_EQ(ReadFile(dir.File("t.DBT")).size(), 512u);

    Create(dir, "plain", Members({{"A", "CHAR", 3, -1}}));
    EXPECT_EQ(uint8_t(ReadFile(dir.File("plain.DBF"))[0]), 0x03);
    EXPECT_FALSE(fs::exists(dir.File("plain.DBT")));
}

TEST(DBFTable, IdentifierCaseAndExtensions) {
    TTestTempDir dir;
    TDBFDBase t(dir.Path(), "x");
    t.SetIdentifierCase(icUpper);
    t.CreateTable(dir.Path(), "orders", Members({{"A", "CHAR", 3, -1}}));
    EXPECT_TRUE(fs::exists(dir.File("ORDERS.DBF")));
    TDBFDBase u(dir.Path(), "x");
    u.CreateTable(dir.Path(), "orders.dat", Members({{"A", "CHAR", 3, -1}, {"M", "MEMO", 0, -1}}));
    EXPECT_TRUE(fs::exists(dir.File("orders.dat")));
    EXPECT_TRUE(fs::exists(dir.File("orders.dbt")));  // the companion takes the table's case
    TDBFDBase lower(dir.Path(), "x");
    lower.CreateTable(dir.Path(), "low.dbf", Members({{"M", "MEMO", 0, -1}}));
    EXPECT_TRUE(fs::exists(dir.File("low.dbt")));  // the companion takes the table's case
    EXPECT_THROW(TDBFDBase::GetFileClass(dfAuto), EFormatError);
    try {
        TDBFDBase::GetFileClass(dfAuto);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown DBFFormat dfAuto");
    }
    EXPECT_NE(TDBFDBase::GetFileClass(dfdBaseIII), nullptr);
}

TEST(DBFTable, InsertAppendsAndReadsBack) {
    TTestTempDir dir;
    auto t = Create(dir, "t", kFiveTypes);
    std::vector<TVirtualValue> row = {Text("Alice"), TVirtualValue::MakeFloat(3.1), Text("2021-03-05"),
                                      TVirtualValue::MakeBoolean(true), Text("long text\r\nline two")};
    t->InsertRecord(row);
    t->Close();
    const std::string file = ReadFile(dir.File("t.DBF"));
    ASSERT_EQ(file.size(), 193u + 42 + 1);
    EXPECT_EQ(file.substr(193, 42), std::string(" ") + "Alice     " + "        3.10" + "20210305" + "T" + "         1");
    EXPECT_EQ(uint8_t(file.back()), 0x1A);
    EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(file.data()) + 4), 1u);

    auto r = OpenTable(dir.Path(), "t");
    ASSERT_EQ(r->GetRecordCount(), 1);
    r->First();
    ASSERT_TRUE(r->ReadRecord());
    EXPECT_EQ(r->GetFieldValue(0).AsText(), "Alice");
    EXPECT_DOUBLE_EQ(r->GetFieldValue(1).AsFloat(), 3.1);
    EXPECT_EQ(r->GetFieldValue(2).AsDate(), EncodeDate(2021, 3, 5));
    EXPECT_TRUE(r->GetFieldValue(3).AsBoolean());
    EXPECT_EQ(r->GetFieldValue(4).ToString(), "long text\r\nline two");
    EXPECT_FALSE(r->RecordDeleted());
}

TEST(DBFTable, NumbersAreFixedPointWithTheFieldsDecimals) {
    const struct { int length, scale; TVirtualValue value; const char* stored; } cases[] = {
        {10, 2, TVirtualValue::MakeFloat(3.1), "      3.10"},
        {5, 1, TVirtualValue::MakeFloat(123.456), "123.5"},
        {10, 2, TVirtualValue::MakeFloat(2.675), "      2.68"},       // decimal rounding, half away from zero
        {10, 2, TVirtualValue::MakeFloat(0.1 + 0.2), "      0.30"},
        {10, 2, TVirtualValue::MakeFloat(-12.345), "    -12.35"},
        {10, 2, TVirtualValue::MakeFloat(-0.001), "      0.00"},      // no negative zero
        {10, 2, Text("1e3"), "   1000.00"},
        {10, 2, Text(" 1,5 "), "      1.50"},
        {10, 0, Text("-7"), "        -7"},
        {20, 0, Text("12345678901234567890"), "12345678901234567890"},  // every digit kept
        {19, 0, TVirtualValue::MakeInteger(INT64_MAX), "9223372036854775807"},
        {19, 0, TVirtualValue::MakeInteger(INT64_MIN + 1), "-922337203685477580"},  // does not fit: see below
        {12, 3, TVirtualValue::MakeInteger(42), "      42.000"},
        {10, 2, TVirtualValue::MakeInteger(0), "      0.00"},
        {10, 2, TVirtualValue::MakeInteger(-7), "     -7.00"},
        {20, 0, TVirtualValue::MakeInteger(INT64_MIN), "-9223372036854775808"},
        {3, 0, TVirtualValue::MakeBoolean(true), "  1"},
        {5, 0, TVirtualValue::MakeInteger(-1234), "-1234"},
        {4, 0, TVirtualValue::MakeInteger(-1234), nullptr},            // the sign needs its place
        {4, 0, TVirtualValue::MakeFloat(999.5), "1000"},
        {3, 0, TVirtualValue::MakeFloat(999.5), nullptr},              // 1000 is wider than the field
        {5, 2, TVirtualValue::MakeFloat(123.456), nullptr},           // 123.46 is six characters
        {3, 0, TVirtualValue::MakeInteger(1000), nullptr},
        {10, 2, Text("abc"), nullptr},
        {10, 2, Text("1.2.3"), nullptr},
        {10, 2, TVirtualValue::MakeFloat(1.0 / 0.0), nullptr},
        {10, 2, TVirtualValue::MakeNull(), "          "},
        // The shortest decimal digits of the double decide, far from the point as well.
        {12, 10, TVirtualValue::MakeFloat(1e-7), "0.0000001000"},
        {10, 4, TVirtualValue::MakeFloat(1.5e-5), "    0.0000"},
        {10, 4, TVirtualValue::MakeFloat(5e-5), "    0.0001"},
        {10, 4, TVirtualValue::MakeFloat(-5e-5), "   -0.0001"},
        {6, 2, TVirtualValue::MakeFloat(9.995), " 10.00"},              // the carry adds a digit
        {6, 2, TVirtualValue::MakeFloat(-0.005), " -0.01"},
        {3, 0, TVirtualValue::MakeFloat(-0.4), "  0"},
        {3, 0, TVirtualValue::MakeFloat(0.5), "  1"},
        {20, 2, TVirtualValue::MakeFloat(1e16), "10000000000000000.00"},
        {20, 0, TVirtualValue::MakeFloat(-1.25e18), "-1250000000000000000"},
    };
    TTestTempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.Value.ToString() + " in N(" + std::to_string(c.length) + "," + std::to_string(c.scale) + ")");
        if (c.length == 19 && c.value.Value.AsInteger() < 0) {
            // -9223372036854775806 has 20 characters: refused for N(19).
            auto t = Create(dir, "n" + std::to_string(n++), Members({{"V", "NUMERIC", 19, 0}}));
            std::vector<TVirtualValue> row = {c.value};
            EXPECT_THROW(t->InsertRecord(row), EDBFDataError);
            continue;
        }
        auto t = Create(dir, "n" + std::to_string(n++), Members({{"V", "NUMERIC", c.length, c.scale}}));
        std::vector<TVirtualValue> row = {c.value};
        if (!c.stored) {
            EXPECT_THROW(t->InsertRecord(row), EDBFDataError);
            EXPECT_EQ(t->GetRecordCount(), 0);
            continue;
        }
        t->InsertRecord(row);
        EXPECT_EQ(FieldText(*t, 0), c.stored);
    }
}

TEST(DBFTable, DatesAreValidated) {
    const struct { TVirtualValue value; const char* stored; } cases[] = {
        {Text("2021-03-05"), "20210305"},
        {Text("20210305"), "20210305"},
        {Text("2021-03-05 12:30:00"), "20210305"},
        {Text("2024-02-29"), "20240229"},
        {TVirtualValue::MakeDate(EncodeDate(1999, 12, 31)), "19991231"},
        {TVirtualValue::MakeNull(), "        "},
        {Text("2021-02-30"), nullptr},
        {Text("2023-02-29"), nullptr},
        {Text("2021-13-01"), nullptr},
        {Text("0000-01-01"), nullptr},
        {Text("05/03/2021"), nullptr},
        {Text("2021-3-5"), nullptr},
        {Text("garbage"), nullptr},
        {Text("2021-03-05 25:00:00"), nullptr},
        {TVirtualValue::MakeFloat(1e300), nullptr},
    };
    TTestTempDir dir;
    auto t = Create(dir, "d", Members({{"D", "DATE", 0, -1}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.Value.ToString());
        std::vector<TVirtualValue> row = {c.value};
        const int32_t before = t->GetRecordCount();
        if (!c.stored) {
            EXPECT_THROW(t->InsertRecord(row), EDBFDataError);
            EXPECT_EQ(t->GetRecordCount(), before);
            continue;
        }
        t->InsertRecord(row);
        EXPECT_EQ(FieldText(*t, 0), c.stored);
    }
}

TEST(DBFTable, LogicalsAndCharacters) {
    TTestTempDir dir;
    auto t = Create(dir, "l", Members({{"L", "LOGICAL", 0, -1}, {"C", "CHAR", 5, -1}}));
    const struct { TVirtualValue value; char stored; } logicals[] = {
        {TVirtualValue::MakeBoolean(true), 'T'}, {TVirtualValue::MakeBoolean(false), 'F'},
        {Text("yes"), 'T'}, {Text("F"), 'F'}, {TVirtualValue::MakeInteger(0), 'F'},
        {TVirtualValue::MakeNull(), ' '}, {Text("maybe"), 0},
    };
    for (const auto& c : logicals) {
        SCOPED_TRACE(c.value.Value.ToString());
        std::vector<TVirtualValue> row = {c.value, Text("abcde   ")};
        if (!c.stored) {
            EXPECT_THROW(t->InsertRecord(row), EDBFDataError);
            continue;
        }
        t->InsertRecord(row);
        EXPECT_EQ(FieldText(*t, 0)[0], c.stored);
        EXPECT_EQ(FieldText(*t, 1), "abcde");  // trailing blanks may fall off
    }
    // A longer text is refused, in any code page, never cut.
    for (const char* text : {"abcdefgh", "\xC3\xA4" "bcdef"}) {
        const int32_t before = t->GetRecordCount();
        std::vector<TVirtualValue> row = {Text("T"), Text(text)};
        EXPECT_THROW(t->InsertRecord(row), EDBFDataError) << text;
        EXPECT_EQ(t->GetRecordCount(), before);
    }
}

TEST(DBFTable, ReadingFieldBytes) {
    TTestTempDir dir;
    auto t = Create(dir, "r", Members({{"L", "LOGICAL", 0, -1}, {"N", "NUMERIC", 6, 0}, {"C", "CHAR", 3, -1},
                                       {"D", "DATE", 0, -1}}));
    std::vector<TVirtualValue> row = {Text("T"), TVirtualValue::MakeInteger(1), Text("x"), Text("2020-01-01")};
    t->InsertRecord(row);
    t->InsertRecord(row);
    t->Close();
    // Second record: a lower-case t, a left-aligned 12, a blank C, a 2021-02-30 date.
    std::string file = ReadFile(dir.File("r.DBF"));
    const size_t rec = 32 + 4 * 32 + 1 + 19;
    file.replace(rec, 19, std::string(" ") + "t" + "12    " + "   " + "20210230");
    WriteFile(dir.File("r.DBF"), file);
    auto r = OpenTable(dir.Path(), "r");
    r->SetRecno(1);
    ASSERT_TRUE(r->ReadRecord());
    EXPECT_THROW(r->GetFieldValue(0), EDBFDataError);  // only T and F are logical values
    EXPECT_FALSE(r->GetFieldNull(1));
    EXPECT_EQ(r->GetFieldValue(1).AsInteger(), 12);
    EXPECT_TRUE(r->GetFieldNull(2));
    r->SetIgnoreDataErrors(true);
    EXPECT_TRUE(r->GetFieldValue(0).IsEmpty());
    r->SetIgnoreDataErrors(false);
    // The field is now known to hold left-aligned numbers: the next value follows.
    r->Close();
    r->Open(false, false);
    std::vector<TVirtualValue> next = {Text("F"), TVirtualValue::MakeInteger(7), Text("y"), Text("2020-01-01")};
    r->SetRecno(1);
    r->ReadRecord();
    r->GetFieldNull(1);
    r->InsertRecord(next);
    EXPECT_EQ(FieldText(*r, 1), "7     ");
}

TEST(DBFTable, ImpossibleDateInTheFileIsADataError) {
    TTestTempDir dir;
    auto t = Create(dir, "d", Members({{"D", "DATE", 0, -1}}));
    std::vector<TVirtualValue> row = {Text("2020-01-01")};
    t->InsertRecord(row);
    t->Close();
    std::string file = ReadFile(dir.File("d.DBF"));
    file.replace(32 + 32 + 1 + 1, 8, "20210230");
    WriteFile(dir.File("d.DBF"), file);
    auto r = OpenTable(dir.Path(), "d");
    r->First();
    r->ReadRecord();
    EXPECT_THROW(r->GetFieldValue(0), EDBFDataError);
}

TEST(DBFTable, CodePageRoundTrips) {
    const struct { TDBFCodePage page; const char* text; const char* bytes; const char* missing; } cases[] = {
        {dpCyrillicANSI, "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", "ü"},
        {dpRussianDOS, "Привет", "\x8F\xE0\xA8\xA2\xA5\xE2", "€"},
        {dpWindowsANSILatin1, "Café €", "Caf\xE9 \x80", "Ж"},
    };
    TTestTempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "cp" + std::to_string(n++);
        auto t = Create(dir, name, Members({{"C", "CHAR", 10, -1}, {"M", "MEMO", 0, -1}}), c.page);
        std::vector<TVirtualValue> row = {Text(c.text), Text(c.text)};
        t->InsertRecord(row);
        EXPECT_EQ(FieldText(*t, 0).substr(0, strlen(c.bytes)), c.bytes);
        std::vector<TVirtualValue> bad = {Text(std::string("a") + c.missing), TVirtualValue()};
        EXPECT_THROW(t->InsertRecord(bad), EDBFDataError);
        std::vector<TVirtualValue> badMemo = {Text("a"), Text(c.missing)};
        EXPECT_THROW(t->InsertRecord(badMemo), EDBFDataError);
        t->Close();
        auto r = OpenTable(dir.Path(), name);
        EXPECT_EQ(r->GetRecordCount(), 1);
        r->First();
        r->ReadRecord();
        EXPECT_EQ(r->GetFieldValue(0).AsText(), c.text);
        EXPECT_EQ(r->GetFieldValue(1).ToString(), c.text);
        EXPECT_EQ(ReadFile(dir.File(name + ".DBT")).substr(512, strlen(c.bytes)), c.bytes);
    }
}

TEST(DBFTable, InsertStartsFromABlankRecord) {
    TTestTempDir dir;
    auto t = Create(dir, "b", kFiveTypes);
    std::vector<TVirtualValue> full = {Text("Alice"), TVirtualValue::MakeInteger(5), Text("2021-03-05"),
                                       TVirtualValue::MakeBoolean(true), Text("same memo")};
    std::vector<TVirtualValue> none(5);
    std::vector<TVirtualValue> shortRow = {Text("Bob")};
    t->InsertRecord(full);
    t->InsertRecord(none);
    t->InsertRecord(shortRow);
    t->InsertRecord(full);
    t->Close();
    auto r = OpenTable(dir.Path(), "b");
    for (int rec : {1, 2}) {
        r->SetRecno(rec);
        r->ReadRecord();
        for (int f = 1; f < 5; ++f) EXPECT_TRUE(r->GetFieldNull(f)) << rec << " " << f;
    }
    // The same memo text in two records is written twice: no comparison with the last one.
    r->SetRecno(0);
    r->ReadRecord();
    const std::string first = FieldText(*r, 4);
    r->SetRecno(3);
    r->ReadRecord();
    EXPECT_NE(FieldText(*r, 4), first);
    EXPECT_EQ(r->GetFieldValue(4).ToString(), "same memo");
}

TEST(DBFTable, EditRewritesTheCurrentRecord) {
    TTestTempDir dir;
    auto t = Create(dir, "e", kFiveTypes);
    std::vector<TVirtualValue> row = {Text("Alice"), TVirtualValue::MakeInteger(5), Text("2021-03-05"),
                                      TVirtualValue::MakeBoolean(true), Text("memo")};
    t->InsertRecord(row);
    t->InsertRecord(row);
    t->SetRecno(0);
    const std::string block = (t->ReadRecord(), FieldText(*t, 4));
    std::vector<TVirtualValue> edit = {Text("Carol"), TVirtualValue::MakeInteger(6), Text("2022-01-02"),
                                       TVirtualValue::MakeBoolean(false), Text("memo")};
    t->EditRecord(edit);
    EXPECT_EQ(FieldText(*t, 4), block);  // an unchanged memo is not written again
    std::vector<TVirtualValue> bad = {Text("Dan"), Text("x"), Text("2022-01-02"), Text("T"), Text("memo")};
    EXPECT_THROW(t->EditRecord(bad), EDBFDataError);
    t->Close();
    auto r = OpenTable(dir.Path(), "e");
    r->First();
    r->ReadRecord();
    EXPECT_EQ(r->GetFieldValue(0).AsText(), "Carol");
    EXPECT_EQ(r->GetFieldValue(1).AsFloat(), 6);
}

TEST(DBFTable, DeletionFlagAndRollback) {
    TTestTempDir dir;
    auto t = Create(dir, "tr", Members({{"A", "CHAR", 3, -1}}));
    std::vector<TVirtualValue> row = {Text("a")};
    t->InsertRecord(row);
    t->InsertRecord(row);
    t->SetInTransaction(true);
    t->InsertRecord(row);
    t->InsertRecord(row);
    t->SetRecno(0);
    t->SetRecordDeleted(true);
    const size_t mark = t->TransactionSize();
    t->SetRecno(1);
    std::vector<TVirtualValue> edit = {Text("b")};
    t->EditRecord(edit);
    t->RollbackTransactionTo(mark);  // the edit goes, the rest stays
    t->SetRecno(1);
    t->ReadRecord();
    EXPECT_EQ(t->GetFieldAsString(0), "a");
    EXPECT_EQ(t->GetRecordCount(), 4);
    t->RollbackTransaction();
    t->SetInTransaction(false);
    // The records appended in the transaction are gone again, file bytes and all.
    EXPECT_EQ(t->GetRecordCount(), 2);
    t->SetRecno(0);
    t->ReadRecord();
    EXPECT_FALSE(t->RecordDeleted());
    const std::string file = t->FileName();
    t->Close();
    const int dataOffset = t->Header()[8] | t->Header()[9] << 8;
    EXPECT_EQ(std::filesystem::file_size(file), uintmax_t(dataOffset + 2 * 4 + 1));
}

TEST(DBFTable, CreateEnforcesTheVariantsLimits) {
    std::vector<TCol> many(129, TCol{"F", "CHAR", 1, -1});
    const struct { const char* what; TTableMembers members; } refused[] = {
        {"C of 255", Members({{"A", "CHAR", 255, -1}})},
        {"C without a length", Members({{"A", "CHAR", 0, -1}})},
        {"N of 21", Members({{"A", "NUMERIC", 21, 0}})},
        {"decimals filling the width", Members({{"A", "NUMERIC", 5, 4}})},
        {"unknown type", Members({{"A", "TEXT", 5, -1}})},
        {"type of another variant", Members({{"A", "VARCHAR", 5, -1}})},
        {"malformed type", Members({{"A", "numeric(12,", 0, -1}})},
        {"date of 10", Members({{"A", "DATE", 10, -1}})},
        {"record longer than 4000", Members({{"A", "char(254)", 0, -1}, {"B", "char(254)", 0, -1}, {"C", "char(254)", 0, -1},
                                             {"D", "char(254)", 0, -1}, {"E", "char(254)", 0, -1}, {"F", "char(254)", 0, -1},
                                             {"G", "char(254)", 0, -1}, {"H", "char(254)", 0, -1}, {"I", "char(254)", 0, -1},
                                             {"J", "char(254)", 0, -1}, {"K", "char(254)", 0, -1}, {"L", "char(254)", 0, -1},
                                             {"M", "char(254)", 0, -1}, {"N", "char(254)", 0, -1}, {"O", "char(254)", 0, -1},
                                             {"P", "char(254)", 0, -1}})},
        {"no fields", TTableMembers()},
    };
    TTestTempDir dir;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        TDBFDBase t(dir.Path(), "x");
        EXPECT_THROW(t.CreateTable(dir.Path(), "x", c.members), EFormatError);
    }
    TTableMembers tooMany;
    for (int i = 0; i < 129; ++i) {
        TColumnInfo col;
        col.Name = "F" + std::to_string(i);
        col.TypeName = "CHAR";
        col.Length = 1;
        tooMany.Columns.push_back(col);
    }
    TDBFDBase t(dir.Path(), "x");
    EXPECT_THROW(t.CreateTable(dir.Path(), "x", tooMany), EFormatError);
    tooMany.Columns.pop_back();
    EXPECT_NO_THROW(t.CreateTable(dir.Path(), "x", tooMany));
}

TEST(DBFTable, TypesWithLengthAndScaleAndUniqueNames) {
    TTestTempDir dir;
    auto t = Create(dir, "s", Members({{"LongFieldName1", "numeric(12,2)", 0, -1}, {"LongFieldName2", "char(20)", 0, -1},
                                       {"longfieldn", "Char", 3, -1}, {"Amount", "NUMERIC(5)", 0, -1}}));
    t->Prepare();
    ASSERT_EQ(t->FieldCount(), 4);
    EXPECT_EQ(t->GetFieldName(0), "LONGFIELDN");
    EXPECT_EQ(t->GetFieldName(1), "LONGFIEL_1");
    EXPECT_EQ(t->GetFieldName(2), "LONGFIEL_2");
    EXPECT_EQ(t->GetFieldType(0), 'N');
    EXPECT_EQ(t->GetFieldLength(0), 12);
    EXPECT_EQ(t->GetFieldNumDecimal(0), 2);
    EXPECT_EQ(t->GetFieldLength(1), 20);
    EXPECT_EQ(t->GetFieldLength(3), 5);
    EXPECT_EQ(t->GetFieldNumDecimal(3), 0);
    EXPECT_EQ(t->GetFieldNo("longfiel_1"), 1);
    TVirtualFieldDesc desc;
    int idx = 1;
    t->DescribeField(0, idx, desc);
    EXPECT_EQ(desc.DBType, 2515);
    EXPECT_EQ(desc.DataType, VirtualDataType::Float);
    EXPECT_EQ(desc.Length, 12);
    EXPECT_EQ(desc.Scale, 2);
    EXPECT_FALSE(desc.Required);  // a dBase field keeps no null flag: its blanks are NULL
    t->DescribeField(3, idx, desc);
    EXPECT_EQ(desc.DataType, VirtualDataType::Int64);
}

TEST(DBFTable, MemoReferencesNeverOverflowTheirField) {
    TTestTempDir dir;
    auto t = Create(dir, "m", Members({{"M", "MEMO", 1, -1}}));
    for (int i = 1; i <= 9; ++i) {
        std::vector<TVirtualValue> row = {Text("v")};
        t->InsertRecord(row);
    }
    std::vector<TVirtualValue> row = {Text("v")};
    try {
        t->InsertRecord(row);
        FAIL() << "block 10 written into a 1-character field";
    } catch (const EFormatError& e) {
        EXPECT_NE(e.Message().find("is full"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(t->GetRecordCount(), 9);
}

TEST(DBFTable, AMemoFieldAlwaysHasItsMemoFile) {
    TTestTempDir dir;
    auto t = Create(dir, "mm", kFiveTypes);
    t.reset();
    fs::remove(dir.File("mm.DBT"));
    // Clear the memo mark as another program might have left it.
    std::string file = ReadFile(dir.File("mm.DBF"));
    file[0] = 0x03;
    WriteFile(dir.File("mm.DBF"), file);
    auto r = std::make_unique<TDBFDBase>(dir.Path(), "mm");
    r->Prepare();
    r->Open(false, false);
    std::vector<TVirtualValue> row = {Text("a"), TVirtualValue(), TVirtualValue(), TVirtualValue(), Text("memo")};
    r->InsertRecord(row);
    r->Close();
    EXPECT_TRUE(fs::exists(dir.File("mm.DBT")));
    EXPECT_EQ(uint8_t(ReadFile(dir.File("mm.DBF"))[0]), 0x83);
    auto again = OpenTable(dir.Path(), "mm");
    again->First();
    again->ReadRecord();
    EXPECT_EQ(again->GetFieldValue(4).ToString(), "memo");
}

TEST(DBFTable, DropFindsFilesWhateverTheExtensionCase) {
    TTestTempDir dir;
    Create(dir, "lower.dbf", kFiveTypes);
    fs::rename(dir.File("lower.dbt"), dir.File("lower.DbT"));
    TDBFDBase t(dir.Path(), "lower.DBF");
    t.Prepare();
    t.Open(true, false);
    t.First();
    t.DropTable();
    EXPECT_FALSE(fs::exists(dir.File("lower.dbf")));
    EXPECT_FALSE(fs::exists(dir.File("lower.DbT")));
    // Nothing left to drop: an error, not a success.
    TDBFDBase gone(dir.Path(), "lower");
    EXPECT_THROW(gone.DropTable(), EFileError);
    // A table without memo file drops alone.
    Create(dir, "solo", Members({{"A", "CHAR", 1, -1}}));
    TDBFDBase solo(dir.Path(), "solo.dbf");
    EXPECT_NO_THROW(solo.DropTable());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(DBFTable, DamagedStructuresGiveClearErrors) {
    TTestTempDir dir;
    Create(dir, "good", Members({{"A", "CHAR", 4, -1}, {"N", "NUMERIC", 5, 0}}));
    const std::string good = ReadFile(dir.File("good.DBF"));
    auto patched = [&](size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const struct { const char* what; std::string bytes; const char* message; } cases[] = {
        {"short header", good.substr(0, 20), "Error reading file header"},
        {"record count beyond the file", patched(4, std::string("\x05\0\0\0", 4)), "records"},
        {"negative record count", patched(4, "\xFF\xFF\xFF\xFF"), "record count"},
        {"record size 0", patched(10, std::string("\0\0", 2)), "Invalid record size (0)"},
        {"fields longer than the record", patched(10, std::string("\x03\0", 2)), "shorter than the fields"},
        {"data offset beyond the file", patched(8, "\xFF\x7F"), "header length"},
        {"type byte 0", patched(32 + 11, std::string(1, '\0')), "Type \"0\""},
        {"C of 255", patched(32 + 16, "\xFF"), "wrong size 255"},
        {"N of 40", patched(64 + 16, "\x28"), "wrong size 40"},
        {"unknown letter", patched(32 + 11, "Z"), "not allowed"},
        {"foreign type", patched(32 + 11, "I"), "not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir.File("bad.dbf"), c.bytes);
        TDBFDBase t(dir.Path(), "bad.dbf");
        try {
            t.Prepare();
            ADD_FAILURE() << "accepted";
        } catch (const EFormatError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
    // A wrong size is accepted when metadata errors are ignored; a type byte 0 never.
    WriteFile(dir.File("bad.dbf"), patched(32 + 16, "\xFF"));
    TDBFDBase lax(dir.Path(), "bad.dbf");
    lax.SetIgnoreMetadataErrors(true);
    EXPECT_THROW(lax.Prepare(), EFormatError);  // the longer field no longer fits the record
    const struct { std::string bytes; const char* message; } laxCases[] = {
        {patched(32 + 11, std::string(1, '\0')), "Type \"0\""},
        {patched(32 + 11, "Z"), "Unknown type Z"},
        {patched(32 + 11, "P"), "Type P not implemented yet"},
    };
    for (const auto& c : laxCases) {
        WriteFile(dir.File("bad.dbf"), c.bytes);
        try {
            lax.Prepare();
            ADD_FAILURE() << c.message;
        } catch (const EFormatError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
    // A descriptor block without its terminator stops at the data offset.
    WriteFile(dir.File("noterm.dbf"), patched(96, " "));
    TDBFDBase noterm(dir.Path(), "noterm.dbf");
    EXPECT_NO_THROW(noterm.Prepare());
    EXPECT_EQ(noterm.FieldCount(), 2);
}

TEST(DBFTable, OpenTablesShareByConnectMode) {
    TTestTempDir dir;
    Create(dir, "lock", Members({{"A", "CHAR", 1, -1}}));
    TDBFDBase a(dir.Path(), "lock");
    a.SetConnectMode(cmExclusive);
    a.Prepare();
    a.Open(false, false);
    a.Prepare();  // reads through its own stream
    TDBFDBase b(dir.Path(), "lock");
    // The structure is read without a lock (so that this program's own structure reads never
    // trip over its writer); the records are held off.
    EXPECT_NO_THROW(b.Prepare());
    EXPECT_THROW(b.Open(true, false), EFileError);
    a.Close();
    EXPECT_NO_THROW(b.Open(true, false));
}

namespace {

// The base class with its field types narrowed (or widened) to `letters`.
class TLettersProbe : public TDBFDBase {
public:
    TLettersProbe(const std::string& folder, const std::string& name, std::string letters)
        : TDBFDBase(folder, name), letters_(std::move(letters)) {}
    bool IsSupportedFieldType(char letter) const override { return letters_.find(letter) != std::string::npos; }

private:
    std::string letters_;
};

// A one-column table of `format`'s own class; the column is NOT NULL, so that Visual FoxPro
// adds no null-flags field.
std::unique_ptr<TDBFDBase> CreateOfVariant(const TTestTempDir& dir, const std::string& name, TDBFFormat format,
                                           const char* type, int length) {
    auto t = TDBFDBase::GetFileClass(format)(dir.Path(), name);
    TTableMembers m = Members({{"A", type, length, -1}});
    m.Columns[0].NotNull = true;
    t->CreateTable(dir.Path(), name, m);
    return t;
}

}  // namespace

TEST(DBFTable, CreateFollowsTheVariant) {
    TTestTempDir dir;
    const struct { TDBFFormat format; const char* type; size_t dataOffset; int recLen; uint8_t version; int memoWidth; } cases[] = {
        {dfFoxPro2, "CHAR", 65, 11, 0x75, 10},        // records follow the terminator
        {dfVisualFoxPro, "CHAR", 329, 11, 0x30, 4},   // 32 + 33 descriptor bytes enlarged by the backlink area
        {dfClipper, "CHAR", 65, 11, 0x0B, 10},
        {dfHiPerSix, "CHAR", 65, 11, 0x65, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DBFFormatName(c.format));
        CreateOfVariant(dir, "v", c.format, c.type, 10);
        const std::string file = ReadFile(dir.File("v.DBF"));
        const auto* h = reinterpret_cast<const uint8_t*>(file.data());
        EXPECT_EQ(h[0], c.version);
        EXPECT_EQ(GetU16LE(h + 8), c.dataOffset);
        EXPECT_EQ(GetU16LE(h + 10), c.recLen);
        EXPECT_EQ(file.size(), c.dataOffset + 1);
        EXPECT_EQ(h[32 + 32], 0x0D);
        EXPECT_EQ(CreateOfVariant(dir, "m", c.format, "MEMO", 0)->GetFieldLength(0), c.memoWidth);
        for (const char* f : {"v.DBF", "m.DBF", "m.DBT", "m.FPT", "m.SMT"}) fs::remove(dir.File(f));
    }
    const TDateParts today = DecodeDateTime(Now());
    CreateOfVariant(dir, "y", dfVisualFoxPro, "CHAR", 1);
    EXPECT_EQ(uint8_t(ReadFile(dir.File("y.DBF"))[1]), uint8_t(today.Year - 2000));
}

TEST(DBFTable, BinaryAndGeneralFieldsHaveTheirMemoFile) {
    TTestTempDir dir;
    for (const char* type : {"BINARY", "GENERAL"}) {
        SCOPED_TRACE(type);
        TLettersProbe t(dir.Path(), "bg", "CDLMNBG");
        t.CreateTable(dir.Path(), "bg", Members({{"B", type, 0, -1}}));
        EXPECT_TRUE(fs::exists(dir.File("bg.DBT")));
        EXPECT_EQ(uint8_t(ReadFile(dir.File("bg.DBF"))[0]) & 0x80, 0x80);
        t.Open(false, false);
        std::vector<TVirtualValue> row = {TVirtualValue::MakeBytes(std::string("\x01\x02\x00\x03", 4))};
        t.InsertRecord(row);
        t.First();
        t.ReadRecord();
        const TFieldVariant v = t.GetFieldValue(0);
        ASSERT_EQ(v.Kind(), TFieldVariant::vkBlob);
        EXPECT_EQ(v.AsBlob()->Bytes(), std::string("\x01\x02\x00\x03", 4));  // binary, not decoded
        t.Close();
        fs::remove(dir.File("bg.DBT"));
    }
}
