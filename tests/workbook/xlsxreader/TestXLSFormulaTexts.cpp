// The formula texts of .xls workbooks: cells and defined names of a book LibreOffice wrote
// (BIFF8) and of two books written record by record (BIFF8 and BIFF5, data/formulas/
// make_biff_books.py) read back as LibreOffice reads them (data/formulas/*.txt, made once with
// LibreOffice and openpyxl), as xlsdump prints them. Where the text differs on purpose, a table
// row says what each side writes and why. Every .xls of the corpus decodes all its formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UCorvasse5.h"
#include "UException.h"
#include "UXLSXBookDump.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / "formulas";

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Keys "cell SHEET!REF" and "name NAME|SHEET"; names that repeat keep every text.
std::multimap<std::string, std::string> ReadExpected(const std::string& book) {
    std::multimap<std::string, std::string> out;
    std::ifstream in(kData / (book + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cell ", 0) == 0) {
            const size_t tab = line.find('\t');
            out.emplace(line.substr(0, tab), Unescape(line.substr(tab + 1)));
        } else if (line.rfind("name ", 0) == 0) {
            const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
            out.emplace(line.substr(0, t1) + "|" + line.substr(t1 + 1, t2 - t1 - 1), Unescape(line.substr(t2 + 1)));
        }
    }
    return out;
}

// Every formula cell and defined name of the loaded book with its text, as xlsdump prints them.
std::multimap<std::string, std::string> Decoded(TCorvasse5& book) {
    std::string dump;
    DumpWorkbook(book, dump);
    std::multimap<std::string, std::string> out;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# formula ", 0) == 0) {
            const size_t tab = line.find('\t');
            out.emplace("cell " + Unescape(line.substr(10, tab - 10)), Unescape(line.substr(tab + 1)));
        } else if (line.rfind("# name ", 0) == 0) {
            const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
            out.emplace("name " + Unescape(line.substr(7, t1 - 7)) + "|" + Unescape(line.substr(t1 + 1, t2 - t1 - 1)),
                        Unescape(line.substr(t2 + 1)));
        }
    }
    return out;
}

// A text that differs from LibreOffice's on purpose.
struct TDifference {
    const char* key;
    const char* libreOffice;
    const char* ours;
    const char* why;
};

void Compare(const std::string& book, const std::vector<TDifference>& differences,
             const std::set<std::string>& onlyOurs) {
    TCorvasse5 workbook(TFormatSettings::UsEnglish());
    workbook.LoadFromFile((kData / (book + ".xls")).string());
    const auto ours = Decoded(workbook);
    const auto expected = ReadExpected(book);
    ASSERT_FALSE(expected.empty());
    std::map<std::string, const TDifference*> table;
    for (const auto& d : differences) table[d.key] = &d;
    for (auto it = expected.begin(); it != expected.end(); it = expected.upper_bound(it->first)) {
        const std::string& key = it->first;
        SCOPED_TRACE(key);
        // Texts of one key as sets: a name that a book defines twice the same way counts once.
        const auto [from, to] = ours.equal_range(key);
        std::set<std::string> mine, theirs;
        for (auto o = from; o != to; ++o) mine.insert(o->second);
        for (auto e = it; e != expected.upper_bound(key); ++e) theirs.insert(e->second);
        if (const auto d = table.find(key); d != table.end()) {
            EXPECT_EQ(*theirs.begin(), d->second->libreOffice) << d->second->why;
            EXPECT_EQ(mine.empty() ? std::string() : *mine.begin(), d->second->ours) << d->second->why;
            continue;
        }
        EXPECT_EQ(mine, theirs);
    }
    for (const auto& [key, text] : ours) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(expected.count(key) || onlyOurs.count(key) || table.count(key)) << "not in the expected texts: " << text;
        EXPECT_EQ(text.find("error:"), std::string::npos);
    }
}

// Presentations the .xls decoder gives on its own terms, shared by the books.
const char* const kBoolean = "the book holds boolean constants (ptgBool), which LibreOffice writes as the functions "
                             "TRUE() and FALSE()";
const char* const kNumber = "numbers are written by the platform's float-to-text conversion";
const char* const kUnion = "LibreOffice writes the union operator of .xlsx formulas as \"~\"";
const char* const kNA = "the book holds the error constant #N/A (ptgErr 0x2A), which LibreOffice writes as NA()";
const char* const kMissing = "a missing argument (ptgMissArg) stays empty; LibreOffice writes 0";
const char* const kError = "the book holds this error constant (ptgErr); LibreOffice reads it as an empty formula";
const char* const kExternal = "another workbook is written with its path and name, as the SUPBOOK record holds them; "
                              "LibreOffice writes the index of its external link";

}  // namespace

TEST(XLSFormulaTexts, LibreOfficeBookAgreesWithLibreOffice) {
    const char* const xlfn = "functions newer than the format are calls of a hidden name \"_xlfn.\"...; its text "
                             "keeps the prefix";
    const char* const xlfnName = "LibreOffice writes the dots of the hidden \"_xlfn.\" names as \"_\" and no definition; "
                                 "the NAME record holds the tokens of #NAME?";
    Compare("lo_formulas",
            {
                {"cell Calc!F25", "1.5E+020", "1.5E20", kNumber},
                {"cell Calc!F26", "0.00000001", "1E-8", kNumber},
                {"cell Calc!F28", "TRUE()", "TRUE", kBoolean},
                {"cell Calc!F29", "FALSE()", "FALSE", kBoolean},
                {"cell Calc!F102", "NOT(TRUE())", "NOT(TRUE)", kBoolean},
                {"cell Calc!F125", "OR(A1,B1,TRUE())", "OR(A1,B1,TRUE)", kBoolean},
                {"cell Calc!F127", "VLOOKUP(1,A1:B5,2,FALSE())", "VLOOKUP(1,A1:B5,2,FALSE)", kBoolean},
                {"cell Calc!F145", "FIXED(1.5,1,TRUE())", "FIXED(1.5,1,TRUE)", kBoolean},
                // LibreOffice saved every error constant of its source as #N/A.
                {"cell Calc!F34", "NA()", "#N/A", kNA},
                {"cell Calc!F35", "NA()", "#N/A", kNA},
                {"cell Calc!F36", "NA()", "#N/A", kNA},
                {"cell Calc!F37", "NA()", "#N/A", kNA},
                {"cell Calc!F38", "NA()", "#N/A", kNA},
                {"cell Calc!F39", "NA()", "#N/A", kNA},
                {"cell Calc!F40", "NA()", "#N/A", kNA},
                {"cell Calc!F44", "NA()", "#N/A", kNA},
                {"cell Calc!F106", "NA()", "#N/A", kNA},
                {"cell Calc!F59", "SUM(Data!A:A)", "SUM(Data!A$1:A$65536)",
                 "a whole column is the area of all 65,536 rows of a BIFF8 sheet"},
                {"cell Calc!F62", "SUM((A1~B2~C3))", "SUM((A1,B2,C3))", kUnion},
                {"cell Calc!F123", "IF(A1,0,2)", "IF(A1,,2)", kMissing},
                {"cell Calc!F174", "IFERROR(1/0,2)", "_xlfn.IFERROR(1/0,2)", xlfn},
                {"cell Calc!F175", "SUMIFS(A1:A5,B1:B5,\">1\")", "_xlfn.SUMIFS(A1:A5,B1:B5,\">1\")", xlfn},
                {"cell Calc!F176", "COUNTIFS(A1:A5,\">1\")", "_xlfn.COUNTIFS(A1:A5,\">1\")", xlfn},
                // LibreOffice also wrote the print area as a user name "_xlnm.Print_Area", a second
                // print-area name of the sheet.
                {"name _xlnm_Print_Area|Calc", "Calc!$A$1:$D$5", "", "LibreOffice writes the dot of that name as \"_\""},
                {"name _xlfn_COUNTIFS|", "", "", xlfnName},
                {"name _xlfn_ERROR_TYPE|", "", "", xlfnName},
                {"name _xlfn_IFERROR|", "", "", xlfnName},
                {"name _xlfn_SUMIFS|", "", "", xlfnName},
            },
            {// the second cell of the array formula shows the formula of its first cell
             "cell Calc!H2", "name _xlfn.COUNTIFS|", "name _xlfn.ERROR.TYPE|", "name _xlfn.IFERROR|",
             "name _xlfn.SUMIFS|"});
}

TEST(XLSFormulaTexts, HandMadeBiff8BookAgreesWithLibreOffice) {
    Compare("biff8_formulas",
            {
                {"cell Calc!F15", "SUM((A1~B2))", "SUM((A1,B2))", kUnion},
                {"cell Calc!F16", "SUM((A1~B2))", "SUM((A1,B2))", kUnion},
                {"cell Calc!F20", "1E+020", "1E20", kNumber},
                {"cell Calc!F22", "TRUE()+FALSE()", "TRUE+FALSE", kBoolean},
                {"cell Calc!F25", "", "#NULL!", kError},
                {"cell Calc!F26", "", "#DIV/0!", kError},
                {"cell Calc!F27", "", "#VALUE!", kError},
                {"cell Calc!F28", "", "#REF!", kError},
                {"cell Calc!F29", "", "#NAME?", kError},
                {"cell Calc!F30", "", "#NUM!", kError},
                {"cell Calc!F31", "NA()", "#N/A", kNA},
                {"cell Calc!F69", "ERROR.TYPE(NA())", "ERROR.TYPE(#N/A)", kNA},
                {"cell Calc!F46", "[1]Sheet1!$A$1", "'C:\\dir\\[ext.xls]Sheet1'!$A$1", kExternal},
                {"cell Calc!F47", "SUM('[1]Other Sheet'!$A$1:$B$2)", "SUM('C:\\dir\\[ext.xls]Other Sheet'!$A$1:$B$2)",
                 kExternal},
                {"cell Calc!F54", "[1]!ExtName", "'C:\\dir\\ext.xls'!ExtName", kExternal},
                {"cell Calc!F48", "#REF!", "Data!#REF!", "an error form of a 3-D reference keeps its sheet prefix"},
                {"cell Calc!F49", "SUM(#REF!)", "SUM(Data:Sheet4!#REF!)",
                 "an error form of a 3-D reference keeps its sheet prefix"},
                {"cell Calc!F50", "#REF!", "#REF!$A$1", "a reference into a deleted sheet keeps its cell"},
                {"cell Calc!F61", "IF(A1,0,2)", "IF(A1,,2)", kMissing},
                {"cell Calc!F70", "1+2", "1  + 2", "space attributes come back where they stood"},
                {"cell Calc!F71", "(1+2)", " (1+2 )", "space attributes come back where they stood"},
            },
            {});
}

TEST(XLSFormulaTexts, HandMadeBiff5BookAgreesWithLibreOffice) {
    Compare("biff5_formulas",
            {
                {"cell Calc!F13", "", "'C:\\dir\\[ext.xls]Sheet1'!$A$1",
                 "the sheet's own link table names another workbook, which LibreOffice does not read"},
                {"cell Calc!F16", "#NAME?", "'My Sheet'!LocalN",
                 "a name of another sheet is written with that sheet; LibreOffice does not find it"},
                {"cell Calc!F20", "", "#NULL!", kError},
                {"cell Calc!F21", "", "#DIV/0!", kError},
                {"cell Calc!F22", "", "#VALUE!", kError},
                {"cell Calc!F23", "", "#REF!", kError},
                {"cell Calc!F24", "", "#NAME?", kError},
                {"cell Calc!F25", "", "#NUM!", kError},
                {"cell Calc!F26", "NA()", "#N/A", kNA},
                {"cell Calc!F27", "TRUE()", "TRUE", kBoolean},
            },
            {});
}

// The cells of a shared formula of an .xlsx hold a pointer to its first cell; each shows the
// formula moved to its own place.
TEST(XLSFormulaTexts, SharedFormulaCellsOfXlsxShowTheirOwnText) {
    const fs::path file = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx" / "shared_formula_simple.xlsx";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    TCorvasse5 book(TFormatSettings::UsEnglish());
    book.LoadFromFile(file.string());
    EXPECT_EQ(book[0]->GetAsFormula(1, 0), "A1*2");
    EXPECT_EQ(book[0]->GetAsFormula(1, 1), "A2*2");
    EXPECT_EQ(book[0]->GetAsFormula(1, 2), "A3*2");
}

// The decoder reads what real programs wrote: every formula of every .xls of the corpus that
// loads has a text, and none of them is a decoding failure.
TEST(XLSFormulaTexts, CorpusFormulasAllDecode) {
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xls";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    size_t formulas = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        TCorvasse5 book(TFormatSettings::UsEnglish());
        try {
            book.LoadFromFile(f.string());
        } catch (const Exception&) {
            continue;  // the reader's own tests check which files load
        }
        for (const auto& [key, text] : Decoded(book)) {
            SCOPED_TRACE(key);
            ++formulas;
            for (const char* failure : {"error:", "Unknown ptg", "Unknown eptg", "<Val missing>", "[ERROR]"})
                EXPECT_EQ(text.find(failure), std::string::npos) << text;
        }
    }
    EXPECT_GT(formulas, 800u);
}
