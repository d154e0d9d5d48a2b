// The corpus tables of the variants open with their variant's class, code page, fields and
// values, or fail with a clear error where a companion file is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "DBFVariantSupport.h"
#include "UDBFBinary.h"
#include "UDBFCodebase.h"
#include "UStrUtils.h"

using namespace dbftest;

namespace {

std::string CorpusFolder() {
    return std::string(QUILLMOOR_CORPUS_DIR) + "/dbf";
}

std::unique_ptr<TDBFDBase> OpenCorpus(const std::string& name) {
    const TDBFFormat format = DetectTableFormat(Corpus(name));
    return OpenVariant(format, CorpusFolder(), name);
}

}  // namespace

TEST(DBFVariantCorpus, VariantsAndStructures) {
    const struct { const char* name; TDBFFormat format; int fields; int encoding; const char* firstField; } cases[] = {
        {"cp1251.dbf", dfVisualFoxPro, 2, 1251, "RN"},
        {"dbase_30.dbf", dfVisualFoxPro, 145, 1252, "ACCESSNO"},
        {"dbase_32.dbf", dfVisualFoxPro, 2, 1252, "NAME"},
        {"dbase_f5.dbf", dfFoxPro2, 59, 0, "NF"},
        {"dbfread-memotest.dbf", dfVisualFoxPro, 3, 0, "NAME"},
        {"dbase_8c.dbf", dfdBaseVII, -1, 437, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectTableFormat(Corpus(c.name)), c.format);
        auto t = TDBFDBase::GetFileClass(c.format)(CorpusFolder(), c.name);
        t->Prepare();
        EXPECT_EQ(t->DBFFormat(), c.format);
        if (c.encoding > 0) {
            EXPECT_EQ(t->FileEncoding(), c.encoding);
        }
        if (c.fields >= 0) {
            EXPECT_EQ(t->FieldCount(), c.fields);
        }
        if (c.firstField) {
            EXPECT_EQ(t->GetFieldName(0), c.firstField);
        }
    }
}

namespace {

// Values of each table as python3-dbf reads them, each in its code page.
std::vector<TValueMap> PythonValues(const std::vector<std::pair<std::string, std::string>>& tables) {
    std::vector<std::string> arguments;
    for (const auto& [file, cp] : tables) arguments.push_back(file + "|" + cp + "|-");
    return DumpWithPythonDbf(arguments);
}

// Numbers written differently ("1e+06", "1000000").
bool SameNumber(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    const TFormatSettings us = TFormatSettings::UsEnglish();
    return TryStrToFloat(a, x, us) && TryStrToFloat(b, y, us) && x == y;
}

// "yyyy-mm-dd hh:mm:ss.ffffff" rounded to whole seconds, as date-time fields are read.
std::string RoundedToSeconds(const std::string& v) {
    if (v.size() != 26 || v[19] != '.') return v;
    TDateTime date = 0;
    if (!TryEncodeDate(std::stoi(v.substr(0, 4)), std::stoi(v.substr(5, 2)), std::stoi(v.substr(8, 2)), date)) return v;
    const double seconds = std::stoi(v.substr(11, 2)) * 3600.0 + std::stoi(v.substr(14, 2)) * 60.0 +
                           std::stod(v.substr(17));
    return Normal(TFieldVariant::Date(date + std::round(seconds) / 86400.0));
}

}  // namespace

TEST(DBFVariantCorpus, ValuesReadAsPythonDbfReadsThem) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    // python3-dbf looks for the memo file in lower case.
    TTestTempDir dir;
    WriteFile(dir.File("memotest.dbf"), ReadFile(Corpus("dbfread-memotest.dbf")));
    WriteFile(dir.File("memotest.fpt"), ReadFile(Corpus("dbfread-memotest.FPT")));
    // The last two carry no language driver; their texts are in code page 850.
    const struct { std::string folder, name, codePage; TDBFCodePage page; } cases[] = {
        {CorpusFolder(), "cp1251.dbf", "-", dpDefault},
        {CorpusFolder(), "dbase_30.dbf", "-", dpDefault},
        {CorpusFolder(), "dbase_f5.dbf", "cp850", dpWesternEuropeanDOS},
        {dir.Path(), "memotest.dbf", "cp850", dpWesternEuropeanDOS},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& c : cases) files.emplace_back(c.folder + "/" + c.name, c.codePage);
    const auto theirs = PythonValues(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto t = TDBFDBase::GetFileClass(DetectTableFormat(cases[i].folder + "/" + cases[i].name))(cases[i].folder,
                                                                                               cases[i].name);
        t->SetCodePage(cases[i].page);
        t->SetAllFieldsAsNullable(true);  // blank numbers and dates read as null, as there
        t->Prepare();
        t->Open(true, false);
        const TValueMap ours = ReadValues(*t);
        ASSERT_FALSE(theirs[i].empty());
        EXPECT_EQ(ours.size(), theirs[i].size());
        int differences = 0;
        for (const auto& [key, value] : theirs[i]) {
            const auto it = ours.find(key);
            ASSERT_NE(it, ours.end()) << "record " << key.first << " field " << key.second;
            std::string mine = it->second;
            // python3-dbf gives date-times at midnight with their time.
            if (value.size() == 19 && mine.size() == 10 && value.substr(10) == " 00:00:00") mine += " 00:00:00";
            if (mine != value && !SameNumber(mine, value) && mine != RoundedToSeconds(value) && ++differences <= 10)
                ADD_FAILURE() << "record " << key.first << " field " << key.second << ": ours \"" << mine
                              << "\", theirs \"" << value << "\"";
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(DBFVariantCorpus, VarcharTableReadsByItsByteLayout) {
    // dbase_32: one V(250) field and one byte of null flags (bit 0: NAME's length bit).
    auto t = OpenCorpus("dbase_32.dbf");
    ASSERT_EQ(t->GetRecordCount(), 1);
    ASSERT_TRUE(t->IsNullFlagsField(1));
    const TValueMap v = ReadValues(*t);
    EXPECT_EQ(v.at({0, 0}), "Bad Meets Evil");
}

TEST(DBFVariantCorpus, DBaseVIITableWithoutItsMemoFileFailsClearly) {
    auto t = TDBFDBase::GetFileClass(dfdBaseVII)(CorpusFolder(), "dbase_8c.dbf");
    t->Prepare();
    EXPECT_EQ(t->FieldCount(), 6);
    EXPECT_EQ(t->GetFieldName(3), "Length CM");
    EXPECT_EQ(t->GetFieldType(0), '+');
    EXPECT_EQ(t->FileEncoding(), 437);
    try {
        t->Open(true, false);
        FAIL() << "opened";
    } catch (const EFileError& e) {
        EXPECT_NE(e.Message().find("dbase_8c.DBT"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("not found"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(t->Active());
}

TEST(DBFVariantCorpus, DBaseVIICountersMatchARealDBase7File) {
    // With an empty memo file beside it, the table reads; its counter field holds the
    // sortable form (80 00 00 01 for 1), as we write it.
    TTestTempDir dir;
    WriteFile(dir.File("fish.dbf"), ReadFile(Corpus("dbase_8c.dbf")));
    CreateVariant(dfdBaseVII, dir.Path(), "empty.dbf", VMembers({{"M", "memo"}}));
    std::filesystem::rename(dir.File("empty.dbt"), dir.File("fish.dbt"));
    auto t = OpenVariant(dfdBaseVII, dir.Path(), "fish.dbf");
    int rec = 0;
    for (t->First(); !t->Eof(); t->Next(), ++rec) {
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(t->GetFieldValue(0).AsInteger(), rec + 1);
    }
    EXPECT_EQ(rec, 10);
    t->SetRecno(0);
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_EQ(Normal(t->GetFieldValue(1)), "Clown Triggerfish");
    EXPECT_EQ(GetU32LE(t->GetField(0) + 42), 11u);
}
