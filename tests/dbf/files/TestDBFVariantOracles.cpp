// Independent readers check the variant tables we write and the corpus tables we read:
// python3-dbf (Visual FoxPro, FoxPro 0xF5 and dBase III-form tables), pgdbf (the fields of
// 32-byte-descriptor tables, FoxPro memo files) and dbview (0x03 and 0x83 tables).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "DBFVariantSupport.h"
#include "UDBFBinary.h"
#include "UStrUtils.h"

using namespace dbftest;

namespace {

bool HaveCommand(const char* name) {
    std::string out;
    return RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", out) == 0;
}

// Values of each table as python3-dbf reads them.
std::vector<TValueMap> PythonValues(const std::vector<std::string>& files) {
    std::vector<std::string> arguments;
    for (const auto& f : files) arguments.push_back(f + "|-|-");
    return DumpWithPythonDbf(arguments);
}

// Rows of pgdbf's COPY block, split at tabs.
std::vector<std::vector<std::string>> PgdbfRows(const std::string& file, const std::string& memo, std::string& out,
                                                const std::string& encoding = std::string()) {
    std::string command = "pgdbf -C -D -T ";
    if (!encoding.empty()) command += "-s " + encoding + " ";
    if (!memo.empty()) command += "-m " + Quote(memo) + " ";
    EXPECT_EQ(RunCommand(command + Quote(file) + " 2>&1", out), 0) << out;
    std::vector<std::vector<std::string>> rows;
    bool inCopy = false;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("\\COPY", 0) == 0) inCopy = true;
        else if (line == "\\.") inCopy = false;
        else if (inCopy) rows.push_back(SplitByChar(line, '\t'));
    }
    return rows;
}

// python3-dbf gives currency as decimals with four places, date-times at midnight with
// their time.
std::string Comparable(std::string v) {
    if (v.size() == 19 && v[4] == '-' && v.substr(10) == " 00:00:00") return v.substr(0, 10);
    const size_t point = v.find('.');
    if (point != std::string::npos && v.find_first_not_of("-0123456789.") == std::string::npos) {
        while (v.back() == '0') v.pop_back();
        if (v.back() == '.') v.pop_back();
        if (v.rfind("-.", 0) == 0) v.insert(1, "0");
        if (v.rfind(".", 0) == 0) v.insert(0, "0");
    }
    return v;
}

void ExpectSameValues(const TValueMap& ours, const TValueMap& theirs) {
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& [key, value] : theirs) {
        const auto it = ours.find(key);
        ASSERT_NE(it, ours.end()) << "record " << key.first << " field " << key.second;
        EXPECT_EQ(Comparable(it->second), Comparable(value)) << "record " << key.first << " field " << key.second;
    }
}

TVirtualValue Text(const std::string& s) {
    return TVirtualValue::MakeText(s);
}

// A Visual FoxPro table of the types python3-dbf reads, with nulls and memos.
void WriteVisualFoxPro(const std::string& folder, const std::string& name, TDBFCodePage page, const std::string& text) {
    auto t = CreateVariant(dfVisualFoxPro, folder, name,
                           VMembers({{"NAME", "char", 20}, {"AMOUNT", "numeric", 12, 2}, {"COUNT", "integer"},
                                     {"RATIO", "double"}, {"PRICE", "currency"}, {"STAMP", "datetime"},
                                     {"BORN", "date"}, {"OK", "logical"}, {"NOTES", "memo"},
                                     {"KEPT", "char", 5, -1, true}}),
                           page);
    t->Open(false, false);
    const std::string longMemo = text + "\r\n" + std::string(700, 'x') + "\r\nend";
    std::vector<std::vector<TVirtualValue>> rows = {
        {Text(text), TVirtualValue::MakeFloat(1234.5), TVirtualValue::MakeInteger(-42), TVirtualValue::MakeFloat(0.125),
         Text("19.99"), Text("2021-03-05 12:34:56"), Text("2021-03-05"), TVirtualValue::MakeBoolean(true), Text(text),
         Text("k1")},
        {TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(),
         TVirtualValue(), TVirtualValue(), TVirtualValue(), Text("k2")},
        {Text("plain"), TVirtualValue::MakeFloat(-0.25), TVirtualValue::MakeInteger(2147483647),
         TVirtualValue::MakeFloat(-1e300), TVirtualValue::MakeFloat(-123456.7891), TVirtualValue::MakeDate(36525.75),
         Text("1900-01-01"), Text("F"), Text(longMemo), Text("k3")},
    };
    for (auto& row : rows) t->InsertRecord(row);
}

}  // namespace

TEST(DBFVariantOracles, PythonDbfReadsOurVisualFoxProTables) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    const struct { TDBFCodePage page; const char* text; } cases[] = {
        {dpWindowsANSILatin1, "Café crème"},
        {dpCyrillicANSI, "Съешь ещё"},
    };
    TTestTempDir dir;
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "v" + std::to_string(i) + ".dbf";
        WriteVisualFoxPro(dir.Path(), name, cases[i].page, cases[i].text);
        files.push_back(dir.File(name));
    }
    const auto all = PythonValues(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        auto t = OpenVariant(dfVisualFoxPro, dir.Path(), "v" + std::to_string(i) + ".dbf");
        const TValueMap& theirs = all[i];
        ExpectSameValues(ReadValues(*t), theirs);
        EXPECT_EQ(theirs.at({0, 0}), cases[i].text);
        EXPECT_EQ(theirs.at({0, 2}), "-42");
        EXPECT_EQ(theirs.at({0, 5}), "2021-03-05 12:34:56");
        EXPECT_EQ(theirs.at({0, 8}), cases[i].text);
        EXPECT_EQ(theirs.at({1, 0}), "\\N");
        EXPECT_EQ(theirs.at({1, 8}), "\\N");
        EXPECT_EQ(theirs.at({1, 9}), "k2");
        EXPECT_EQ(theirs.at({2, 2}), "2147483647");
    }
}

namespace {

// A table of the dBase III-form types in `format`, with a memo field where `memo` is set.
void WriteBasic(TDBFFormat format, const std::string& folder, const std::string& name, bool memo) {
    TTableMembers m = VMembers({{"NAME", "char", 12}, {"AMOUNT", "numeric", 10, 2}, {"BORN", "date"}, {"OK", "logical"}});
    if (memo) m.Columns.push_back(VMembers({{"NOTES", "memo"}}).Columns[0]);
    auto t = CreateVariant(format, folder, name, m, dpWindowsANSILatin1);
    t->Open(false, false);
    std::vector<std::vector<TVirtualValue>> rows = {
        {Text("Café"), TVirtualValue::MakeFloat(1234.5), Text("2021-03-05"), TVirtualValue::MakeBoolean(true),
         Text("memo\r\nsecond line")},
        {TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue()},
        {Text("last"), Text("-0.25"), Text("1999-12-31"), Text("F"), Text(std::string(1500, 'm'))},
    };
    for (auto& row : rows) {
        if (!memo) row.pop_back();
        t->InsertRecord(row);
    }
}

// What pgdbf shows for field `f` of the current record.
std::string AsPgdbfShows(TDBFDBase& t, int f) {
    const char letter = t.GetFieldType(f);
    const bool null = t.GetFieldNull(f);
    switch (letter) {
    case 'L':
        return null ? "f" : t.GetFieldValue(f).AsBoolean() ? "t" : "f";
    case 'M': return null ? "" : Normal(t.GetFieldValue(f));
    case 'N':
    case 'F': return null ? "\\N" : Trim(t.GetFieldAsString(f));
    case 'T': {
        // The Julian day number and the time.
        if (null) return "\\N";
        const std::string text = Normal(t.GetFieldValue(f));
        const double date = std::floor(t.GetFieldValue(f).AsDate());
        return "J" + std::to_string(int64_t(DateTimeToJulianDate(date) + 0.5)) + text.substr(10);
    }
    case 'Y': return Comparable(Normal(t.GetFieldValue(f)));
    case 'C': return Normal(t.GetFieldValue(f));
    default: return null ? "\\N" : Normal(t.GetFieldValue(f));
    }
}

}  // namespace

TEST(DBFVariantOracles, PgdbfReadsOurThirtyTwoByteDescriptorTables) {
    if (!HaveCommand("pgdbf")) GTEST_SKIP() << "pgdbf is not installed";
    TTestTempDir dir;
    const struct { TDBFFormat format; const char* name; bool memo; uint8_t version; } cases[] = {
        {dfFoxPro2, "fox.dbf", true, 0x75},     {dfClipper, "clip.dbf", false, 0x0B},
        {dfHiPerSix, "hiper.dbf", false, 0x65}, {dfdBaseIV, "four.dbf", false, 0x03},
        {dfdBaseV, "five.dbf", false, 0x03},    {dfVisualFoxPro, "vfp.dbf", true, 0x30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBasic(c.format, dir.Path(), c.name, c.memo);
        EXPECT_EQ(uint8_t(ReadFile(dir.File(c.name))[0]), c.version);
        std::string out;
        const std::string memo = c.memo ? dir.File(std::string(c.name).substr(0, std::string(c.name).size() - 4) + ".fpt")
                                        : std::string();
        const auto rows = PgdbfRows(dir.File(c.name), memo, out, "cp1252");
        auto t = OpenVariant(c.format, dir.Path(), c.name);
        ASSERT_EQ(int(rows.size()), t->GetRecordCount()) << out;
        int rec = 0;
        for (t->First(); !t->Eof(); t->Next(), ++rec) {
            ASSERT_TRUE(t->ReadRecord());
            int column = 0;
            for (int f = 0; f < t->FieldCount(); ++f) {
                if (t->IsNullFlagsField(f)) continue;
                // pgdbf knows no null flags: a null Visual FoxPro field shows its bytes.
                if (c.format == dfVisualFoxPro && t->GetFieldNull(f) && t->GetFieldType(f) != 'M') {
                    ++column;
                    continue;
                }
                ASSERT_LT(size_t(column), rows[size_t(rec)].size()) << out;
                EXPECT_EQ(AsPgdbfShows(*t, f), rows[size_t(rec)][size_t(column)])
                    << "record " << rec << " field " << t->GetFieldName(f);
                ++column;
            }
        }
    }
}

TEST(DBFVariantOracles, PgdbfReadsOurVisualFoxProBinaryFields) {
    if (!HaveCommand("pgdbf")) GTEST_SKIP() << "pgdbf is not installed";
    TTestTempDir dir;
    auto t = CreateVariant(dfVisualFoxPro, dir.Path(), "bin.dbf",
                           VMembers({{"COUNT", "integer"}, {"PRICE", "currency"}, {"STAMP", "datetime"}}));
    t->Open(false, false);
    std::vector<std::vector<TVirtualValue>> rows = {
        {TVirtualValue::MakeInteger(-7), Text("12.3456"), Text("2021-03-05 10:11:12")},
        {TVirtualValue::MakeInteger(2000000000), TVirtualValue::MakeFloat(-0.5), Text("1900-03-01 00:00:01")},
    };
    for (auto& row : rows) t->InsertRecord(row);
    t->Close();
    std::string out;
    const auto theirs = PgdbfRows(dir.File("bin.dbf"), "", out);
    ASSERT_EQ(theirs.size(), 2u) << out;
    auto r = OpenVariant(dfVisualFoxPro, dir.Path(), "bin.dbf");
    int rec = 0;
    for (r->First(); !r->Eof(); r->Next(), ++rec) {
        ASSERT_TRUE(r->ReadRecord());
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(AsPgdbfShows(*r, f), Comparable(theirs[size_t(rec)][size_t(f)])) << "record " << rec << " field " << f;
    }
    EXPECT_EQ(theirs[0][2], "J2459279 10:11:12");
}

TEST(DBFVariantOracles, PythonDbfAndDbviewReadOurDBaseIVTables) {
    TTestTempDir dir;
    WriteBasic(dfdBaseIV, dir.Path(), "four.dbf", false);
    auto t = OpenVariant(dfdBaseIV, dir.Path(), "four.dbf");
    const TValueMap ours = ReadValues(*t);
    if (HavePythonDbf()) {
        const auto theirs = PythonValues({dir.File("four.dbf")});
        ExpectSameValues(ours, theirs[0]);
        EXPECT_EQ(theirs[0].at({0, 0}), "Café");
    }
    if (HaveCommand("dbview")) {
        std::string out;
        ASSERT_EQ(RunCommand("dbview -b -t -d '|' " + Quote(dir.File("four.dbf")) + " 2>&1", out), 0) << out;
        std::istringstream in(out);
        std::string line;
        std::vector<std::vector<std::string>> rows;
        while (std::getline(in, line))
            if (!line.empty()) rows.push_back(SplitByChar(line, '|'));
        ASSERT_EQ(rows.size(), 3u) << out;
        EXPECT_EQ(Trim(rows[0][1]), "1234.50");
        EXPECT_EQ(rows[0][2], "20210305");
        EXPECT_EQ(rows[0][3], "T");
        EXPECT_EQ(rows[2][0], "last");
        EXPECT_EQ(Trim(rows[2][1]), "-0.25");
    }
}
