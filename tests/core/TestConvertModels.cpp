/*
 * Checks the option types that a session is built from, one concern per test. These are convert
 * types and session sections read from files, escaping of column names, a source's column
 * selection and the reader it picks, destination field formats, row-count options, and folder
 * choice with its scanner. Most tests write a small session or sheet into a temporary folder, load
 * or prepare the options on it, and compare what is read, saved or returned. The source tests use
 * a test Excel source fed with CSV text, and the folder tests share one tree of files built by
 * their fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/TestTempDir.h"
#include "SessionTestModels.h"
#include "UConvertOptions.h"
#include "UFolderChoiceOptions.h"

TEST(ConvertTypeOptions, KindsAndModes) {
    // The checks show a convert type splitting into a source and a destination kind:
    // "ExcelSetToTable" gives ExcelSet and Table, and a Set source makes it N-to-1.
    auto set = TConvertTypeOptions::CreateFromConvertType("ExcelSetToTable");
    EXPECT_EQ(set->SourceType, "ExcelSet");
    EXPECT_EQ(set->DestType, "Table");
    EXPECT_TRUE(set->IsNTo1());
    auto one = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
    EXPECT_TRUE(one->Is1To1());
    // An unknown name leaves both kinds empty. After ConvertType is set, Clone derives the kinds
    // again from the new name, giving Excel and Table.
    auto none = TConvertTypeOptions::CreateFromConvertType("Nothing");
    EXPECT_EQ(none->SourceType, "");
    EXPECT_EQ(none->DestType, "");
    none->ConvertType = "ExcelToTable";
    auto clone = none->Clone();
    EXPECT_EQ(clone->SourceType, "Excel");
    EXPECT_EQ(clone->DestType, "Table");
    EXPECT_EQ(one->GetText(), "ConvertType: ExcelToTable, SourceType: Excel, DestType: Table, SourceStoreType: ");
    // IsSetType needs "Set" in exactly that letter case. GetSetBaseType strips it and returns ""
    // for a type that is not a set.
    EXPECT_TRUE(IsSetType("TableSet"));
    EXPECT_FALSE(IsSetType("Tableset"));
    EXPECT_EQ(GetSetBaseType("ExcelSet"), "Excel");
    EXPECT_EQ(GetSetBaseType("Excel"), "");
    EXPECT_EQ(GetSetItemNoun("ExcelSet"), "files");
    EXPECT_EQ(GetSetItemNoun("TableSet"), "tables");
    EXPECT_EQ(GetSetItemNoun("MongoCollectionSet"), "collections");
}

TEST(ConvertTypeOptions, SessionSectionAndTypesFromTheFile) {
    TTestTempDir dir;
    const struct { const char* text; const char* section; bool hasTypes; const char* shows; } cases[] = {
        {"[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n", "Load", true, "a 1-to-1 file"},
        {"[Convert]\r\nNote=see [load]\r\nSourceType=Excel\r\nDestType=Table\r\n", "Load", false,
         "a bracketed word in a value counts"},
        {"[UNLOAD]\r\nDestType=Txt\r\n", "Unload", false, "any letter case; no source type"},
        {"[Other]\r\nA=1\r\n", "", false, "no section word"},
    };
    // Only the first file, which has a ConvertType key, yields type options; for the others
    // CreateFromSessionFile returns null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string file = dir.File("s.xlf");
        WriteTestFile(file, c.text);
        EXPECT_EQ(TDataConvertModel::GetSessionSection(file), c.section);
        auto options = TConvertTypeOptions::CreateFromSessionFile(file);
        EXPECT_EQ(options != nullptr, c.hasTypes);
    }
    // A missing file throws EFileError rather than yielding an empty section.
    EXPECT_THROW(TDataConvertModel::GetSessionSection(dir.File("missing.xlf")), EFileError);
}

TEST(ConvertTypeOptions, OlderUnloadFileTypes) {
    TTestTempDir dir;
    const std::string file = dir.File("u.xlf");
    // An older Unload file with DestType SelectFile takes its kind from FileType, where csv
    // becomes Txt; any other DestType is returned as it stands.
    WriteTestFile(file, "[Unload]\r\nDestType=SelectFile\r\nFileType=csv\r\n");
    EXPECT_EQ(TConvertTypeOptions::ReadUnloadFileType(file), "Txt");
    WriteTestFile(file, "[Unload]\r\nDestType=Json\r\nFileType=csv\r\n");
    EXPECT_EQ(TConvertTypeOptions::ReadUnloadFileType(file), "Json");
}

TEST(SessionNames, EscapedOnlyWhenTheyHoldSeparators) {
    const struct { const char* name; const char* stored; } cases[] = {
        {"Amount", "Amount"},
        {"100% done", "100% done"},                 // no separator: as before
        {"Paid\r\nOn", "Paid%0D%0AOn"},             // a two-line header cell
        {"a|b*c", "a%7Cb%2Ac"},
        {"50%|x", "50%25%7Cx"},
    };
    // A name is escaped only when it holds a separator. CR, LF, "|" and "*" then become %0D, %0A,
    // %7C and %2A, and "%" becomes %25, as in "50%|x". A name without separators, "%" included, is
    // stored unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeSessionName(c.name), c.stored);
        EXPECT_EQ(UnescapeSessionName(c.stored), c.name);
    }
    EXPECT_EQ(UnescapeSessionName("rate %25"), "rate %25");  // an older name is read as it is
}

namespace {

// A source whose columns the test sets; the base's column check is kept.
class TPlainSourceOptions : public TTestExcelSourceOptions {
public:
    // Goes straight to the TSourceOptions check rather than the one TTestExcelSourceOptions would
    // run, so the test below can compare the two.
    void CheckSelectedColumns() override { TSourceOptions::CheckSelectedColumns(); }
};

}  // namespace

TEST(SourceOptions, ColumnsKeyIsOneBasedAndKeepsOrder) {
    TTestTempDir dir;
    const std::string file = dir.File("c.xlf");
    // Columns are stored one-based and joined by "|": "3|1" loads as the zero-based indexes "2"
    // and "0" in that order. Saving writes them back as 3|1 with an empty SelectedColumnNames.
    WriteTestFile(file, "[Load]\r\nColumns=3|1\r\n");
    TTestExcelSourceOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.SelectedIndexes.Items(), (std::vector<std::string>{"2", "0"}));
    EXPECT_TRUE(options.SelectedNames.IsEmpty());
    options.SaveToFile(file, "Load");
    EXPECT_NE(ReadTextFile(file).find("Columns=3|1\r\nSelectedColumnNames=\r\n"), std::string::npos);
    TTestExcelSourceOptions again;
    again.LoadFromFile(file, "Load");
    EXPECT_TRUE(again.SelectedNames.IsEmpty());
    // A non-number among the columns makes loading throw EConvertError.
    WriteTestFile(file, "[Load]\r\nColumns=3|x\r\n");
    EXPECT_THROW(options.LoadFromFile(file, "Load"), EConvertError);
}

TEST(SourceOptions, AllSelectedOnlyForTheSourceColumnsInOrder) {
    const struct {
        bool header;
        std::vector<std::string> columns, indexes, names;
        bool all;
        const char* shows;
    } cases[] = {
        {true, {"A", "B", "C"}, {"0", "1", "2"}, {"A", "B", "C"}, true, "all three in order"},
        {true, {"A", "B", "C"}, {"2", "1", "0"}, {"C", "B", "A"}, false, "all three reordered"},
        {true, {"A", "B", ""}, {"0", "1"}, {"A", "B"}, false, "a trailing empty header cell"},
        {true, {"A", "B"}, {"0", "1"}, {}, true, "no names: indexes 0..n-1"},
        {false, {"F1", "F2", "F3"}, {"0", "1", "2"}, {"F1", "F2", "F3"}, true, "header-less in order"},
        {false, {"F1", "F2", "F3"}, {"2", "0", "1"}, {"F3", "F1", "F2"}, false, "header-less reordered"},
        {false, {"F1", "F2"}, {"0", "0"}, {}, false, "same count, not the columns"},
    };
    // By the cases, a selection is complete only when its indexes run 0..n-1 in source order over
    // every column and the names, if any, match. Reordered indexes or indexes that only match the
    // count are not complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        TTestExcelSourceOptions options;
        options.Header = c.header;
        for (const auto& n : c.columns) options.ColumnNames.Add(n);
        for (const auto& i : c.indexes) options.SelectedIndexes.Add(i);
        for (const auto& n : c.names) options.SelectedNames.Add(n);
        EXPECT_EQ(options.IsAllSelected(), c.all);
    }
}

class SourceOptionsOnASheet : public ::testing::Test {
protected:
    void SetUp() override {
        // The sheet is CSV text with a header row and two data rows, set as the source before each
        // test.
        WriteTestFile(sheet, "ID,Name,Paid On,Amount\r\n1,Ann,2024-01-02,10.5\r\n2,Bob,2024-02-03,7\r\n");
        options.SetSourceFile(sheet);
    }
    // Opens the reader and returns the values of the row it is on after Open, which the tests
    // treat as the first data row.
    std::vector<std::string> FirstRow(TDataReader* reader) {
        std::vector<std::string> row;
        reader->Open();
        for (int k = 0; k < reader->GetFieldCount(); ++k) row.push_back(reader->GetValue(k));
        return row;
    }
    TTestTempDir dir;
    // Declared after dir, so dir already exists when its File builds this path.
    std::string sheet = dir.File("book.xls");
    TTestExcelSourceOptions options;
};

TEST_F(SourceOptionsOnASheet, RefreshReadsNamesAndSample) {
    // Refresh takes the header as column names and keeps the data rows as samples, two here.
    options.Refresh();
    EXPECT_EQ(options.ColumnNames.Items(), (std::vector<std::string>{"ID", "Name", "Paid On", "Amount"}));
    ASSERT_EQ(options.SampleRows.size(), 2u);
    EXPECT_EQ(options.SampleRows[1][1], "Bob");
}

TEST_F(SourceOptionsOnASheet, FullSelectionUsesTheRawReader) {
    // With nothing selected, PrepareConvert selects every column in order, so the raw reader
    // serves the data and no column reader is needed.
    options.PrepareConvert();
    EXPECT_EQ(options.SelectedNames.Items(), options.ColumnNames.Items());
    EXPECT_EQ(options.DataReader(), options.RawReader());
    EXPECT_EQ(options.TableStruct().FieldNames.Items(), options.ColumnNames.Items());
}

TEST_F(SourceOptionsOnASheet, ReorderedSelectionUsesAColumnReader) {
    // Amount then ID is out of source order, so DataReader becomes a column reader that yields
    // 10.5 and then 1 from the first row.
    options.SelectColumn(3, "Amount");
    options.SelectColumn(0, "ID");
    options.PrepareConvert();
    TDataReader* reader = options.DataReader();
    EXPECT_NE(reader, options.RawReader());
    EXPECT_EQ(FirstRow(reader), (std::vector<std::string>{"10.5", "1"}));
}

TEST_F(SourceOptionsOnASheet, SelectionFollowsNamesWhenColumnsMove) {
    options.SelectColumn(1, "Amount");  // stored when Amount was column 1
    options.PrepareConvert();
    EXPECT_EQ(FirstRow(options.DataReader()), (std::vector<std::string>{"10.5"}));
    // Index 1 was stored for Amount, which the sheet has at index 3. The selection follows the
    // name, and the index is rewritten to "3".
    EXPECT_EQ(options.SelectedIndexes[0], "3");
}

TEST_F(SourceOptionsOnASheet, AMissingSelectedNameFailsWithItsName) {
    options.SelectColumn(0, "ID");
    options.SelectColumn(1, "Customer");
    // PrepareConvert does not fail on the missing name. The error comes when DataReader is asked
    // for, and its message carries the name.
    options.PrepareConvert();
    try {
        options.DataReader();
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("The selected column \"Customer\" is not among the columns"), std::string::npos)
            << e.Message();
    }
}

TEST_F(SourceOptionsOnASheet, BaseCheckClearsASelectionBeyondTheColumns) {
    TPlainSourceOptions plain;
    plain.SetSourceFile(sheet);
    // Index 4 lies past the sheet's four columns (0..3). The base check drops the selection,
    // leaving all four columns and the raw reader.
    plain.SelectColumn(4, "Fifth");
    plain.PrepareConvert();
    EXPECT_EQ(plain.SelectedIndexes.Items(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(plain.DataReader(), plain.RawReader());
    // The file sources keep such a selection.
    options.SelectColumn(4, "Fifth");
    options.PrepareConvert();
    EXPECT_EQ(options.SelectedIndexes.Items(), (std::vector<std::string>{"4"}));
}

TEST_F(SourceOptionsOnASheet, MultiLineHeaderNamesSurviveTheSessionFile) {
    const std::string file = dir.File("names.xlf");
    // One name holds CR LF and "|", the other "*", so each is escaped before the names are joined
    // by "|" in SelectedColumnNames.
    options.SelectColumn(2, "Paid\r\nOn|date");
    options.SelectColumn(0, "a*b");
    options.MapColumns = true;
    options.SaveToFile(file, "Load");
    EXPECT_NE(ReadTextFile(file).find("SelectedColumnNames=Paid%0D%0AOn%7Cdate|a%2Ab\r\n"), std::string::npos);
    TTestExcelSourceOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.SelectedNames.Items(), options.SelectedNames.Items());
    // SameAs compares MapColumns as well, as the change right after shows.
    EXPECT_TRUE(loaded.SameAs(options));
    loaded.MapColumns = false;
    EXPECT_FALSE(loaded.SameAs(options));
}

TEST(DestOptions, FormatsKeptByRestoreAndByAddOnlyForDateFields) {
    TTestTableDestOptions dest;
    // AddField keeps a format only for a field the date matcher recognises, and the base matcher
    // recognises none, so PAID loses its format. RestoreField keeps the format, null value and
    // flag as given.
    dest.AddField({"PAID", "yyyy-mm-dd", "", false});
    dest.RestoreField({"DUE", "dd.mm.yyyy", "N/A", true});
    EXPECT_EQ(dest.GetFieldCount(), 2);
    EXPECT_EQ(dest.GetFieldFormat(0), "");  // the base matcher calls nothing a date field
    EXPECT_EQ(dest.GetFieldFormat(1), "dd.mm.yyyy");
    EXPECT_EQ(dest.GetFieldNullIf(1), "N/A");
    EXPECT_TRUE(dest.IsFieldFlagged(1));
    EXPECT_FALSE(dest.IsFieldFlagged(0));
    TTestTableDestOptions other;
    other.RestoreField({"PAID", "", "", false});
    other.RestoreField({"DUE", "dd.mm.yyyy", "N/A", false});
    EXPECT_TRUE(dest.TDestOptions::SameAs(other));  // flags are not compared
    // The base matcher matches no name and offers no masks.
    EXPECT_EQ(dest.DateFormatMatcher()->Match("PAID", 0, {}), "");
    EXPECT_TRUE(dest.DateFormatMatcher()->GetMaskChoices().empty());
}

TEST(MiscOptions, DefaultsAndComparison) {
    TTestTempDir dir;
    const std::string file = dir.File("m.xlf");
    // ErrorsToAllow is absent from the file and reads as 50. The row keys give a Part selection of
    // 5 rows, with SkipRows at 0.
    WriteTestFile(file, "[Load]\r\nLogFile=run.log\r\nLoadRowsType=Part\r\nLoadRows=5\r\n");
    TConvertMiscOptions misc;
    misc.LoadFromFile(file, "Load");
    EXPECT_EQ(misc.ErrorsToAllow, 50);
    EXPECT_EQ(misc.LogFile, "run.log");
    TConvertRowsSelectOptions rows;
    rows.LoadFromFile(file, "Load");
    EXPECT_TRUE(rows.IsPart());
    EXPECT_EQ(rows.LoadRows, 5);
    EXPECT_EQ(rows.SkipRows, 0);
    // A copy compares equal until a field differs. Comparing with options of another type throws
    // EInvalidCast.
    TConvertRowsSelectOptions other = rows;
    EXPECT_TRUE(rows.SameAs(other));
    other.SkipRows = 1;
    EXPECT_FALSE(rows.SameAs(other));
    EXPECT_THROW(rows.SameAs(misc), EInvalidCast);
}

// A negative number of rows is a mistake in the file, said with its key (it converted nothing
// and succeeded).
TEST(MiscOptions, ANegativeRowCountIsAnError) {
    TTestTempDir dir;
    const std::string file = dir.File("m.xlf");
    const struct { const char* keys; const char* message; } cases[] = {
        {"SkipRows=-1\r\nLoadRows=5\r\n", "\"SkipRows\" is -1: a number of rows can not be negative."},
        {"SkipRows=0\r\nLoadRows=-20\r\n", "\"LoadRows\" is -20: a number of rows can not be negative."},
    };
    // Each case writes a Part selection with one negative key. Loading must throw with a message
    // that names that key and its value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteTestFile(file, std::string("[Load]\r\nLoadRowsType=Part\r\n") + c.keys);
        TConvertRowsSelectOptions rows;
        try {
            rows.LoadFromFile(file, "Load");
            FAIL() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

class FolderChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree mixes workbooks, an empty one, a dot file, a subfolder, a hidden folder and
        // files left by earlier runs, so the scanner cases can show what is skipped.
        WriteTestFile(dir.File("in/a.xls"), "");  // empty: not the first file
        WriteTestFile(dir.File("in/b.xls"), "x\r\n");
        WriteTestFile(dir.File("in/b.xlsx"), "x\r\n");
        WriteTestFile(dir.File("in/C.XLS"), "x\r\n");
        WriteTestFile(dir.File("in/.DS_Store"), "x");
        WriteTestFile(dir.File("in/sub/d.xls"), "x\r\n");
        WriteTestFile(dir.File("in/.hidden/e.xls"), "x\r\n");
        // What earlier runs wrote beside the workbooks.
        WriteTestFile(dir.File("in/b_bad.csv"), "x\r\n");
        WriteTestFile(dir.File("in/night.log"), "x\r\n");
    }
    TTestTempDir dir;
};

// Masks match in any letter case ("*.xlsx" takes REPORT.XLSX), ";" separates them, and the
// bad files and logs of earlier runs are never taken.
TEST_F(FolderChoice, ScannerMatchesMasksInAnyCaseAndSkipsItsOwnFiles) {
    const struct { const char* filter; bool recursive; std::vector<std::string> files; const char* first; } cases[] = {
        {"*.xls", false, {"C.XLS", "a.xls", "b.xls"}, "C.XLS"},
        {"*.xls", true, {"C.XLS", "a.xls", "b.xls", "sub/d.xls"}, "C.XLS"},
        {"*.*", false, {"C.XLS", "a.xls", "b.xls", "b.xlsx"}, "C.XLS"},
        {"*.xlsx", false, {"b.xlsx"}, "b.xlsx"},
        {"a*.XLS", false, {"a.xls"}, ""},
        {"*.xlsx; c.* ;", false, {"C.XLS", "b.xlsx"}, "C.XLS"},
        {TFolderChoiceOptions::kDefaultFilter, false, {"C.XLS", "a.xls", "b.xls", "b.xlsx"}, "C.XLS"},
        {"*.csv;*.log", false, {}, ""},
        {"", false, {}, ""},
    };
    // Paths are compared relative to in/ and listed with C.XLS before a.xls. FirstFile skips the
    // empty a.xls, which is why "a*.XLS" finds a file but no first one. Masks are trimmed and
    // empty ones ignored, the recursive scan leaves out .hidden, and an empty filter matches
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        TFolderScanner scanner;
        scanner.SetFolder(dir.File("in/"));
        scanner.SetFilter(c.filter);
        scanner.SetRecursive(c.recursive);
        scanner.Scan();
        std::vector<std::string> files;
        for (const auto& f : scanner.Files().Items()) files.push_back(f.substr(dir.File("in/").size()));
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(scanner.Count(), int(c.files.size()));
        EXPECT_EQ(scanner.FirstFile(), *c.first ? dir.File("in/") + c.first : "");
    }
}

TEST_F(FolderChoice, KeysNamesAndOlderExtKey) {
    const std::string file = dir.File("f.xln");
    // Ext=xls becomes the filter "*.xls" and, with Recursive=1, the items are the three top-level
    // .xls files plus sub/d.xls.
    WriteTestFile(file, "[Load]\r\nDataFolder=" + dir.File("in") + "\r\nRecursive=1\r\nExt=xls\r\n");
    TFolderChoiceOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.Filter, "*.xls");
    EXPECT_EQ(options.GetItemCount(), 4);
    EXPECT_EQ(options.GetItemNames().Items(), (std::vector<std::string>{"C.XLS", "a.xls", "b.xls", "sub/d.xls"}));
    // Item names are relative to the data folder, the caption drops the extension, and IndexOfItem
    // matches in any letter case.
    EXPECT_EQ(options.GetFullName("sub/d.xls"), dir.File("in/sub/d.xls"));
    EXPECT_EQ(options.GetItemName(dir.File("in/sub/d.xls")), "sub/d.xls");
    EXPECT_EQ(options.GetItemCaption("sub/d.xls"), "sub/d");
    EXPECT_EQ(options.IndexOfItem("SUB/D.XLS"), 3);
    EXPECT_EQ(options.IndexOfItem("zz.xls"), -1);
    WriteTestFile(file, "[Load]\r\nDataFolder=" + dir.File("in") + "\r\nExt=all\r\n");
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.Filter, "*.*");

    // SameAs compares folder, filter and Recursive but not MoveFiles.
    TFolderChoiceOptions other;
    other.DataFolder = options.DataFolder;
    other.Filter = "*.*";
    other.MoveFiles = true;  // not compared
    EXPECT_TRUE(options.SameAs(other));
    other.Recursive = true;
    EXPECT_FALSE(options.SameAs(other));

    // Without "Filter" and "Ext": the workbooks the program reads, never "*.*".
    WriteTestFile(file, "[Load]\r\nDataFolder=" + dir.File("in") + "\r\n");
    // Loading again resets Recursive, which this file no longer sets. The default filter therefore
    // finds the four top-level workbooks and not sub/d.xls.
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.Filter, "*.xls;*.xlsx;*.xlsm");
    EXPECT_EQ(options.GetItemCount(), 4);
}

// Every converted file is moved that can be; one that cannot (its name is taken in the target
// folder) stays, and the failure names it.
TEST_F(FolderChoice, ConvertedFilesMoveButNeverOverwrite) {
    TFolderChoiceOptions options;
    options.DataFolder = dir.File("in");
    options.MoveToFolder = dir.File("done");
    std::filesystem::create_directories(options.MoveToFolder);
    WriteTestFile(dir.File("done/C.XLS"), "older");
    options.AfterConvertItems(TStringList{dir.File("in/b.xls")});
    EXPECT_TRUE(FileExists(dir.File("in/b.xls")));  // MoveFiles is off
    options.MoveFiles = true;
    try {
        // Every file is tried before one EFileError reports the failures, one line each. C.XLS
        // stays because done/C.XLS exists, and gone.xls never existed. Meanwhile b.xls and
        // sub/d.xls move straight into done/, without their subfolder.
        options.AfterConvertItems(TStringList{dir.File("in/C.XLS"), dir.File("in/b.xls"), dir.File("in/sub/d.xls"),
                                              dir.File("in/gone.xls")});
        FAIL() << "every move succeeded";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Can not move file " + dir.File("in/C.XLS") + " to " + dir.File("done/C.XLS") +
                                   ": the target exists already\nCan not move file " + dir.File("in/gone.xls") +
                                   " to " + dir.File("done/gone.xls") + ": No such file or directory");
    }
    EXPECT_TRUE(FileExists(dir.File("done/b.xls")));
    EXPECT_TRUE(FileExists(dir.File("done/d.xls")));
    EXPECT_EQ(ReadTextFile(dir.File("done/C.XLS")), "older");
    EXPECT_TRUE(FileExists(dir.File("in/C.XLS")));
}

// Before a run: a missing folder fails it, a filter that matches nothing warns.
TEST_F(FolderChoice, CheckItemsBeforeARun) {
    TFolderChoiceOptions options;
    options.DataFolder = dir.File("missing");
    // Refresh runs before each CheckItems, so the check sees the folder and filter just set. A
    // missing folder throws, no match only returns a warning text, and an upper-case mask still
    // finds b.xlsx.
    options.Refresh();
    try {
        options.CheckItems();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Data folder \"" + dir.File("missing") + "\" not exists.");
    }
    options.DataFolder = dir.File("in");
    options.Filter = "*.xlsb";
    options.Refresh();
    EXPECT_EQ(options.CheckItems(), "No file in the data folder \"" + dir.File("in") +
                                        "\" matches the filter \"*.xlsb\"; nothing is converted.");
    options.Filter = "*.XLSX";
    options.Refresh();
    EXPECT_EQ(options.CheckItems(), "");
}

TEST_F(FolderChoice, LinkedFoldersAreScannedOnceAndNoFolderScansNothing) {
    // The link in/sub/loop points back at in/, so a scan that followed it would list files again.
    // The count stays at 4.
    std::filesystem::create_directory_symlink(dir.File("in"), dir.File("in/sub/loop"));
    TFolderScanner scanner;
    scanner.SetFolder(dir.File("in/"));
    scanner.SetFilter("*.xls");
    scanner.SetRecursive(true);
    scanner.Scan();
    EXPECT_EQ(scanner.Count(), 4);
    // Options without a DataFolder scan nothing and have no first item.
    TFolderChoiceOptions options;
    options.Filter = "*.*";
    options.Recursive = true;
    options.Refresh();
    EXPECT_EQ(options.GetItemCount(), 0);
    EXPECT_EQ(options.GetFirstItem(), "");
}
