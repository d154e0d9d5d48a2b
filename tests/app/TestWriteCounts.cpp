// Through the built program: every import mode meets each kind of failure (a bad value, a value
// the table refuses, a failed batch, a last batch with rejections, the error limit, a read-only
// table, a table another program holds, a disk that fills up) in a dBase III and a Visual
// FoxPro table. Each run is checked by its exit code here, and by check_write_counts.py
// against what it left: the table (python3-dbf), the bad file and the run log, whose counts
// must be what reached the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "../platform/TestTempDir.h"
#include "SmallBook.h"
#include "UBatchFileCreator.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UStrUtils.h"
#include "UTextFile.h"

namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";
const std::string kCheck = std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/check_write_counts.py";
constexpr int kReaderMissing = 77;

// The table of every run; Update and Upsert find rows by ID.
const char* const kTable = "CREATE TABLE t (ID NUMERIC(8, 0), NAME CHAR(20), QTY NUMERIC(6, 0));\n";
// Records before each run: the even IDs up to 100 (4 twice, so that one key matches two
// records) and the IDs whose rows the table refuses below, so that Update meets them too.
std::vector<int> Seeds() {
    std::vector<int> ids;
    for (int id = 2; id <= 100; id += 2) ids.push_back(id);
    ids.push_back(4);
    for (int id : {500, 1010, 1100}) ids.push_back(id);
    return ids;
}

// One kind of failure: the sheet's data rows (row r has ID r, NAME "name r", QTY r), the rows
// whose QTY is a text (a bad value) and whose NAME is too long for the field (the table refuses
// it), the error limit, how the run is disturbed and the exit code it must end with. A batch
// holds 1,000 rows of this table.
struct TKind {
    const char* Name;
    int Rows;
    std::set<int> BadValues, Refused;
    int ErrorsToAllow;
    const char* Fault;  // a plan for quillmoor_faults; "" runs quillmoor
    bool Locked;        // another program holds the table while the run goes
    int ExitCode;
};

const TKind kKinds[] = {
    {"bad value", 40, {5, 17}, {}, 0, "", false, 2},
    {"value the table refuses", 40, {}, {6, 30}, 0, "", false, 2},
    {"failed batch", 1100, {}, {500}, 0, "", false, 2},
    {"last batch with rejections", 1100, {1050}, {1010, 1100}, 0, "", false, 2},
    // The table's refusals in the first batch pass the limit in every mode.
    {"error limit reached", 1100, {}, {20, 22, 24, 26, 28}, 3, "", false, 1},
    {"read-only table", 40, {5}, {}, 0, "deny:.dbf:any:1:EACCES", false, 1},
    {"locked table", 40, {5}, {}, 0, "", true, 1},
    // The disk fills up after the table took some rows: those stay written and counted.
    {"disk full", 1100, {5}, {}, 0, "error:.dbf:data:2:ENOSPC", false, 1},
};

const char* const kModes[] = {"Append", "Replace", "Update", "Upsert"};
const char* const kFormats[] = {"dfdBaseIII", "dfVisualFoxPro"};

// The program in `home` with its per-user folder and code page its own; `prefix` runs before
// it on the command line (a lock holder, environment assignments).
TCaptureResult Run(const TTestUserHome& home, const std::string& prefix, const std::string& exe,
                   const std::string& arguments) {
    return RunShellCapture("XDG_CONFIG_HOME=" + ShellQuote(home.Dir().File("config")) +
                               " HOME=" + ShellQuote(home.Dir().File("home")) + " QUILLMOOR_ANSI_CODEPAGE=1252 " +
                               prefix + ShellQuote(exe) + " " + arguments,
                           home.Dir().Path());
}

// The table file in `folder`, whatever the case of its name.
std::string TableIn(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (SameText(e.path().extension().string(), ".dbf")) return e.path().string();
    return folder + "/t.dbf";
}

// A folder per format holding the seeded table, copied for every run.
std::string MakeSeededTable(const TTestUserHome& home, const char* format) {
    const std::string folder = home.Dir().File(std::string("seed_") + format);
    ForceDirectories(folder);
    std::string sql = kTable;
    for (int id : Seeds())
        sql += "INSERT INTO t (ID, NAME, QTY) VALUES (" + std::to_string(id) + ", 'seed " + std::to_string(id) +
               "', 0);\n";
    WriteFileBytes(folder + ".sql", sql);
    const auto r = Run(home, "", QUILLMOOR_EXE,
                       "dbf_database=" + ShellQuote(folder) + " dbf_format=" + format +
                           " dest_sql=" + ShellQuote(folder + ".sql") + " logfile=" + ShellQuote(folder + ".log"));
    EXPECT_EQ(r.ExitCode, 0) << r.Output << ReadFileBytes(folder + ".log");
    return folder;
}

// The sheet of a kind: its header and data rows for the workbook, and the data rows as the
// checker reads them.
struct TSheet {
    std::vector<std::vector<std::string>> Rows;
    std::string Tsv;
};

TSheet SheetOf(const TKind& kind) {
    TSheet s;
    s.Rows.push_back({"ID", "NAME", "QTY"});
    for (int r = 1; r <= kind.Rows; ++r) {
        const std::string id = std::to_string(r);
        const std::string name = kind.Refused.count(r) ? std::string(30, 'x') : "name " + id;
        const std::string qty = kind.BadValues.count(r) ? "bad" : id;
        s.Rows.push_back({id, name, qty});
        s.Tsv += id + "\t" + name + "\t" + qty + "\n";
    }
    return s;
}

struct TCase {
    const TKind* Kind;
    const char* Mode;
    const char* Format;
    bool Streamed;  // the sheet is read as the run converts it (all but its first rows)
    std::string Name, Folder;
    int ExitCode = -1;
    std::string Output;
};

// One run: a copy of the seeded table and of the kind's workbook in the case's own folder (the
// bad file is written beside the workbook), a session of the mode, the program.
void RunCase(const TTestUserHome& home, const std::string& seeded, const std::string& kindFolder, TCase& c) {
    const std::string db = c.Folder + "/db";
    ForceDirectories(db);
    for (const auto& e : fs::directory_iterator(seeded)) fs::copy_file(e.path(), db + "/" + e.path().filename().string());
    const std::string book = c.Folder + "/book.xlsx";
    fs::copy_file(kindFolder + "/book.xlsx", book);
    WriteFileBytes(c.Folder + "/run.xlf",
                   "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\nColumns=1|2|3\r\n"
                   "SelectedColumnNames=ID|NAME|QTY\r\nMapColumns=1\r\nSourceFile=" + book +
                       "\r\nSheet=Data\r\nHeader=1\r\nDestTable=t\r\nLoadType=" + c.Mode +
                       "\r\nUpdateKey=ID\r\nSaveTo=Database Table\r\nDestFields=ID**auto detect*|NAME**auto "
                       "detect*|QTY**auto detect*\r\nLoadRowsType=All\r\nSkipRows=1\r\nErrorsToAllow=" +
                       std::to_string(c.Kind->ErrorsToAllow) + "\r\n\r\n[TargetDB]\r\nDatabase=" + db +
                       "\r\nDBFFormat=" + c.Format + "\r\n");
    std::string prefix = c.Streamed ? "QUILLMOOR_HEAD_ROWS=7 " : "";
    const char* exe = QUILLMOOR_EXE;
    if (*c.Kind->Fault) {
        prefix += "QUILLMOOR_FAULT=" + ShellQuote(c.Kind->Fault) + " ";
        exe = QUILLMOOR_FAULTS_EXE;
    }
    // The lock of another program: a record lock on the whole table file, held while the
    // program runs.
    if (c.Kind->Locked)
        prefix += std::string(kPython) +
                  " -c 'import fcntl, subprocess, sys; f = open(sys.argv[1], \"r+b\"); "
                  "fcntl.lockf(f, fcntl.LOCK_EX); sys.exit(subprocess.call(sys.argv[2:]))' " +
                  ShellQuote(TableIn(db)) + " ";
    const auto r = Run(home, prefix, exe,
                       "session=" + ShellQuote(c.Folder + "/run.xlf") + " logfile=" + ShellQuote(c.Folder + "/run.log"));
    c.ExitCode = r.Started ? r.ExitCode : -1;
    c.Output = r.Output + "\n--- run log:\n" + (FileExists(c.Folder + "/run.log") ? ReadFileBytes(c.Folder + "/run.log") : "");
}

std::string ManifestLine(const TCase& c, const std::string& kindFolder) {
    std::string seeds;
    for (int id : Seeds()) seeds += (seeds.empty() ? "" : ",") + std::to_string(id);
    const std::string fields[] = {c.Name,
                                  c.Mode,
                                  kindFolder + "/sheet.tsv",
                                  seeds,
                                  TableIn(c.Folder + "/db"),
                                  c.Folder + "/book_bad.csv",
                                  c.Folder + "/run.log",
                                  c.Folder + "/book.xlsx",
                                  std::to_string(c.ExitCode)};
    std::string line;
    for (const auto& f : fields) line += (line.empty() ? "" : "\t") + f;
    return line + "\n";
}

}  // namespace

TEST(WriteCounts, EveryCountIsWhatReachedTheTable) {
    if (!FileExists(kPython)) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    std::vector<std::string> seeded;
    for (const char* format : kFormats) seeded.push_back(MakeSeededTable(home, format));
    std::vector<std::string> kindFolders;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        const std::string folder = home.Dir().File("kind" + std::to_string(k));
        ForceDirectories(folder);
        const TSheet sheet = SheetOf(kKinds[k]);
        WriteSmallBook(folder + "/book.xlsx", SheetXml(sheet.Rows));
        WriteFileBytes(folder + "/sheet.tsv", sheet.Tsv);
        kindFolders.push_back(folder);
    }

    std::vector<TCase> cases;
    std::vector<size_t> kindOf, formatOf;
    for (size_t k = 0; k < std::size(kKinds); ++k)
        for (const char* mode : kModes)
            for (size_t f = 0; f < std::size(kFormats); ++f)
                for (const bool streamed : {false, true}) {
                    TCase c;
                    c.Kind = &kKinds[k];
                    c.Mode = mode;
                    c.Format = kFormats[f];
                    c.Streamed = streamed;
                    c.Name = std::string(kKinds[k].Name) + ", " + mode + ", " + kFormats[f] + (streamed ? ", streamed" : "");
                    c.Folder = home.Dir().File("case" + std::to_string(cases.size()));
                    cases.push_back(c);
                    kindOf.push_back(k);
                    formatOf.push_back(f);
                }
    // The runs side by side, as many at a time as there are cores.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();)
                RunCase(home, seeded[formatOf[i]], kindFolders[kindOf[i]], cases[i]);
        });
    for (auto& w : workers) w.join();

    std::string manifest;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(cases[i].ExitCode, cases[i].Kind->ExitCode) << cases[i].Output;
        manifest += ManifestLine(cases[i], kindFolders[kindOf[i]]);
    }
    WriteFileBytes(home.Dir().File("manifest.tsv"), manifest);
    const auto check = RunShellCapture(std::string(kPython) + " " + ShellQuote(kCheck) + " " +
                                           ShellQuote(home.Dir().File("manifest.tsv")),
                                       home.Dir().Path());
    if (check.ExitCode == kReaderMissing) GTEST_SKIP() << check.Output;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_NE(check.Output.find(cases[i].Name + "\tok\n"), std::string::npos) << check.Output << cases[i].Output;
    }
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
}

// A sheet read as the run converts it and cut short in the file: the item fails, the rows
// before the cut stay written and counted and the log names the first row not written; a
// Replace keeps the old table.
TEST(WriteCounts, ASheetCutShortFailsTheItemAndKeepsTheRowsBefore) {
    if (!FileExists(kPython)) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    const std::string seeded = MakeSeededTable(home, "dfdBaseIII");
    const TKind kind = {"cut short", 3000, {}, {}, 0, "", false, 1};
    const std::string folder = home.Dir().File("cut");
    ForceDirectories(folder);
    std::string sheet = SheetXml(SheetOf(kind).Rows);
    sheet.resize(sheet.find("<row r=\"2001\">") + 25);
    WriteSmallBook(folder + "/book.xlsx", sheet);
    for (const char* mode : {"Append", "Replace"}) {
        SCOPED_TRACE(mode);
        TCase c{&kind, mode, "dfdBaseIII", true, mode, home.Dir().File(std::string("cut_") + mode), -1, ""};
        RunCase(home, seeded, folder, c);
        EXPECT_EQ(c.ExitCode, 1) << c.Output;
        const auto ids = RunShellCapture(std::string(kPython) +
                                             " -c 'import dbf, sys; t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY); "
                                             "print(\",\".join(str(int(r[0])) for r in t))' " +
                                             ShellQuote(TableIn(c.Folder + "/db")),
                                         home.Dir().Path());
        if (ids.ExitCode != 0 && ids.Output.find("No module named") != std::string::npos) GTEST_SKIP() << ids.Output;
        std::string expected;
        for (int id : Seeds()) expected += (expected.empty() ? "" : ",") + std::to_string(id);
        if (std::string(mode) == "Append") {
            for (int id = 1; id <= 1999; ++id) expected += "," + std::to_string(id);
            EXPECT_NE(c.Output.find("1999 rows written, 0 rows rejected (the first: File " + c.Folder +
                                    "/book.xlsx Sheet Data Row 2001)"),
                      std::string::npos)
                << c.Output;
        } else {
            EXPECT_EQ(ReadFileBytes(TableIn(c.Folder + "/db")), ReadFileBytes(TableIn(seeded)));
        }
        EXPECT_EQ(ids.Output, expected + "\n");
    }
}

// Skipping more rows than a sheet read as it converts holds fails the item as it does for a
// sheet read whole; skipping fewer converts the rows after them.
TEST(WriteCounts, ASkipIsCheckedAgainstTheWholeOfASheetReadAsItConverts) {
    TTestUserHome home;
    const std::string seeded = MakeSeededTable(home, "dfdBaseIII");
    const std::string book = home.Dir().File("book.xlsx");
    WriteSmallBook(book, SheetXml(SheetOf({"skip", 300, {}, {}, 0, "", false, 0}).Rows));
    const struct {
        int skip;
        int exitCode;
        const char* says;
    } cases[] = {{300, 1, "Error: Skip rows (300) >= Total rows (300)"}, {290, 0, "10 records"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        const std::string folder = home.Dir().File("skip" + std::to_string(c.skip));
        ForceDirectories(folder + "/db");
        for (const auto& e : fs::directory_iterator(seeded))
            fs::copy_file(e.path(), folder + "/db/" + e.path().filename().string());
        WriteFileBytes(folder + "/run.xlf",
                       "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\nColumns=1|2|3\r\n"
                       "SelectedColumnNames=ID|NAME|QTY\r\nMapColumns=1\r\nSourceFile=" + book +
                           "\r\nSheet=Data\r\nHeader=1\r\nDestTable=t\r\nLoadType=Append\r\nSaveTo=Database Table\r\n"
                           "DestFields=ID**auto detect*|NAME**auto detect*|QTY**auto detect*\r\nLoadRowsType=Part\r\n"
                           "SkipRows=" + std::to_string(c.skip) + "\r\nLoadRows=1000\r\nErrorsToAllow=0\r\n\r\n"
                           "[TargetDB]\r\nDatabase=" + folder + "/db\r\nDBFFormat=dfdBaseIII\r\n");
        const auto r = ::Run(home, "QUILLMOOR_HEAD_ROWS=7 ", QUILLMOOR_EXE,
                           "session=" + ShellQuote(folder + "/run.xlf") + " logfile=" + ShellQuote(folder + "/run.log"));
        const std::string log = ReadFileBytes(folder + "/run.log");
        EXPECT_EQ(r.ExitCode, c.exitCode) << r.Output << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
}
