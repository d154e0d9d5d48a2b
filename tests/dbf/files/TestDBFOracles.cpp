// Independent readers check what we read and what we write: python3-dbf for values,
// pgdbf for the table python3-dbf refuses, dbview for dBase III structure and records.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "DBFTestSupport.h"
#include "UDBFDBase.h"
#include "UStrUtils.h"

using namespace dbftest;

namespace {

using TValues = std::map<std::pair<int, int>, std::string>;

struct TPythonTable {
    std::string path;
    std::string codePage = "-";
    bool recode = false;
};

// Values of each table as python3-dbf reads them (one run of the reader for all).
std::vector<TValues> PythonValues(const std::vector<TPythonTable>& tables) {
    std::vector<std::string> arguments;
    for (const auto& t : tables) arguments.push_back(t.path + "|" + t.codePage + "|" + (t.recode ? "recode" : "-"));
    return DumpWithPythonDbf(arguments);
}

// Values as we read them, in the same form.
TValues OurValues(const std::string& folder, const std::string& name) {
    TDBFDBase t(folder, name);
    t.SetAllFieldsAsNullable(true);
    t.Prepare();
    t.Open(true, false);
    TValues values;
    int rec = 0;
    for (t.First(); !t.Eof(); t.Next(), ++rec) {
        EXPECT_TRUE(t.ReadRecord());
        for (int f = 0; f < t.FieldCount(); ++f) {
            std::string v = Normal(t.GetFieldValue(f));
            // An empty memo reads as an empty text there.
            if (t.GetFieldTypeIsMemo(t.GetFieldType(f)) && v == "\\N") v.clear();
            values[{rec, f}] = v;
        }
    }
    return values;
}

void ExpectSame(const TValues& ours, const TValues& theirs) {
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& [key, value] : theirs) {
        const auto it = ours.find(key);
        ASSERT_NE(it, ours.end()) << "record " << key.first << " field " << key.second;
        EXPECT_EQ(it->second, value) << "record " << key.first << " field " << key.second;
    }
}

TTableMembers Columns(std::initializer_list<std::tuple<const char*, const char*>> cols) {
    TTableMembers m;
    for (const auto& [name, type] : cols) {
        TColumnInfo c;
        c.Name = name;
        c.TypeName = type;
        m.Columns.push_back(c);
    }
    return m;
}

// A dBase III table of every type this class writes, in `page`, with awkward values.
void WriteSample(const std::string& folder, const std::string& name, TDBFCodePage page, const std::string& text) {
    TDBFDBase t(folder, name);
    t.SetCodePage(page);
    t.CreateTable(folder, name,
                  Columns({{"NAME", "char(20)"}, {"AMOUNT", "numeric(12,2)"}, {"COUNT", "numeric(10)"},
                           {"BORN", "date"}, {"OK", "logical"}, {"NOTES", "memo"}}));
    t.Prepare();
    t.Open(false, false);
    const std::string longMemo = text + "\r\n" + std::string(700, 'x') + "\r\nend";
    std::vector<std::vector<TVirtualValue>> rows = {
        {TVirtualValue::MakeText(text), TVirtualValue::MakeFloat(1234.5), TVirtualValue::MakeInteger(42),
         TVirtualValue::MakeText("2021-03-05"), TVirtualValue::MakeBoolean(true), TVirtualValue::MakeText(text)},
        {TVirtualValue::MakeText("plain"), TVirtualValue::MakeFloat(-0.25), TVirtualValue::MakeInteger(-7),
         TVirtualValue::MakeText("1999-12-31"), TVirtualValue::MakeBoolean(false), TVirtualValue::MakeText(longMemo)},
        {TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue(), TVirtualValue()},
        {TVirtualValue::MakeText("last"), TVirtualValue::MakeText("99999999.99"), TVirtualValue::MakeText("9999999999"),
         TVirtualValue::MakeText("2000-02-29"), TVirtualValue::MakeText("F"), TVirtualValue::MakeText("x")},
    };
    for (auto& row : rows) t.InsertRecord(row);
    t.Close();
}

}  // namespace

TEST(DBFOracles, CorpusTablesReadAsPythonDbfReadsThem) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    const std::string folder = std::string(QUILLMOOR_CORPUS_DIR) + "/dbf";
    const char* names[] = {"dbase_83.dbf", "dbfread-people.dbf", "polygon.dbf", "dbase_03_cyrillic.dbf"};
    // The last one's language driver 0xF0 is unknown here, so its texts read in the ANSI
    // code page.
    const auto theirs = PythonValues({{folder + "/" + names[0], "cp1252"},
                                      {folder + "/" + names[1], "cp1252"},
                                      {folder + "/" + names[2], "cp1252"},
                                      {folder + "/" + names[3], "-", true}});
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        ExpectSame(OurValues(folder, names[i]), theirs[i]);
    }
}

TEST(DBFOracles, RepeatedFieldNameTableReadsAsPgdbfReadsIt) {
    std::string out;
    if (RunCommand("command -v pgdbf >/dev/null 2>&1", out) != 0) GTEST_SKIP() << "pgdbf is not installed";
    const std::string path = Corpus("dbase_03.dbf");
    ASSERT_EQ(RunCommand("pgdbf -C -D " + Quote(path) + " 2>&1", out), 0) << out;
    std::vector<std::vector<std::string>> rows;
    bool inCopy = false;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("\\COPY", 0) == 0) inCopy = true;
        else if (line == "\\.") inCopy = false;
        else if (inCopy) rows.push_back(SplitByChar(line, '\t'));
    }
    TDBFDBase t(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf", "dbase_03.dbf");
    t.SetAllFieldsAsNullable(true);
    t.Prepare();
    t.Open(true, false);
    ASSERT_EQ(int(rows.size()), t.GetRecordCount());
    int rec = 0;
    for (t.First(); !t.Eof(); t.Next(), ++rec) {
        ASSERT_TRUE(t.ReadRecord());
        ASSERT_EQ(int(rows[size_t(rec)].size()), t.FieldCount());
        for (int f = 0; f < t.FieldCount(); ++f) {
            const char letter = t.GetFieldType(f);
            std::string ours;
            if (t.GetFieldNull(f) && letter != 'C')
                ours = "\\N";
            else if (letter == 'N' || letter == 'F')
                ours = Trim(t.GetFieldAsString(f));  // pgdbf shows the stored digits
            else
                ours = Normal(t.GetFieldValue(f));
            EXPECT_EQ(ours, rows[size_t(rec)][size_t(f)]) << "record " << rec << " field " << t.GetFieldName(f);
        }
    }
}

TEST(DBFOracles, PythonDbfReadsTheTablesWeWrite) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    const struct { TDBFCodePage page; const char* text; } cases[] = {
        {dpWindowsANSILatin1, "Café crème €"},
        {dpCyrillicANSI, "Съешь ещё"},
        {dpRussianDOS, "Привет, мир"},
        {dpCyrillicDOS, "Ёлка"},
    };
    TTestTempDir dir;
    std::vector<TPythonTable> tables;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "w" + std::to_string(i) + ".dbf";
        WriteSample(dir.Path(), name, cases[i].page, cases[i].text);
        tables.push_back({dir.File(name)});
    }
    const auto all = PythonValues(tables);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "w" + std::to_string(n) + ".dbf";
        const TValues& theirs = all[size_t(n++)];
        ExpectSame(OurValues(dir.Path(), name), theirs);
        EXPECT_EQ(theirs.at({0, 0}), c.text);
        EXPECT_EQ(theirs.at({0, 1}), "1234.5");
        EXPECT_EQ(theirs.at({0, 2}), "42");
        EXPECT_EQ(theirs.at({0, 3}), "2021-03-05");
        EXPECT_EQ(theirs.at({0, 5}), c.text);
        EXPECT_EQ(theirs.at({1, 5}), Escape(std::string(c.text) + "\r\n" + std::string(700, 'x') + "\r\nend"));
        EXPECT_EQ(theirs.at({2, 1}), "\\N");
        EXPECT_EQ(theirs.at({3, 2}), "9999999999");
    }
}

TEST(DBFOracles, DbviewReadsTheTablesWeWrite) {
    std::string out;
    if (RunCommand("command -v dbview >/dev/null 2>&1", out) != 0) GTEST_SKIP() << "dbview is not installed";
    TTestTempDir dir;
    WriteSample(dir.Path(), "view.dbf", dpWindowsANSILatin1, "plain text");
    ASSERT_EQ(RunCommand("dbview -b -t -d '|' " + Quote(dir.File("view.dbf")) + " 2>&1", out), 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << out;
    const auto first = SplitByChar(lines[0], '|');
    ASSERT_GE(first.size(), 6u) << lines[0];
    EXPECT_EQ(first[0], "plain text");
    EXPECT_EQ(Trim(first[1]), "1234.50");
    EXPECT_EQ(Trim(first[2]), "42");
    EXPECT_EQ(first[3], "20210305");
    EXPECT_EQ(first[4], "T");
    EXPECT_EQ(Trim(first[5]), "1");  // dbview shows the memo block number
    ASSERT_EQ(RunCommand("dbview -i " + Quote(dir.File("view.dbf")) + " 2>&1", out), 0) << out;
    EXPECT_NE(out.find("Number of recs: 4"), std::string::npos) << out;
    EXPECT_NE(out.find("Header length : 225"), std::string::npos) << out;
    EXPECT_NE(out.find("Record length : 62"), std::string::npos) << out;
}
