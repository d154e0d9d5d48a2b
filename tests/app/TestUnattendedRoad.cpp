// The unattended road through the built program, where it meets what real machines and real
// users give it: locales that are not installed, homes that cannot be written, workspaces and
// folders in which one item is bad, hand-written session files, and workbooks built to hurt.
// Each run is checked by its exit code, its run log and the tally of rows: the records of the
// table plus the rows of the bad file equal the data rows of the sheets.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "../platform/TestTempDir.h"
#include "SmallBook.h"
#include "UBatchFileCreator.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UStrUtils.h"
#include "UTextFile.h"

namespace {

namespace fs = std::filesystem;

// Every locale variable cleared, then the test's own: no test depends on the machine's locale.
const char* const kClearLocale =
    "env -u LC_ALL -u LC_CTYPE -u LC_NUMERIC -u LC_TIME -u LC_COLLATE -u LC_MONETARY -u LC_MESSAGES -u LC_PAPER "
    "-u LANG -u LANGUAGE ";

struct TRun {
    int ExitCode = -1;
    std::string Output;  // standard output and error
    std::string Log;     // the run log ("" when none was written)
    std::string Trace() const { return Output + "\n--- run log:\n" + Log; }
};

// A per-user home, a folder of DBF tables holding the empty table "people" (ID, NAME), and the
// program run with a chosen environment.
class UnattendedRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ForceDirectories(Dbf());
        WriteFileBytes(File("create.sql"), "CREATE TABLE people (ID NUMERIC(10, 0), NAME CHAR(30));\n");
        const TRun created = Run("dbf_database=" + ShellQuote(Dbf()) + " dbf_format=dfdBaseIII dest_sql=" +
                                 ShellQuote(File("create.sql")));
        ASSERT_EQ(created.ExitCode, 0) << created.Trace();
    }

    std::string File(const std::string& name) const { return home_.Dir().File(name); }
    std::string Dbf() const { return File("dbf"); }

    // The program with `arguments` and "logfile=run.log" (a fresh log), under `environment`
    // (assignments such as "LANG=C.UTF-8"; LANG=C.UTF-8 when empty).
    TRun Run(const std::string& arguments, const std::string& environment = "", bool withLog = true) const {
        const std::string log = File("run.log");
        DeleteFile(log);
        const std::string env = std::string(kClearLocale) + "XDG_CONFIG_HOME=" + ShellQuote(File("config")) +
                                " HOME=" + ShellQuote(File("home")) + " QUILLMOOR_ANSI_CODEPAGE=1252 " +
                                (environment.empty() ? "LANG=C.UTF-8" : environment) + " ";
        const auto r = RunShellCapture(env + ShellQuote(QUILLMOOR_EXE) + " " + arguments +
                                           (withLog ? " logfile=" + ShellQuote(log) : std::string()),
                                       home_.Dir().Path());
        return {r.Started ? r.ExitCode : -1, r.Output, FileExists(log) ? ReadFileBytes(log) : std::string()};
    }

    // The table file of `table`, whatever the case of its extension.
    std::string TableFile(const std::string& table) const {
        const std::string lower = Dbf() + "/" + table + ".dbf";
        return FileExists(lower) ? lower : Dbf() + "/" + table + ".DBF";
    }
    // The record count in the table's header (bytes 4..7, little-endian).
    uint32_t Records() const {
        const std::string bytes = ReadFileBytes(TableFile("people"));
        if (bytes.size() < 8) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        return uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    }
    // The text of field ID (the first 10 characters after the deletion flag) of record `n`.
    std::string IdOf(uint32_t n) const {
        const std::string bytes = ReadFileBytes(TableFile("people"));
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t header = p[8] | p[9] << 8, length = p[10] | p[11] << 8;
        return Trim(bytes.substr(header + n * length + 1, 10));
    }
    // The rejected rows in a bad file (lines after the header).
    static int BadRows(const std::string& badFile) {
        if (!FileExists(badFile)) return 0;
        const std::string text = ReadFileBytes(badFile);
        int lines = 0;
        for (char c : text) lines += c == '\n';
        return lines - 1;
    }

    // The lines of a session of the table "people" from the sheet "Data" (header row, the two
    // columns ID and NAME) without its source keys.
    std::string TableKeys(const std::string& extra = "") const {
        return "Columns=1|2\r\nSelectedColumnNames=ID|NAME\r\nMapColumns=1\r\nSheet=Data\r\nHeader=1\r\n"
               "DestTable=people\r\nLoadType=Append\r\nSaveTo=Database Table\r\n"
               "DestFields=ID**auto detect*|NAME**auto detect*\r\nLoadRowsType=All\r\nErrorsToAllow=0\r\n" +
               extra + "\r\n[TargetDB]\r\nDatabase=" + Dbf() + "\r\nDBFFormat=dfdBaseIII\r\n";
    }
    // A one-workbook session file; `extra` lines go before the logon (a later key of the same
    // name does not count, an earlier one does).
    std::string OneBook(const std::string& name, const std::string& book, const std::string& extra = "") const {
        const std::string path = File(name);
        WriteFileBytes(path, "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n" + extra +
                                 "SourceFile=" + book + "\r\n" + TableKeys());
        return path;
    }
    // A session of the workbooks of a folder; `folderKeys` holds "DataFolder=…" and the rest.
    std::string FolderSet(const std::string& name, const std::string& folderKeys) const {
        const std::string path = File(name);
        WriteFileBytes(path, "[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n" +
                                 folderKeys + TableKeys());
        return path;
    }
    std::string Book(const std::string& name, int rows, int first = 1) const {
        const std::string path = File(name);
        ForceDirectories(ExtractFileDir(path));
        WriteSmallBook(path, SheetXml(PeopleRows(rows, first)));
        return path;
    }

    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

private:
    TTestUserHome home_;
};

}  // namespace

// An uninstalled locale in any of the variables that choose it: the category falls back to "C"
// with a warning in the run log, and the conversion runs (it crashed reading the paper size).
TEST_F(UnattendedRoad, ALocaleThatIsNotInstalledFallsBackToCWithAWarning) {
    const std::string session = OneBook("one.xlf", Book("book.xlsx", 3));
    const struct { const char* environment; const char* from; } cases[] = {
        {"LANG=xx_XX.UTF-8", "LANG"},
        {"LANG=C.UTF-8 LC_ALL=xx_XX.UTF-8", "LC_ALL"},
        {"LANG=C.UTF-8 LC_PAPER=xx_XX.UTF-8", "LC_PAPER"},
    };
    uint32_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const TRun r = Run("session=" + ShellQuote(session), c.environment);
        EXPECT_EQ(r.ExitCode, 0) << r.Trace();
        EXPECT_TRUE(Has(r.Log, std::string("] [warn]\tThe locale \"xx_XX.UTF-8\" of ") + c.from +
                                   " is not installed; \"C\" is used instead.\r\n"))
            << r.Log;
        EXPECT_TRUE(Has(r.Log, "Total Convert Records: 3\r\n")) << r.Log;
        EXPECT_EQ(Records(), expected += 3);
    }
}

// A home that cannot hold the per-user folder (a system folder, a file): a warning, settings in
// memory, and the table made and filled all the same (it ended with an uncaught exception).
TEST_F(UnattendedRoad, AHomeThatCannotBeMadeKeepsTheSettingsInMemory) {
    const std::string file = File("not-a-folder");
    WriteFileBytes(file, "x");
    const std::string session = OneBook("one.xlf", Book("book.xlsx", 2));
    for (const std::string& home : {std::string("/proc"), file}) {
        SCOPED_TRACE(home);
        const std::string env = "LANG=C.UTF-8 XDG_CONFIG_HOME= HOME=" + ShellQuote(home);
        // Without a run log the warning goes to standard error.
        WriteFileBytes(File("more.sql"), "CREATE TABLE more (N NUMERIC(5, 0));\n");
        const TRun created = Run("dbf_database=" + ShellQuote(Dbf()) + " dest_sql=" + ShellQuote(File("more.sql")),
                                 env, false);
        EXPECT_EQ(created.ExitCode, 0) << created.Trace();
        EXPECT_TRUE(Has(created.Output, "[warn]\tCannot create \"" + home + "/.config/Quillmoor\": settings are kept "
                                        "in memory for this run.\n"))
            << created.Output;
        DeleteFile(TableFile("more"));
        const TRun r = Run("session=" + ShellQuote(session), env);
        EXPECT_EQ(r.ExitCode, 0) << r.Trace();
        EXPECT_TRUE(Has(r.Log, "settings are kept in memory for this run.\r\n")) << r.Log;
    }
    EXPECT_EQ(Records(), 4u);
}

// A workspace of three sessions whose second cannot be loaded: the first and the third run,
// the second is reported with its reason, and the run fails (exit 1).
TEST_F(UnattendedRoad, EachSessionOfAWorkspaceIsItsOwnUnitOfFailure) {
    const std::string bad[] = {
        OneBook("missing-book.xlf", File("nowhere.xlsx")),
        OneBook("bad-fields.xlf", Book("b.xlsx", 4), "DestFields=ID|NAME\r\n"),
    };
    const char* reasons[] = {"nowhere.xlsx", "\"DestFields\" entry 1, \"ID\", has 1 part(s)"};
    uint32_t expected = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(bad[i]);
        const std::string first = OneBook("first.xlf", Book("a.xlsx", 2));
        const std::string third = OneBook("third.xlf", Book("c.xlsx", 3, 10));
        WriteFileBytes(File("all.txt"), first + "\n" + bad[i] + "\n" + third + "\n");
        const TRun r = Run("workspace=" + ShellQuote(File("all.txt")) + " session=" + ShellQuote(first));
        EXPECT_EQ(r.ExitCode, 1) << r.Trace();
        EXPECT_TRUE(Has(r.Log, "] [error]\tsession file: " + bad[i] + " failed: ")) << r.Log;
        EXPECT_TRUE(Has(r.Log, reasons[i])) << r.Log;
        EXPECT_TRUE(Has(r.Log, "] [info]\t" + third + "\r\n")) << r.Log;
        EXPECT_EQ(Records(), expected += 5);
    }
}

// In a folder of workbooks, a first workbook that cannot be read (damaged, or without the
// sheet) fails only itself, as any other would: the others are converted.
TEST_F(UnattendedRoad, AnUnreadableFirstWorkbookOfASetFailsOnlyItself) {
    const std::string in = File("in");
    const std::string session = FolderSet("set.xln", "DataFolder=" + in + "\r\nFilter=*.xlsx\r\n");
    uint32_t expected = 0;
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "no sheet Data");
        fs::remove_all(in);
        ForceDirectories(in);
        if (damaged)
            WriteFileBytes(in + "/a.xlsx", "PK\x03\x04 not really a workbook");
        else
            WriteSmallBook(in + "/a.xlsx", SheetXml(PeopleRows(2)), {}, "Other");
        Book("in/b.xlsx", 2);
        Book("in/c.xlsx", 3);
        const TRun r = Run("session=" + ShellQuote(session));
        EXPECT_EQ(r.ExitCode, 1) << r.Trace();
        EXPECT_TRUE(Has(r.Log, "Convert Failed\r\n")) << r.Log;
        EXPECT_TRUE(Has(r.Log, "Total 3 files\r\n")) << r.Log;
        EXPECT_TRUE(Has(r.Log, "Failed (partly) 1 files\r\n")) << r.Log;
        EXPECT_TRUE(Has(r.Log, "Total Convert Records: 5\r\n")) << r.Log;
        EXPECT_EQ(Records(), expected += 5);
    }
}

// The folder and filter of a set: a missing folder fails; a filter that matches nothing warns
// and converts nothing; masks match in any letter case, ";" separates them, and without a
// filter the workbooks are taken but never the bad files and logs of earlier runs.
TEST_F(UnattendedRoad, TheFolderAndFilterOfASet) {
    const std::string in = File("in");
    ForceDirectories(in);
    WriteSmallBook(in + "/REPORT.XLSX", SheetXml(PeopleRows(2)));
    Book("in/old.xls.xlsx", 1, 50);
    WriteFileBytes(in + "/REPORT_bad.csv", "\"ID\",\"NAME\"\r\n\"x\",\"y\"\r\n");
    WriteFileBytes(in + "/night.log", "[2024-01-01 00:00:00:000] Start Convert\r\n");
    WriteFileBytes(in + "/notes.txt", "not a workbook");
    const struct {
        const char* keys;
        int exitCode;
        const char* logged;
        uint32_t rows;
    } cases[] = {
        {"DataFolder=%s/missing\r\nFilter=*.xlsx\r\n", 1, "Data folder \"%s/missing\" not exists.", 0},
        {"DataFolder=%s\r\nFilter=*.xlsb\r\n", 0,
         "[warn]\tNo file in the data folder \"%s\" matches the filter \"*.xlsb\"; nothing is converted.", 0},
        {"DataFolder=%s\r\nFilter=*.xlsx\r\n", 0, "Total 2 files", 3},
        {"DataFolder=%s\r\nFilter=*.csv;REPORT.*\r\n", 0, "Total Convert Records: 2", 2},
        {"DataFolder=%s\r\n", 0, "Total 2 files", 3},
    };
    uint32_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto fill = [&](const char* pattern) { return ReplaceAll(pattern, "%s", in); };
        const TRun r = Run("session=" + ShellQuote(FolderSet("set.xln", fill(c.keys))));
        EXPECT_EQ(r.ExitCode, c.exitCode) << r.Trace();
        EXPECT_TRUE(Has(r.Log, fill(c.logged))) << r.Log;
        EXPECT_EQ(Records(), expected += c.rows);
    }
}

// MoveFiles moves the converted workbooks by their paths (the sheet is named); a move that
// fails is an error and fails the run, since the next run would convert the file again.
TEST_F(UnattendedRoad, ConvertedFilesMoveAndAFailedMoveFailsTheRun) {
    const std::string in = File("in"), done = File("done");
    ForceDirectories(done);
    Book("in/a.xlsx", 2);
    Book("in/b.xlsx", 3, 10);
    const std::string session = FolderSet(
        "set.xln", "DataFolder=" + in + "\r\nFilter=*.xlsx\r\nMoveFiles=yes\r\nMoveToFolder=" + done + "\r\n");
    TRun r = Run("session=" + ShellQuote(session));
    EXPECT_EQ(r.ExitCode, 0) << r.Trace();
    EXPECT_TRUE(FileExists(done + "/a.xlsx") && FileExists(done + "/b.xlsx") && !FileExists(in + "/a.xlsx"));
    EXPECT_EQ(Records(), 5u);

    // The next file's name is taken in the target folder already.
    Book("in/a.xlsx", 4, 20);
    r = Run("session=" + ShellQuote(session));
    EXPECT_EQ(r.ExitCode, 1) << r.Trace();
    EXPECT_TRUE(Has(r.Log, "Can not move file " + in + "/a.xlsx to " + done + "/a.xlsx: the target exists already"))
        << r.Log;
    EXPECT_TRUE(FileExists(in + "/a.xlsx"));
    EXPECT_EQ(Records(), 9u);
}

// The run log is UTF-8 under a UTF-8 locale (C.UTF-8 included), else in the ANSI code page.
TEST_F(UnattendedRoad, TheRunLogIsUtf8UnderAUtf8Locale) {
    const std::string name = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0.xlsx";  // "Книга.xlsx"
    const std::string session = OneBook("one.xlf", Book(name, 1));
    TRun r = Run("session=" + ShellQuote(session), "LANG=C.UTF-8");
    EXPECT_EQ(r.ExitCode, 0) << r.Trace();
    EXPECT_TRUE(Has(r.Log, File(name))) << r.Log;
    r = Run("session=" + ShellQuote(session), "LANG=C");
    EXPECT_EQ(r.ExitCode, 0) << r.Trace();
    EXPECT_TRUE(Has(r.Log, File("?????.xlsx"))) << r.Log;
}

// Mistakes in hand-written session files, each said as what it is.
TEST_F(UnattendedRoad, MistakesInSessionFilesAreSaidAsTheyAre) {
    const std::string book = Book("book.xlsx", 3);
    WriteFileBytes(File("empty.xlf"), "");
    WriteFileBytes(File("binary.xlf"), std::string("\x7F" "ELF\x02\x01\x01\0\0\0[load]", 16));
    WriteFileBytes(File("notes.xlf"), "ConvertType=ExcelToTable\r\n");
    const struct {
        std::string arguments;
        int exitCode;
        std::string logged;
    } cases[] = {
        {"session=" + OneBook("yes.xlf", book, "Header=true\r\n"), 0, "Total Convert Records: 3\r\n"},
        {"session=" + OneBook("fields.xlf", book, "DestFields=ID|NAME\r\n"), 1,
         "Parse Fields Error: \"DestFields\" entry 1, \"ID\", has 1 part(s); expected FIELD*TYPE*NULLIF or "
         "FIELD*TYPE*FORMAT*NULLIF, entries separated by \"|\"."},
        {"session=" + OneBook("skip.xlf", book, "LoadRowsType=Part\r\nSkipRows=-1\r\nLoadRows=2\r\n"), 1,
         "\"SkipRows\" is -1: a number of rows can not be negative."},
        {"session=" + File("none.xlf"), 1, "[error]\tsession file: " + File("none.xlf") + " not exists.\r\n"},
        {"session=" + File("empty.xlf"), 1, "[error]\tsession file: " + File("empty.xlf") + " is empty.\r\n"},
        {"session=" + File("binary.xlf"), 1, "session file: " + File("binary.xlf") + " is not a session file"},
        {"session=" + File("notes.xlf"), 1, "session file: " + File("notes.xlf") + " is not a session file"},
        {"session=/dev/zero", 1, "[error]\tsession file: /dev/zero is larger than 16 MB: not a session file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const TRun r = Run(c.arguments);
        EXPECT_EQ(r.ExitCode, c.exitCode) << r.Trace();
        EXPECT_TRUE(Has(r.Log, c.logged)) << r.Log;
        EXPECT_FALSE(Has(r.Log, "Can not logon")) << r.Log;
    }
    EXPECT_EQ(Records(), 3u);
    for (const char* help : {"--help", "-h", "session=x.xlf -h"}) {
        SCOPED_TRACE(help);
        const TRun r = Run(help, "", false);
        EXPECT_EQ(r.ExitCode, 0) << r.Trace();
        EXPECT_EQ(r.Output.rfind("Usage: quillmoor name=value ...\n", 0), 0u) << r.Output;
        EXPECT_TRUE(Has(r.Output, "  --help, -h ")) << r.Output;
    }
}

// Workbooks built to hurt: document properties nested 300,000 deep, a part that inflates
// past the limit, a cell beyond the last column. None crashes; the sheet's rows are all
// accounted for (records + rejected rows = data rows).
TEST_F(UnattendedRoad, WorkbooksBuiltToHurt) {
    std::string deep;
    for (int i = 0; i < 300000; ++i) deep += "<a>";
    for (int i = 0; i < 300000; ++i) deep += "</a>";
    WriteSmallBook(File("deep.xlsx"), SheetXml(PeopleRows(3)), {{"docProps/core.xml", deep}});
    TRun r = Run("session=" + ShellQuote(OneBook("deep.xlf", File("deep.xlsx"))));
    EXPECT_EQ(r.ExitCode, 0) << r.Trace();
    EXPECT_TRUE(Has(r.Log, "] [warn]\tW3022: Part left out: document properties: ")) << r.Log;
    EXPECT_EQ(Records(), 3u);

    // A sheet of a few rows and 2 MB of blanks: more than 100 times its compressed size.
    std::string sheet = SheetXml(PeopleRows(2));
    sheet.insert(sheet.find("<sheetData>"), std::string(2 << 20, ' '));
    WriteSmallBook(File("bomb.xlsx"), sheet);
    r = Run("session=" + ShellQuote(OneBook("bomb.xlf", File("bomb.xlsx"))));
    EXPECT_EQ(r.ExitCode, 1) << r.Trace();
    EXPECT_TRUE(Has(r.Log, "ZIP entry \"xl/worksheets/sheet1.xml\" would inflate from ")) << r.Log;
    EXPECT_TRUE(Has(r.Log, "more than 100 times its compressed size")) << r.Log;
    EXPECT_EQ(Records(), 3u);

    // Every data row has a cell at XFE (one column past the last); the row "x" is rejected.
    std::vector<std::vector<std::string>> rows = PeopleRows(3);
    rows.push_back({"x", "not a number"});
    WriteSmallBook(File("wide.xlsx"), SheetXml(rows, "<c r=\"XFE2\"><v>7</v></c>"));
    r = Run("session=" + ShellQuote(OneBook("wide.xlf", File("wide.xlsx"), "ErrorsToAllow=10\r\n")));
    EXPECT_EQ(r.ExitCode, 2) << r.Trace();
    EXPECT_TRUE(Has(r.Log, "] [warn]\tW3021: Cells: Cell \"XFE2\" lies outside the sheet and is left out\r\n"))
        << r.Log;
    EXPECT_EQ(Records() - 3 + uint32_t(BadRows(File("wide_bad.csv"))), 4u);
    EXPECT_EQ(IdOf(3), "1");  // the first row of the sheet, its column A untouched
}
