/*
 * Tests loading, saving and running conversion sessions through the test session object factory. A
 * fixture gives each test its own user home with a work folder of sheet files and installs the
 * factory. It can also write golden session files with the @DIR@ placeholder replaced by that
 * folder. The tests load those files into the session's models, save them back and compare bytes,
 * and compare sessions to detect changes. Further tests cover running single items and file sets,
 * the rows selection and column checks, the log-file guard, the factory's lookups and error texts,
 * and the recent-files list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../platform/TestTempDir.h"
#include "SessionTestModels.h"
#include "UCodePage.h"
#include "USessionObjectFactory.h"

namespace {

// Reads a fixture byte for byte from the data folder under the test source folder set by a build
// macro.
std::string Fixture(const std::string& name) {
    return ReadFileBytes(std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/data/" + name);
}

// Replaces every occurrence. The search resumes just past the inserted text, so new text is not
// rescanned: "aa" with a replaced by ab gives "abab".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// A per-user folder of its own, the test factory installed, and a sheet and a folder of
// sheets to convert.
class Sessions : public ::testing::Test {
protected:
    // Every file holds the same sheet: a header and three data rows. book.xls serves single-file
    // sessions. Under in, the files a.xls, b.xls and sub/c.xls serve folder sets, along with
    // x.xlsx, which no test expects among the items found.
    void SetUp() override {
        factory = TConvertSessionObjectFactory::Create<TTestSessionObjectFactory>();
        SetConvertSessionObjectFactory(factory.get());
        const std::string sheet = "ID,Name,Paid On,Amount\r\n1,Ann,2024-01-02,10.5\r\n2,Bob,2024-02-03,7\r\n"
                                  "3,Cy,2024-03-04,1\r\n";
        WriteTestFile(Dir("book.xls"), sheet);
        WriteTestFile(Dir("in/a.xls"), sheet);
        WriteTestFile(Dir("in/b.xls"), sheet);
        WriteTestFile(Dir("in/sub/c.xls"), sheet);
        WriteTestFile(Dir("in/x.xlsx"), sheet);
    }
    void TearDown() override { SetConvertSessionObjectFactory(nullptr); }

    std::string Dir(const std::string& name) const { return home.Dir().File("work/" + name); }
    // The fixture with its folder placeholder filled in, written to the work folder.
    std::string Golden(const std::string& name) {
        // Dir("") ends with a slash. Dropping the last character makes the placeholder stand for
        // the folder path without a trailing slash.
        const std::string text = ReplaceAll(Fixture(name), "@DIR@", Dir("").substr(0, Dir("").size() - 1));
        WriteTestFile(Dir(name), text);
        return text;
    }
    std::unique_ptr<TConvertSession> Load(const std::string& file) {
        // LoadSession returns a base-class pointer. Ownership moves from the released pointer to
        // the new unique_ptr, and the static_cast relies on the factory building a
        // TConvertSession.
        auto session = factory->LoadSession(file);
        return std::unique_ptr<TConvertSession>(static_cast<TConvertSession*>(session.release()));
    }

    TTestUserHome home;
    std::unique_ptr<TTestSessionObjectFactory> factory;
};

TEST_F(Sessions, GoldenOneToOneFileLoadsIntoTheModels) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    EXPECT_EQ(session->Section(), "Load");
    EXPECT_EQ(session->Filter(), "1 To 1 Excel Load Session (*.xlf)|*.xlf");
    EXPECT_TRUE(session->TypeOptions().Is1To1());
    // The 1-to-1 session holds six models; index 1 is the source set and index 3 the item map.
    ASSERT_EQ(session->ModelCount(), 6);
    EXPECT_EQ(session->Model(1).ClassName(), "T1ItemSourceSetOptions");
    EXPECT_EQ(session->Model(3).ClassName(), "T1To1ItemMapOptions");
    auto& source = dynamic_cast<TTestExcelSourceOptions&>(session->SourceSetOptions().SourceOptions());
    EXPECT_EQ(source.SourceFile, Dir("book.xls"));
    EXPECT_EQ(source.Sheet, "Sheet1");
    // Selected indexes and names keep the file's order, not column order: Amount is column 3, ID
    // column 0 and Paid On column 2.
    EXPECT_EQ(source.SelectedIndexes.Items(), (std::vector<std::string>{"3", "0", "2"}));
    EXPECT_EQ(source.SelectedNames.Items(), (std::vector<std::string>{"Amount", "ID", "Paid On"}));
    EXPECT_TRUE(source.MapColumns);
    // The four names are the sheet's header columns ID, Name, Paid On and Amount, while only three
    // are selected.
    EXPECT_EQ(source.ColumnNames.Count(), 4);  // loading refreshed the source
    auto& dest = dynamic_cast<TTestTableDestOptions&>(session->DestSetOptions().DestOptions());
    EXPECT_EQ(dest.DestTable, "payments");
    EXPECT_EQ(dest.FieldNames.Items(), (std::vector<std::string>{"AMOUNT", "ID", "PAID_ON"}));
    EXPECT_EQ(dest.GetFieldFormat(2), "yyyy-mm-dd");
    EXPECT_EQ(dest.GetFieldNullIf(0), "N/A");
    EXPECT_EQ(session->RowsSelectOptions().LoadRowsType, "Part");
    EXPECT_EQ(session->RowsSelectOptions().LoadRows, 2);
    EXPECT_EQ(session->RowsSelectOptions().SkipRows, 1);
    EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 10);
    EXPECT_EQ(session->MiscOptions().LogFile, Dir("run.log"));
    EXPECT_EQ(session->GetItemCount(), 1);
    // The source and destination descriptions are joined by CRLF and prefixed with From : and To
    // :.
    EXPECT_EQ(session->GetDescription(),
              "From : File: " + Dir("book.xls") + ", Sheet: Sheet1\r\nTo : DB: memory, Table: payments");
}

TEST_F(Sessions, GoldenFilesSaveBackByteIdentical) {
    // Each golden file is saved over a copy of itself. The result must be identical bytes, and the
    // previous content must be kept in a .bak file.
    for (const char* name : {"payments_1to1.xlf", "folder_nto1.xln"}) {
        SCOPED_TRACE(name);
        const std::string expected = Golden(name);
        auto session = Load(Dir(name));
        const std::string copy = Dir(std::string("copy_") + name);
        WriteTestFile(copy, expected);
        session->SaveAs(copy);
        EXPECT_EQ(ReadFileBytes(copy), expected);
        EXPECT_EQ(ReadFileBytes(copy + ".bak"), expected);
        // Saving clears the modified flag.
        EXPECT_FALSE(session->IsModified());
        // Saved into a new file: the same section, keys in model order.
        const std::string fresh = Dir(std::string("new_") + name);
        session->SaveAs(fresh);
        const std::string text = ReadFileBytes(fresh);
        // A fresh file receives only the session's own section. That section runs from [Load] up
        // to the blank line before the next section, and the +2 keeps the final CRLF of its last
        // line.
        EXPECT_EQ(text, expected.substr(expected.find("[Load]"), expected.find("\r\n\r\n[") - expected.find("[Load]") + 2));
        // No backup is made when no earlier file existed.
        EXPECT_FALSE(FileExists(fresh + ".bak"));
    }
}

TEST_F(Sessions, PythonConfigParserReadsWhatIsSaved) {
    // Skipped where python3 is not at that path.
    if (!FileExists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    WriteTestFile(Dir("py.xlf"), ReadFileBytes(Dir("payments_1to1.xlf")));
    session->SaveAs(Dir("py.xlf"));
    const std::string script = Dir("read.py");
    // RawConfigParser does no interpolation, and optionxform set to str keeps key case. The saved
    // file must therefore read as plain INI with case-sensitive keys and UTF-8 text.
    WriteTestFile(script,
                  "import configparser, sys\n"
                  "c = configparser.RawConfigParser()\n"
                  "c.optionxform = str\n"
                  "c.read(sys.argv[1], encoding='utf-8')\n"
                  "s = c['Load']\n"
                  "print(s['ConvertType'], s['Columns'], s['SelectedColumnNames'], s['DestTable'], "
                  "c['TargetDB']['Database'], sep=';')\n");
    const std::string out = Dir("py.out");
    const std::string command = "/usr/bin/python3 '" + script + "' '" + Dir("py.xlf") + "' > '" + out + "'";
    // system returns 0 only when the shell, and so the script, succeeds; the output goes to a file
    // through redirection.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Columns are saved one-based and pipe-separated, so indexes 3, 0, 2 become 4|1|3. The foreign
    // TargetDB section is still readable after saving.
    EXPECT_EQ(ReadFileBytes(out), "ExcelToTable;4|1|3;Amount|ID|Paid On;payments;/srv/dbf\n");
}

TEST_F(Sessions, ChangesShowInSameAsAndIsModified) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    auto other = Load(Dir("payments_1to1.xlf"));
    // Two loads of the same file compare equal.
    EXPECT_TRUE(session->SameAs(*other));
    // Each case changes one model of a fresh load. The change must make SameAs false and
    // IsModified true.
    const struct { void (*change)(TConvertSession&); const char* shows; } cases[] = {
        {[](TConvertSession& s) { s.MiscOptions().ErrorsToAllow = 11; }, "misc"},
        {[](TConvertSession& s) { s.RowsSelectOptions().SkipRows = 0; }, "rows select"},
        {[](TConvertSession& s) { s.SourceSetOptions().SourceOptions().SelectedNames.Delete(0); }, "columns"},
        {[](TConvertSession& s) { s.DestSetOptions().DestOptions().ClearFields(); }, "destination fields"},
        {[](TConvertSession& s) { s.TypeOptions().SourceStoreType.push_back('x'); }, "type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        auto changed = Load(Dir("payments_1to1.xlf"));
        c.change(*changed);
        EXPECT_FALSE(changed->SameAs(*session));
        EXPECT_TRUE(changed->IsModified());
    }
    auto unsaved = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelToTable"));
    // A new session counts as modified before any save.
    EXPECT_TRUE(unsaved->IsModified());
    EXPECT_TRUE(unsaved->IsEmpty());  // no target yet
    // With nothing chosen, the source part shows File and Sheet with blank values and the
    // destination part is empty after To :.
    EXPECT_EQ(unsaved->GetDisplayName(), "From : File: , Sheet: \r\nTo : ");
    EXPECT_FALSE(session->IsEmpty());
    auto nToOne = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelSetToTable"));
    // Comparing the item-map models of a 1-to-1 and an N-to-1 session throws EInvalidCast rather
    // than returning false.
    EXPECT_THROW(session->Model(3).SameAs(nToOne->Model(3)), EInvalidCast);
}

TEST_F(Sessions, OlderKeysAreReadAsFallBacks) {
    Golden("older_keys.xlf");
    // The source file, selected column, schema, table, field and error limit checked below are all
    // read from this file's keys.
    auto session = Load(Dir("older_keys.xlf"));
    auto& source = dynamic_cast<TTestExcelSourceOptions&>(session->SourceSetOptions().SourceOptions());
    EXPECT_EQ(source.SourceFile, Dir("book.xls"));
    EXPECT_EQ(source.SelectedIndexes.Items(), (std::vector<std::string>{"1"}));
    auto& dest = dynamic_cast<TTestTableDestOptions&>(session->DestSetOptions().DestOptions());
    EXPECT_EQ(dest.DestSchema, "main");
    EXPECT_EQ(dest.DestTable, "legacy");
    EXPECT_EQ(dest.FieldNames.Items(), (std::vector<std::string>{"ID"}));
    EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 50);
}

TEST_F(Sessions, KindComesFromTheExtensionWhenTheFileLacksIt) {
    // A file without a convert type takes it from the extension, so .xlf gives ExcelToTable.
    WriteTestFile(Dir("bare.xlf"), "[Load]\r\nSourceFile=" + Dir("book.xls") + "\r\n");
    auto one = Load(Dir("bare.xlf"));
    EXPECT_EQ(one->TypeOptions().ConvertType, "ExcelToTable");
    // "[load]" only inside a value of a "[Convert]" file: the kind is the extension's.
    WriteTestFile(Dir("bare.xln"), "[Convert]\r\nNote=[load]\r\nDataFolder=" + Dir("in") + "\r\nFilter=*.xls\r\n");
    // After loading, the session's section is Load even though the file has only [Convert].
    auto set = Load(Dir("bare.xln"));
    EXPECT_TRUE(set->TypeOptions().IsNTo1());
    EXPECT_EQ(set->TypeOptions().ConvertType, "ExcelSetToTable");
    EXPECT_EQ(set->Section(), "Load");
    // Extensions are matched regardless of case.
    WriteTestFile(Dir("upper.XLN"), "[Load]\r\nDataFolder=" + Dir("in") + "\r\nFilter=*.xls\r\n");
    EXPECT_TRUE(Load(Dir("upper.XLN"))->TypeOptions().IsNTo1());
}

TEST_F(Sessions, ForeignSectionsAreKeptAndAnsiFilesBecomeUtf8) {
    const std::string text = Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    // An older file in the ANSI code page (1252 in tests) with a non-ASCII sheet name.
    const std::string ansi = ReplaceAll(text, "Sheet=Sheet1", "Sheet=Ums\xe4tze");
    WriteTestFile(Dir("ansi.xlf"), ansi);
    auto older = Load(Dir("ansi.xlf"));
    auto& source = dynamic_cast<TTestExcelSourceOptions&>(older->SourceSetOptions().SourceOptions());
    // The code-page text is converted to UTF-8 on load.
    EXPECT_EQ(source.Sheet, "Ums\xc3\xa4tze");
    source.Sheet = "\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82 \xc3\xa4";  // outside the code page
    // Saving over the ANSI file writes UTF-8, leaves every other line and the foreign [TargetDB]
    // section unchanged, and keeps the ANSI bytes in the .bak file.
    older->SaveAs(Dir("ansi.xlf"));
    const std::string saved = ReadFileBytes(Dir("ansi.xlf"));
    EXPECT_EQ(saved, ReplaceAll(text, "Sheet=Sheet1", "Sheet=\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82 \xc3\xa4"));
    EXPECT_NE(saved.find("[TargetDB]\r\nUsername=\r\nDatabase=/srv/dbf"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Dir("ansi.xlf.bak")), ansi);
    // Reloading the saved UTF-8 file gives back the same sheet name, so it is not converted a
    // second time as ANSI.
    EXPECT_EQ(Load(Dir("ansi.xlf"))->SourceSetOptions().SourceOptions().GetSourceDescription(),
              "File: " + Dir("book.xls") + ", Sheet: \xd0\x9b\xd0\xb8\xd1\x81\xd1\x82 \xc3\xa4");
}

TEST_F(Sessions, RecentListsHoldTheNewestFileFirst) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    // SaveAs under a new name puts that name at the head of the recent list, ahead of the file
    // loaded earlier.
    session->SaveAs(Dir("second.xlf"));
    EXPECT_EQ(session->RecentFiles().RegistryKey(), "Software\\Harrowell\\Quillmoor\\SessionList");
    EXPECT_EQ(session->RecentFiles().Files().Items(),
              (std::vector<std::string>{Dir("second.xlf"), Dir("payments_1to1.xlf")}));
}

TEST_F(Sessions, NToOneRunSelectsEachFileAndMarksFirstAndLast) {
    Golden("folder_nto1.xln");
    auto session = Load(Dir("folder_nto1.xln"));
    // The folder set yields three files, one of them in a subfolder. The first becomes the source
    // file before any item is configured.
    ASSERT_EQ(session->GetItemCount(), 3);
    auto& source = dynamic_cast<TTestExcelSourceOptions&>(session->SourceSetOptions().SourceOptions());
    EXPECT_EQ(source.SetType, "SetTypeNTo1");
    EXPECT_EQ(source.SourceFile, Dir("in/a.xls"));
    // A set describes its source as the folder itself.
    EXPECT_EQ(session->SourceSetOptions().GetSourceDescription(), Dir("in"));
    TDestOptions& dest = session->DestSetOptions().DestOptions();
    const char* files[] = {"in/a.xls", "in/b.xls", "in/sub/c.xls"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // ConfigOne points the source at item i and tells the destination whether i is the first
        // or last item of the run.
        session->ConfigOne(i);
        EXPECT_EQ(source.SourceFile, Dir(files[i]));
        EXPECT_EQ(session->GetSourceItemName(), ExtractFileBaseName(files[i]));
        EXPECT_TRUE(dest.NTo1Run);
        EXPECT_EQ(dest.FirstItem, i == 0);
        EXPECT_EQ(dest.LastItem, i == 2);
        EXPECT_TRUE(session->Item().MultiItem());
        session->Item().Prepare();
        // Every item uses the destination's single writer, so all files feed one target.
        EXPECT_EQ(session->Item().Writer(), dest.DataWriter());  // one writer for the run
    }
    EXPECT_EQ(session->GetTargetName(), "all_payments");
}

TEST_F(Sessions, ItemAppliesTheRowsSelection) {
    // Part with skip at or above the 3 data rows fails with both numbers in the message.
    // Lower-case part still applies: skipping 2 of 3 rows leaves 1. Skip 1 with load 0 reads none.
    // All ignores skip and load and reads all 3 rows.
    const struct { const char* type; int skip, load; int count; const char* error; } cases[] = {
        {"Part", 10, 5, 0, "Error: Skip rows (10) >= Total rows (3)"},
        {"Part", 3, 5, 0, "Error: Skip rows (3) >= Total rows (3)"},
        {"part", 2, 5, 1, nullptr},
        {"Part", 1, 0, 0, nullptr},
        {"All", 10, 5, 3, nullptr},
    };
    Golden("payments_1to1.xlf");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.skip));
        auto session = Load(Dir("payments_1to1.xlf"));
        session->RowsSelectOptions().LoadRowsType = c.type;
        session->RowsSelectOptions().SkipRows = c.skip;
        session->RowsSelectOptions().LoadRows = c.load;
        session->MiscOptions().LogFile.clear();
        session->ConfigOne(0);
        if (c.error) {
            try {
                session->Item().Prepare();
                FAIL() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.error);
            }
            continue;
        }
        session->Item().Prepare();
        // The reader's record count reflects the rows selection.
        EXPECT_EQ(session->Item().Reader()->GetRecordCount(), c.count);
        auto* writer = dynamic_cast<TTestMemoryWriter*>(session->Item().Writer());
        ASSERT_NE(writer, nullptr);
        // The writer's structure has the three selected columns in selection order, not the
        // sheet's four columns.
        EXPECT_EQ(writer->StructNames.Items(), (std::vector<std::string>{"Amount", "ID", "Paid On"}));
        // The writer is also given a data sample when the destination is a table.
        EXPECT_TRUE(writer->SawSample);  // DestType "Table"
    }
}

TEST_F(Sessions, ItemChecksColumnCountsAfterOpening) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    session->MiscOptions().LogFile.clear();
    auto& dest = session->DestSetOptions().DestOptions();
    dest.ClearFields();
    // Two destination fields against three selected source columns.
    dest.RestoreField({"ONLY", "", "", false});
    dest.RestoreField({"TWO", "", "", false});
    session->ConfigOne(0);
    session->Item().Prepare();
    session->Item().Reader()->Open();
    try {
        session->Item().DoAfterDataReaderOpen();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message gives the read and write column counts, the selected count and the sheet's
        // original four columns.
        EXPECT_EQ(e.Message(),
                  "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                  "SourceOptions.OriginColumnCount: 4. ");
    }
    // With four write fields, the three read columns fit. ConfigOne and Prepare are repeated so
    // the item works with the new fields.
    dest.RestoreField({"THREE", "", "", false});
    dest.RestoreField({"FOUR", "", "", false});
    session->ConfigOne(0);
    session->Item().Prepare();
    EXPECT_NO_THROW(session->Item().DoAfterDataReaderOpen());  // fewer reader columns is allowed
}

TEST_F(Sessions, LogFileMustNotBeTheSourceUnderAnySpelling) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    // A symbolic link to the source is a third way to name the same file.
    std::filesystem::create_symlink(Dir("book.xls"), Dir("link.xls"));
    // The plain path, a path through in/.., and the link must each be refused, so the check
    // compares the files the paths resolve to rather than the strings.
    for (const std::string& log : {Dir("book.xls"), Dir("in/../book.xls"), Dir("link.xls")}) {
        SCOPED_TRACE(log);
        session->MiscOptions().LogFile = log;
        try {
            session->ConfigOne(0);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Log File can not set to Source Data File.");
        }
    }
    session->MiscOptions().LogFile = Dir("run.log");
    // A log file distinct from the source is accepted.
    EXPECT_NO_THROW(session->ConfigOne(0));
}

TEST_F(Sessions, FactoryErrorTexts) {
    // Each call must throw exactly this text. The message names the factory method and either the
    // convert type's fields or the type and class keys that were looked up.
    const struct { std::function<void()> call; const char* message; } cases[] = {
        {[&] { factory->NewSourceSetOptions(*TConvertTypeOptions::CreateFromConvertType("ExcelToTableSet")); },
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory->NewDestSetOptions(*TConvertTypeOptions::CreateFromConvertType("ExcelToTableSet")); },
         "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory->NewItemMapOptions(*TConvertTypeOptions::CreateFromConvertType("ExcelToTableSet")); },
         "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory->NewFieldMapController(*TConvertTypeOptions::CreateFromConvertType("ExcelToTable")); },
         "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: ExcelToTable, "
         "SourceType: Excel, DestType: Table, SourceStoreType: "},
        {[&] { factory->GetSourceTypeClass("Excel", "Nope"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Excel/Nope"},
        {[&] { factory->GetSourceTypeClass("Json", "SourceOptions"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
         "Json/SourceOptions"},
        {[&] { factory->GetDestTypeClass("Table", "DestController"); },
         "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
         "Table/DestController"},
        {[&] { factory->GetDestTypeClass("Txt", "DestOptions"); },
         "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Txt/DestOptions"},
        {[&] { factory->NewSession(TConvertTypeOptions::CreateFromConvertType("")); },
         "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: /SourceOptions"},
        {[&] { factory->NewWizardDlg("Excel", "Preview"); }, "Error ItemType/DlgType: Excel/Preview"},
    };
    // An empty convert type fails at its first lookup, the source options class for an empty
    // source type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.call();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Every creator by mode refuses a source without "Set" into a set destination.
    const auto noMode = TConvertTypeOptions::CreateFromConvertType("ExcelToTableSet");
    const struct { const char* operation; std::function<void()> call; } byMode[] = {
        {"NewSourceAreaUIPackage", [&] { factory->NewSourceAreaUIPackage(*noMode); }},
        {"NewDestAreaUIPackage", [&] { factory->NewDestAreaUIPackage(*noMode); }},
        {"NewSourceSetController", [&] { factory->NewSourceSetController(*noMode); }},
        {"NewDestSetController", [&] { factory->NewDestSetController(*noMode); }},
        {"NewExecuteUIPackage", [&] { factory->NewExecuteUIPackage(*noMode); }},
        {"NewExcuteController", [&] { factory->NewExcuteController(*noMode); }},
        {"NewItemMapUIPackage", [&] { factory->NewItemMapUIPackage(*noMode); }},
    };
    // ExcelToTableSet has no Set in its source type, so every creator listed refuses it with the
    // convert type's text.
    for (const auto& c : byMode) {
        SCOPED_TRACE(c.operation);
        try {
            c.call();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("TConvertSessionObjectFactory.") + c.operation +
                                       " Error ConvertTypeOptions: " + noMode->GetText());
        }
    }
    // NewItemMapController returns null for this type instead of throwing.
    EXPECT_EQ(factory->NewItemMapController(*noMode), nullptr);
    // A source type containing Set is accepted by the same creator.
    EXPECT_NO_THROW(factory->NewExcuteController(*TConvertTypeOptions::CreateFromConvertType("ExcelSetToTable")));
    factory->RegisterSourceTypeClass("Txt", "SourceOptions", "TxtSourceOptions");
    // Once Txt is registered, a Csv lookup returns its class, and source types match regardless of
    // case.
    EXPECT_EQ(factory->GetSourceTypeClass("Csv", "SourceOptions"), "TxtSourceOptions");
    EXPECT_EQ(factory->GetSourceTypeClass("excel", "SourceOptions"), "ExcelSourceOptions");
    // A registered name whose class is missing from the RTTI registry fails only at creation,
    // reported by its unit-qualified name.
    factory->RegisterSourceTypeClass("Excel", "SourceOptions", "Unregistered");
    try {
        factory->NewSourceOptions("Excel");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find class type: UUnregistered.TUnregistered");
    }
    // Some type and dialog pairs yield null where an unknown pair throws.
    EXPECT_EQ(factory->NewWizardDlg("Table", "Summary"), nullptr);
}

TEST_F(Sessions, FactoryKnowsExtensionsWithoutRegardToCase) {
    // Only names ending in .xlf or .xln count, in any case; a bare xlf without a dot does not.
    EXPECT_TRUE(factory->IsSessionFile("/a/b.xlf"));
    EXPECT_TRUE(factory->IsSessionFile("/a/b.XLF"));
    EXPECT_TRUE(factory->IsSessionFile("b.Xln"));
    EXPECT_FALSE(factory->IsSessionFile("b.xls"));
    EXPECT_FALSE(factory->IsSessionFile("xlf"));
    EXPECT_EQ(factory->GetConvertTypeByExt(".XLF"), "ExcelToTable");
    EXPECT_EQ(factory->GetConvertTypeByExt(""), "");
    // An unknown convert type gives an empty setting rather than an error.
    EXPECT_EQ(factory->GetSessionFileSetting("ExcelSetToTable").SubKey, "NTo1SessionList");
    EXPECT_EQ(factory->GetSessionFileSetting("Other").Section, "");
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType("Excel"));
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("Table"));
    EXPECT_EQ(TConvertSessionObjectFactory::GetUnitClassName("FolderChoiceOptions"),
              "UFolderChoiceOptions.TFolderChoiceOptions");
}

namespace {

// A table destination that refreshes its fields from every later file of an N-to-1 run.
class TRefreshingTableDestOptions : public TTestTableDestOptions {
public:
    // Counters that show how often the writer was prepared and the fields were refreshed.
    int Prepared = 0, Refreshed = 0;
    bool NeedRefreshAfterNTo1First() override { return true; }
    void PrepareDataWriter() override {
        ++Prepared;
        TTestTableDestOptions::PrepareDataWriter();
    }
    // Takes a later file's columns as field names and prepares the writer again, so each refresh
    // also counts as a preparation.
    void RefreshAfterNTo1First(const TStringList& columnNames) override {
        ++Refreshed;
        FieldNames = columnNames;
        PrepareDataWriter();
    }
};

}  // namespace

TEST_F(Sessions, LaterFilesOfAnNToOneRunCanRefreshTheDestination) {
    // Registering the subclass under its unit-qualified name and pointing the Table DestOptions
    // key at it makes the loaded session create it.
    TRttiUtil::RegisterClass("URefreshingTableDestOptions.TRefreshingTableDestOptions",
                             [] { return std::unique_ptr<TObject>(new TRefreshingTableDestOptions()); });
    factory->RegisterDestTypeClass("Table", "DestOptions", "RefreshingTableDestOptions");
    Golden("folder_nto1.xln");
    auto session = Load(Dir("folder_nto1.xln"));
    auto& dest = dynamic_cast<TRefreshingTableDestOptions&>(session->DestSetOptions().DestOptions());
    auto& source = session->SourceSetOptions().SourceOptions();
    for (int i = 0; i < session->GetItemCount(); ++i) {
        session->ConfigOne(i);
        // The selection is narrowed to ID before each item. For later files the run widens it back
        // to all four columns, as the count below shows.
        source.SelectColumn(0, "ID");  // a later file's selection is widened to all columns
        session->Item().Prepare();
        EXPECT_TRUE(session->IsItemEnabled());
        session->AfterConvertOne(i);
    }
    // Three files: the first prepares the writer once and each of the two later files refreshes,
    // which prepares again, so 1 + 2 = 3.
    EXPECT_EQ(dest.Prepared, 3);  // the first file's preparation and two refreshes
    EXPECT_EQ(dest.Refreshed, 2);
    EXPECT_EQ(source.SelectedIndexes.Count(), 4);
    // The Struct Only load type disables the item.
    dest.LoadType = "Struct Only";
    EXPECT_FALSE(session->IsItemEnabled());
}

TEST_F(Sessions, SetsOfOtherKindsReadItemKeysOnlyWhenMapped) {
    // An N-to-N set reads the Columns key only when MapColumns=1 is present; an N-to-1 set always
    // reads it.
    const struct { const char* setType; const char* text; bool read; } cases[] = {
        {"SetTypeNToN", "[Load]\r\nDataFolder=@\r\nFilter=*.xls\r\nColumns=2\r\n", false},
        {"SetTypeNToN", "[Load]\r\nDataFolder=@\r\nFilter=*.xls\r\nColumns=2\r\nMapColumns=1\r\n", true},
        {"SetTypeNTo1", "[Load]\r\nDataFolder=@\r\nFilter=*.xls\r\nColumns=2\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteTestFile(Dir("set.xln"), ReplaceAll(c.text, "@", Dir("in")));
        TNItemSourceSetOptions set("Excel", c.setType, factory->NewSourceOptions("Excel"),
                                   factory->NewSourceSetChoiceOptions("Excel"));
        EXPECT_EQ(set.SourceOptions().SetType, c.setType);
        set.LoadFromFile(Dir("set.xln"), "Load");
        EXPECT_EQ(set.SourceOptions().SelectedIndexes.Count(), c.read ? 1 : 0);
        // Filter *.xls finds a.xls and b.xls but not sub/c.xls or x.xlsx, and the first item
        // becomes the source file.
        EXPECT_EQ(set.GetItemCount(), 2);
        EXPECT_EQ(set.GetItemNames().Items(), (std::vector<std::string>{"a.xls", "b.xls"}));
        EXPECT_EQ(dynamic_cast<TTestExcelSourceOptions&>(set.SourceOptions()).SourceFile, Dir("in/a.xls"));
    }
    // A folder without matching files loads; the set has no items.
    WriteTestFile(Dir("empty.xln"), "[Load]\r\nDataFolder=" + Dir("in") + "\r\nFilter=*.csv\r\n");
    TNItemSourceSetOptions set("Excel", "SetTypeNTo1", factory->NewSourceOptions("Excel"),
                               factory->NewSourceSetChoiceOptions("Excel"));
    // A folder with no matching files loads without error and has no items.
    EXPECT_NO_THROW(set.LoadFromFile(Dir("empty.xln"), "Load"));
    EXPECT_EQ(set.GetItemCount(), 0);
}

TEST_F(Sessions, AnUnwritableRecentListDoesNotStopSaving) {
    Golden("payments_1to1.xlf");
    auto session = Load(Dir("payments_1to1.xlf"));
    // XDG_CONFIG_HOME points below a regular file, so no configuration folder can be created
    // there.
    TScopedEnv config("XDG_CONFIG_HOME", Dir("book.xls/config"));  // below a file: cannot exist
    // The list lives in memory for the run.
    session->RecentFiles().Add(Dir("other.xlf"));
    EXPECT_EQ(session->RecentFiles().Files().Items(), std::vector<std::string>{Dir("other.xlf")});
    // Saving succeeds, and the file loads back, even though the recent list cannot be stored.
    EXPECT_NO_THROW(session->SaveAs(Dir("saved.xlf")));
    EXPECT_TRUE(FileExists(Dir("saved.xlf")));
    EXPECT_NO_THROW(Load(Dir("saved.xlf")));
}
