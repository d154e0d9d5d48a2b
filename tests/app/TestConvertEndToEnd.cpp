// The product's main job run whole through the built program: a table made by a CREATE TABLE
// script (dest_sql), then a session that loads a workbook's sheet into it; every value of the
// table is then compared with the workbook by readers independent of Quillmoor
// (compare_dbf_with_book.py: python3-openpyxl on one side, python3-dbf or pgdbf on the other).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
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
std::string Session(const std::string& book, const char* sheet, const std::vector<std::string>& columns,
                    const std::vector<std::string>& fields, const std::string& folder, const char* format,
                    const char* table, int errorsToAllow) {
    std::string numbers, names, dest;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string sep = i ? "|" : "";
        numbers += sep + std::to_string(i + 1);
        names += sep + columns[i];
        dest += sep + fields[i] + "**auto detect*";
    }
    return "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\nColumns=" + numbers +
           "\r\nSelectedColumnNames=" + names + "\r\nMapColumns=1\r\nSourceFile=" + book + "\r\nSheet=" + sheet +
           "\r\nHeader=1\r\nDestTable=" + table + "\r\nLoadType=Append\r\nSaveTo=Database Table\r\nDestFields=" +
           dest + "\r\nLoadRowsType=All\r\nSkipRows=1\r\nErrorsToAllow=" + std::to_string(errorsToAllow) +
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
