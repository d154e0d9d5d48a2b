// The product's main job run whole through the built program: a table made by a CREATE TABLE
// script (dest_sql), then a session that loads a workbook's sheet into it; every value of the
// table is then compared with the workbook by readers independent of Quillmoor
// (compare_dbf_with_book.py: python3-openpyxl on one side, python3-dbf or pgdbf on the other).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <vector>

#include "../platform/TestLocale.h"
#include "../platform/TestTempDir.h"
#include "UBatchFileCreator.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UTextFile.h"

namespace {

const std::string kData = std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/data/";
const std::string kCompare = std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/compare_dbf_with_book.py";
const char* const kPython = "/usr/bin/python3";

// Exit code of the comparison script when one of its readers is missing.
constexpr int kReaderMissing = 77;

// A private per-user folder and the code page new tables get (no locale may decide it); with
// `locale` ("de_DE.UTF-8") the program runs under that locale, made for the test.
std::string Env(const TTestUserHome& home, const std::string& locale = "") {
    std::string env = "XDG_CONFIG_HOME=" + ShellQuote(home.Dir().File("config")) +
                      " HOME=" + ShellQuote(home.Dir().File("home")) + " QUILLMOOR_ANSI_CODEPAGE=1252 ";
    if (!locale.empty())
        env += "LOCPATH=" + ShellQuote(TestLocaleFolder(locale)) + " LC_ALL=" + locale + " LANG=" + locale + " ";
    return env;
}

struct TRun {
    int ExitCode = -1;
    std::string Output;  // what the program printed, then its run log
};

TRun RunProgram(const TTestUserHome& home, const std::string& arguments, const std::string& logFile,
               const std::string& locale = "") {
    const auto r = RunShellCapture(Env(home, locale) + ShellQuote(QUILLMOOR_EXE) + " " + arguments +
                                       " logfile=" + ShellQuote(logFile),
                                   home.Dir().Path());
    const std::string log = FileExists(logFile) ? ReadFileBytes(logFile) : std::string("(no log)");
    return {r.Started ? r.ExitCode : -1, r.Output + "\n--- " + logFile + ":\n" + log};
}

// A one-to-one session: the sheet's columns 1..n in order into `fields` of `table`, with the
// "auto detect" format that the program proposes for each field of a new session.
std::string Session(const std::string& book, const std::string& sheet, const std::vector<std::string>& columns,
                    const std::vector<std::string>& fields, const std::string& folder, const char* format,
                    const std::string& table, int errorsToAllow, bool header = true) {
    std::string numbers, names, dest;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string sep = i ? "|" : "";
        numbers += sep + std::to_string(i + 1);
        names += sep + columns[i];
        dest += sep + fields[i] + "**auto detect*";
    }
    return "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\nColumns=" + numbers +
           "\r\nSelectedColumnNames=" + names + "\r\nMapColumns=1\r\nSourceFile=" + book + "\r\nSheet=" + sheet +
           "\r\nHeader=" + (header ? "1" : "0") + "\r\nDestTable=" + table +
           "\r\nLoadType=Append\r\nSaveTo=Database Table\r\nDestFields=" + dest +
           "\r\nLoadRowsType=All\r\nSkipRows=" + (header ? "1" : "0") + "\r\nErrorsToAllow=" + std::to_string(errorsToAllow) +
           "\r\n\r\n[TargetDB]\r\nDatabase=" + folder + "\r\nDBFFormat=" + format + "\r\n";
}

// The table file of `table` in `folder`, whatever the case of its extension.
std::string TableFile(const std::string& folder, const std::string& table) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == table + ".dbf" || name == table + ".DBF") return entry.path().string();
    }
    return folder + "/" + table + ".dbf";
}

// One conversion into a new folder `home`/`format`: the table made from `columns`, the sheet
// loaded through a session, then the comparison (with `compareOptions` such as --without-row=R).
struct TConversion {
    TRun Create, Run;
    TCaptureResult Compare;
};

TConversion ConvertAndCompare(const TTestUserHome& home, const std::string& book, const char* sheet,
                              const std::vector<std::string>& columns, const std::vector<std::string>& fields,
                              const char* format, const char* table, const std::string& tableColumns,
                              int errorsToAllow, const std::string& compareOptions = "",
                              const std::string& locale = "") {
    TConversion c;
    const std::string folder = home.Dir().File(std::string(format) + "_" + table);
    ForceDirectories(folder);
    WriteFileBytes(folder + ".sql", "CREATE TABLE " + std::string(table) + " (" + tableColumns + ");\n");
    c.Create = RunProgram(home,
                          "dbf_database=" + ShellQuote(folder) + " dbf_format=" + format +
                              " dest_sql=" + ShellQuote(folder + ".sql"),
                          folder + "-create.log");
    if (c.Create.ExitCode != 0) return c;
    WriteFileBytes(folder + ".xlf", Session(book, sheet, columns, fields, folder, format, table, errorsToAllow));
    c.Run = RunProgram(home, "session=" + ShellQuote(folder + ".xlf"), folder + "-run.log", locale);
    std::string arguments = compareOptions + " " + ShellQuote(book) + " " + sheet + " " +
                            ShellQuote(TableFile(folder, table)) + " cp1252";
    for (const auto& f : fields) arguments += " " + f;
    c.Compare = RunShellCapture(std::string(kPython) + " " + ShellQuote(kCompare) + " " + arguments, home.Dir().Path());
    return c;
}

bool HavePython() { return FileExists(kPython); }

const std::vector<std::string> kColumns = {"Name",   "Count", "Ratio", "Dollars", "Euros", "Pounds", "Kroner",
                                           "Signed", "Day",   "Dated", "Shown",   "Paid",  "Story"};
const std::vector<std::string> kFields = {"NAME",   "COUNT", "RATIO", "DOLLARS", "EUROS", "POUNDS", "KRONER",
                                          "SIGNED", "DAY",   "DATED", "SHOWN",   "PAID",  "STORY"};
// The five amounts and three dates of the sheet, as fields of dBase's numeric and date types.
const char* const kMoneyAndDates =
    "DOLLARS NUMERIC(12, 2), EUROS NUMERIC(12, 2), POUNDS NUMERIC(12, 2), KRONER NUMERIC(12, 2), "
    "SIGNED NUMERIC(12, 2), DAY DATE, DATED DATE, SHOWN DATE, ";

}  // namespace

// Text with accented letters, integers, decimals, amounts under five money formats, dates
// under three date formats, booleans, blanks and long text (memo fields), into each variant.
// The variants run side by side; python3-dbf reads the dBase III and Visual FoxPro tables,
// the comparison script itself the dBase VII table (no Debian reader knows that layout), pgdbf
// the others (their memo and logical fields read by the comparison script itself).
TEST(ConvertEndToEnd, EveryValueOfTheWorkbookArrivesInEachVariant) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const std::string dBase = std::string("NAME CHAR(40), COUNT NUMERIC(11, 0), RATIO NUMERIC(14, 4), ") +
                              kMoneyAndDates + "PAID LOGICAL, STORY MEMO";
    // Visual FoxPro's own binary types for the integer, the decimal and the dollar amount.
    const std::string foxPro = std::string("NAME CHAR(40), COUNT INTEGER, RATIO DOUBLE, DOLLARS CURRENCY, ") +
                               (kMoneyAndDates + std::strlen("DOLLARS NUMERIC(12, 2), ")) + "PAID LOGICAL, STORY MEMO";
    // dBase VII's binary integer, double and timestamp (the default format of a session).
    const std::string dBaseVII = std::string("NAME CHAR(40), COUNT INTEGER, RATIO DOUBLE, ") +
                                 "DOLLARS NUMERIC(12, 2), EUROS NUMERIC(12, 2), POUNDS NUMERIC(12, 2), "
                                 "KRONER NUMERIC(12, 2), SIGNED NUMERIC(12, 2), DAY DATE, DATED TIMESTAMP, "
                                 "SHOWN DATE, PAID LOGICAL, STORY MEMO";
    const struct {
        const char* format;
        std::string columns;  // the table's fields
    } variants[] = {
        {"dfdBaseIII", dBase},
        {"dfdBaseIV", dBase},
        {"dfdBaseV", dBase},
        {"dfFoxPro2", dBase},
        {"dfVisualFoxPro", foxPro},
        {"dfdBaseVII", dBaseVII},
    };
    TTestUserHome home;
    const std::string book = home.Dir().File("e2e_book.xlsx");
    std::filesystem::copy_file(kData + "e2e_book.xlsx", book);
    std::vector<std::future<TConversion>> runs;
    for (const auto& v : variants)
        runs.push_back(std::async(std::launch::async, [&] {
            return ConvertAndCompare(home, book, "Mixed", kColumns, kFields, v.format, "mixed", v.columns, 0);
        }));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(variants[i].format);
        const TConversion c = runs[i].get();
        ASSERT_EQ(c.Create.ExitCode, 0) << c.Create.Output;
        ASSERT_EQ(c.Run.ExitCode, 0) << c.Run.Output;
        if (c.Compare.ExitCode == kReaderMissing) GTEST_SKIP() << c.Compare.Output;
        EXPECT_EQ(c.Compare.ExitCode, 0) << c.Compare.Output;
    }
}

// One row with a text in a number column: the run ends "Partly" (exit code 2), the row goes to
// the bad file next to the workbook, and the other rows into the table.
TEST(ConvertEndToEnd, ARejectedRowGoesToTheBadFileAndTheOthersToTheTable) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    const std::string book = home.Dir().File("e2e_bad.xlsx");
    std::filesystem::copy_file(kData + "e2e_bad.xlsx", book);
    // The comparison leaves out sheet row 5, the rejected one.
    const TConversion c = ConvertAndCompare(
        home, book, "Bad", {"Name", "Count", "Ratio", "Price", "Day"}, {"NAME", "COUNT", "RATIO", "PRICE", "DAY"},
        "dfdBaseIII", "bad",
        "NAME CHAR(40), COUNT NUMERIC(11, 0), RATIO NUMERIC(14, 4), PRICE NUMERIC(12, 2), DAY DATE", 10,
        "--without-row=5");
    ASSERT_EQ(c.Create.ExitCode, 0) << c.Create.Output;
    EXPECT_EQ(c.Run.ExitCode, 2) << c.Run.Output;

    const std::string badFile = home.Dir().File("e2e_bad_bad.csv");
    ASSERT_TRUE(FileExists(badFile)) << c.Run.Output;
    const std::string bad = ReadFileBytes(badFile);
    // The header and the rejected row's source values, written alike (CSV, UTF-8 with BOM), so
    // the file can be mended and loaded again.
    EXPECT_EQ(bad,
              "\xEF\xBB\xBF\"Name\",\"Count\",\"Ratio\",\"Price\",\"Day\"\r\n"
              "\"\xC3\x91" "and\xC3\xBA\",\"not a number\",\"3.1416\",\"-45.1\",\"2026-07-04\"\r\n");

    if (c.Compare.ExitCode == kReaderMissing) GTEST_SKIP() << c.Compare.Output;
    EXPECT_EQ(c.Compare.ExitCode, 0) << c.Compare.Output;
}

namespace {

// The fixture of stored values (data/make_stored_values.py): sheet "dBase" for a dBase III
// table, "FoxPro" for a Visual FoxPro one; data row 11 (sheet row 12) holds the serial 60.
const std::vector<std::string> kDBaseColumns = {"Label", "Amount", "Day", "Flag", "Shown", "Formula"};
const std::vector<std::string> kDBaseFields = {"LABEL", "AMOUNT", "DAY", "FLAG", "SHOWN", "FORMULA"};
const char* const kDBaseTable =
    "LABEL CHAR(20), AMOUNT NUMERIC(20, 6), DAY DATE, FLAG LOGICAL, SHOWN CHAR(30), FORMULA NUMERIC(12, 2)";
const std::vector<std::string> kFoxProColumns = {"Label",   "Amount", "AmountF", "AmountB", "AmountY", "AmountI",
                                                 "Day",     "Moment", "Flag",    "Shown",   "Formula"};
const std::vector<std::string> kFoxProFields = {"LABEL", "AMOUNT", "AMOUNTF", "AMOUNTB", "AMOUNTY", "AMOUNTI",
                                                "DAY",   "MOMENT", "FLAG",    "SHOWN",   "FORMULA"};
const char* const kFoxProTable =
    "LABEL CHAR(20), AMOUNT NUMERIC(20, 6), AMOUNTF FLOAT(20, 6), AMOUNTB DOUBLE, AMOUNTY CURRENCY, "
    "AMOUNTI INTEGER, DAY DATE, MOMENT DATETIME, FLAG LOGICAL, SHOWN CHAR(30), FORMULA NUMERIC(12, 2)";
const char* const kSerial60Row = "12";

// The rejected row of serial 60 in the bad file, its cells as they show.
void ExpectSerial60InBadFile(const std::string& badFile, const std::string& run) {
    ASSERT_TRUE(FileExists(badFile)) << run;
    const std::string bad = ReadFileBytes(badFile);
    EXPECT_NE(bad.find("\"row 11\""), std::string::npos) << bad;
    EXPECT_NE(bad.find("\"29.02.1900\""), std::string::npos) << bad;
    EXPECT_EQ(bad.find("\"row 10\""), std::string::npos) << bad;
}

}  // namespace

// Under a German locale, numbers that show fewer digits than they hold, dates shown without
// their time, formulas saved without a value and error cells go into the numeric, date,
// logical and character fields of dBase III and Visual FoxPro: every typed field holds the
// cell's stored value as python3-openpyxl reads it, every character field the text the cell
// shows; the serial 60 (1900-02-29) is a bad row.
TEST(ConvertEndToEnd, StoredValuesOfAnXlsxFixtureArriveFieldForField) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    const std::string book = home.Dir().File("stored_values.xlsx");
    std::filesystem::copy_file(kData + "stored_values.xlsx", book);
    const std::string options =
        std::string("--without-row=") + kSerial60Row + " --texts=Shown:" + ShellQuote(kData + "stored_values_texts.tsv");
    const struct {
        const char* format;
        const char* sheet;
        const std::vector<std::string>& columns;
        const std::vector<std::string>& fields;
        const char* table;
    } variants[] = {
        {"dfdBaseIII", "dBase", kDBaseColumns, kDBaseFields, kDBaseTable},
        {"dfVisualFoxPro", "FoxPro", kFoxProColumns, kFoxProFields, kFoxProTable},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.format);
        const TConversion c = ConvertAndCompare(home, book, v.sheet, v.columns, v.fields, v.format, "stored", v.table,
                                                10, options, "de_DE.UTF-8");
        ASSERT_EQ(c.Create.ExitCode, 0) << c.Create.Output;
        EXPECT_EQ(c.Run.ExitCode, 2) << c.Run.Output;  // the row of serial 60
        EXPECT_NE(c.Run.Output.find("29 February 1900, a day that exists only in spreadsheets"), std::string::npos)
            << c.Run.Output;
        EXPECT_NE(c.Run.Output.find("formula cell(s) hold no calculated value"), std::string::npos) << c.Run.Output;
        ExpectSerial60InBadFile(home.Dir().File("stored_values_bad.csv"), c.Run.Output);
        if (c.Compare.ExitCode == kReaderMissing) GTEST_SKIP() << c.Compare.Output;
        EXPECT_EQ(c.Compare.ExitCode, 0) << c.Compare.Output;
    }
}

// The same cells saved as .xls by LibreOffice (formulas calculated, no #SPILL!), compared with
// python3-xlrd; the character fields take the cells' texts as LibreOffice saved their formats,
// so only the typed fields and the labels are compared.
TEST(ConvertEndToEnd, StoredValuesOfAnXlsFixtureArriveFieldForField) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    const std::string book = home.Dir().File("stored_values.xls");
    std::filesystem::copy_file(kData + "stored_values.xls", book);
    const std::vector<std::string> columns(kFoxProColumns.begin(), kFoxProColumns.begin() + 9);
    const std::vector<std::string> fields(kFoxProFields.begin(), kFoxProFields.begin() + 9);
    const std::string table = "LABEL CHAR(20), AMOUNT NUMERIC(20, 6), AMOUNTF FLOAT(20, 6), AMOUNTB DOUBLE, "
                              "AMOUNTY CURRENCY, AMOUNTI INTEGER, DAY DATE, MOMENT DATETIME, FLAG LOGICAL";
    const TConversion c = ConvertAndCompare(home, book, "FoxPro", columns, fields, "dfVisualFoxPro", "stored", table, 10,
                                            std::string("--without-row=") + kSerial60Row, "de_DE.UTF-8");
    ASSERT_EQ(c.Create.ExitCode, 0) << c.Create.Output;
    EXPECT_EQ(c.Run.ExitCode, 2) << c.Run.Output;
    ExpectSerial60InBadFile(home.Dir().File("stored_values_bad.csv"), c.Run.Output);
    if (c.Compare.ExitCode == kReaderMissing) GTEST_SKIP() << c.Compare.Output;
    EXPECT_EQ(c.Compare.ExitCode, 0) << c.Compare.Output;
}

// The same fixture into tables of character fields only: every cell arrives as the text it
// shows under the German locale, which the comparison works out from python3-xlrd's values and
// format codes (shown_text.py), dates by their codes with the locale's separators.
TEST(ConvertEndToEnd, ShownTextsOfAnXlsFixtureArriveCellForCell) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    TTestUserHome home;
    const std::string book = home.Dir().File("stored_values.xls");
    std::filesystem::copy_file(kData + "stored_values.xls", book);
    for (const auto* columns : {&kDBaseColumns, &kFoxProColumns}) {
        const bool dBase = columns == &kDBaseColumns;
        SCOPED_TRACE(dBase ? "dBase" : "FoxPro");
        std::vector<std::string> fields;
        std::string table;
        for (size_t i = 0; i < columns->size(); ++i) {
            fields.push_back("C" + std::to_string(i + 1));
            table += (i ? ", " : "") + fields.back() + " CHAR(60)";
        }
        const TConversion c = ConvertAndCompare(home, book, dBase ? "dBase" : "FoxPro", *columns, fields,
                                                "dfVisualFoxPro", dBase ? "shownd" : "shownf", table, 0,
                                                "--shown=de", "de_DE.UTF-8");
        ASSERT_EQ(c.Create.ExitCode, 0) << c.Create.Output;
        EXPECT_EQ(c.Run.ExitCode, 0) << c.Run.Output;
        if (c.Compare.ExitCode == kReaderMissing) GTEST_SKIP() << c.Compare.Output;
        EXPECT_EQ(c.Compare.ExitCode, 0) << c.Compare.Output;
    }
}

namespace {

const std::string kCorpusXls = std::string(QUILLMOOR_CORPUS_DIR) + "/xls/";

// Corpus workbooks that python3-xlrd cannot read, with the words of its message: no oracle.
const std::map<std::string, std::string> kNotReadByXlrd = {
    {"OOM_alloc3.xls", "AssertionError"},                        // a damaged directory (we refuse it too)
    {"gh548_incorrect_sst_unique_count.xls", "AssertionError"},  // xlrd trusts the SST's unique count
    {"issue_385.xls", "Workbook is encrypted"},                  // xlrd decrypts nothing
    {"rc4cryptoapi_password.xls", "Workbook is encrypted"},
    {"too_small.xls", "Expected BOF record"},
};

// Corpus rows that a conversion rejects, with the words of the reason: book, sheet, sheet row.
struct TRejectedRow {
    const char* book;
    const char* sheet;
    int row;
    const char* reason;
};
const TRejectedRow kRejectedRows[] = {
    {"biff5-rich-text-string.xls", "Sheet1", 3, "Character \"\xE2\x96\xA0\" (U+25A0) cannot be stored in code page 1252"},
};

struct TSheetRun {
    std::string Sheet;
    TRun Run;
    TCaptureResult Compare;
    std::vector<const TRejectedRow*> Rejected;
};

struct TBookRun {
    std::string Book;
    TCaptureResult Sheets;  // the sheets as python3-xlrd lists them
    TRun Create;
    std::vector<TSheetRun> Runs;
};

// The sheet `sheet` of `book` (a copy of the corpus workbook `name`) into `table` of `folder`,
// made with `columns` character fields, then compared.
TSheetRun ConvertCorpusSheet(const TTestUserHome& home, const std::string& name, const std::string& book,
                             const std::string& folder, const std::string& sheet, const std::string& table,
                             int columnCount) {
    TSheetRun r;
    r.Sheet = sheet;
    std::vector<std::string> columns, fields;
    for (int c = 1; c <= columnCount; ++c) {
        columns.push_back("X" + std::to_string(c));
        fields.push_back("C" + std::to_string(c));
    }
    std::string options = "--shown=us --no-header";
    for (const auto& rejected : kRejectedRows)
        if (name == rejected.book && sheet == rejected.sheet) {
            r.Rejected.push_back(&rejected);
            options += " --without-row=" + std::to_string(rejected.row);
        }
    const std::string session = folder + "_" + table + ".xlf";
    WriteFileBytes(session, Session(book, sheet, columns, fields, folder, "dfVisualFoxPro", table,
                                    int(r.Rejected.size()), false));
    r.Run = RunProgram(home, "session=" + ShellQuote(session), folder + "_" + table + ".log");
    std::string arguments = options + " " + ShellQuote(book) + " " + ShellQuote(sheet) + " " +
                            ShellQuote(TableFile(folder, table)) + " cp1252";
    for (const auto& f : fields) arguments += " " + f;
    r.Compare = RunShellCapture(std::string(kPython) + " " + ShellQuote(kCompare) + " " + arguments, home.Dir().Path());
    return r;
}

// Every sheet of `name` (a copy in `home`) into a table of its own, one character field per
// column, then the comparison of every field with the text python3-xlrd's cell shows.
TBookRun ConvertCorpusBook(const TTestUserHome& home, const std::string& name) {
    TBookRun b;
    const std::string folder = home.Dir().File(name + "_db");
    b.Book = home.Dir().File(name);
    std::filesystem::copy_file(kCorpusXls + name, b.Book);
    b.Sheets = RunShellCapture(std::string(kPython) + " " + ShellQuote(kCompare) + " --sheets " + ShellQuote(b.Book),
                               home.Dir().Path());
    if (b.Sheets.ExitCode != 0) return b;
    std::vector<std::pair<std::string, int>> sheets;
    std::string sql;
    std::istringstream lines(b.Sheets.Output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        sheets.emplace_back(line.substr(0, tab), std::stoi(line.substr(tab + 1)));
        sql += "CREATE TABLE t" + std::to_string(sheets.size()) + " (";
        for (int c = 1; c <= sheets.back().second; ++c)
            sql += (c > 1 ? ", C" : "C") + std::to_string(c) + " CHAR(254)";
        sql += ");\n";
    }
    ForceDirectories(folder);
    WriteFileBytes(folder + ".sql", sql);
    b.Create = RunProgram(home, "dbf_database=" + ShellQuote(folder) + " dbf_format=dfVisualFoxPro dest_sql=" +
                                    ShellQuote(folder + ".sql"),
                          folder + "-create.log");
    if (b.Create.ExitCode != 0) return b;
    std::vector<std::future<TSheetRun>> runs;
    for (size_t i = 0; i < sheets.size(); ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            return ConvertCorpusSheet(home, name, b.Book, folder, sheets[i].first, "t" + std::to_string(i + 1),
                                      sheets[i].second);
        }));
    for (auto& run : runs) b.Runs.push_back(run.get());
    return b;
}

}  // namespace

// Every sheet of every .xls workbook of the corpus, converted whole by the program (no header
// row, every column into a character field), holds what python3-xlrd reads: each cell's text as
// its value shows under its format code in the C locale (built-in date format 14 as the
// locale's short date). The workbooks xlrd cannot read and the rows the conversion rejects are
// named above; every other workbook, sheet and row must agree.
TEST(ConvertEndToEnd, CorpusXlsWorkbooksArriveAsXlrdShowsThem) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    if (!std::filesystem::exists(kCorpusXls)) GTEST_SKIP() << "no corpus";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kCorpusXls))
        if (e.path().extension() == ".xls") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    TTestUserHome home;
    std::vector<std::future<TBookRun>> runs;
    for (const auto& name : names)
        runs.push_back(std::async(std::launch::async, [&home, name] { return ConvertCorpusBook(home, name); }));
    int sheets = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const TBookRun b = runs[i].get();
        if (b.Sheets.ExitCode == kReaderMissing) GTEST_SKIP() << b.Sheets.Output;
        const auto notRead = kNotReadByXlrd.find(names[i]);
        if (notRead != kNotReadByXlrd.end()) {
            EXPECT_EQ(b.Sheets.ExitCode, 2) << "xlrd reads a workbook listed as unreadable: " << b.Sheets.Output;
            EXPECT_NE(b.Sheets.Output.find(notRead->second), std::string::npos) << b.Sheets.Output;
            continue;
        }
        ASSERT_EQ(b.Sheets.ExitCode, 0) << b.Sheets.Output;
        ASSERT_EQ(b.Create.ExitCode, 0) << b.Create.Output;
        for (const TSheetRun& r : b.Runs) {
            SCOPED_TRACE(r.Sheet);
            ++sheets;
            EXPECT_EQ(r.Run.ExitCode, r.Rejected.empty() ? 0 : 2) << r.Run.Output;
            for (const TRejectedRow* rejected : r.Rejected)
                EXPECT_NE(r.Run.Output.find(rejected->reason), std::string::npos) << r.Run.Output;
            EXPECT_EQ(r.Compare.ExitCode, 0) << r.Compare.Output;
        }
    }
    EXPECT_GE(sheets, 30);
}
