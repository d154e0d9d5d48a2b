#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "UException.h"
#include "UStreams.h"
#include "UCorvasse5.h"
#include "UXc12DataComments.h"
#include "UXc12FileData.h"
#include "UOPCContainer.h"
#include "UXLSErrorManager.h"
#include "UXLSXPackageData.h"
#include "UXpgSimpleDOM.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DefinedNames.h"
#include "UXc12DataSST.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"
#include "UXLSXBookDump.h"
#include "../../platform/TestTempDir.h"

namespace fs = std::filesystem;

namespace {

const char* kPython = "/usr/bin/python3";

bool HavePython() { return ::access(kPython, X_OK) == 0; }

// Writes a zip whose entries are given as a Python dict literal of name: text.
bool MakeZip(const fs::path& file, const std::string& entries) {
    const fs::path script = file.string() + ".py";
    std::ofstream(script) << "import zipfile\nwith zipfile.ZipFile(r'" << file.string()
                          << "', 'w', zipfile.ZIP_DEFLATED) as z:\n    for k, v in (" << entries
                          << ").items():\n        z.writestr(k, v)\n";
    return std::system((std::string(kPython) + " '" + script.string() + "'").c_str()) == 0;
}

// A package with a workbook of the given sheets (entries of <sheets>), their relationships and
// parts; `parts` adds entries (Python dict items).
std::string Package(const std::string& sheets, const std::string& rels, const std::string& parts) {
    const std::string ns = "http://schemas.openxmlformats.org/";
    return "{'[Content_Types].xml': '<Types xmlns=\"" + ns + "package/2006/content-types\"/>',"
           "'_rels/.rels': '<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" "
           "Type=\"" + ns + "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>',"
           "'xl/workbook.xml': '<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
           "officeDocument/2006/relationships\"><sheets>" + sheets + "</sheets></workbook>',"
           "'xl/_rels/workbook.xml.rels': '<Relationships xmlns=\"" + ns + "package/2006/relationships\">" + rels +
           "</Relationships>'," + parts + "}";
}

std::string Rel(const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/" + type + "\" Target=\"" + target + "\"/>";
}

const char* kSheetXml =
    "'<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\"><v>42</v></c></row></sheetData><drawing r:id=\"rId9\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></worksheet>'";

}  // namespace

// Dialog and macro sheets keep their place without cells; a chartsheet likewise; a missing
// drawing the worksheet names is no failure (nothing reads it yet).
TEST(ReadXLSX, SheetKindsKeepTheirPlaces) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const TTestTempDir s;
    const fs::path file = fs::path(s.Path()) / "kinds.dat";
    ASSERT_TRUE(MakeZip(file, Package(
        "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Dlg\" sheetId=\"2\" r:id=\"rId2\"/>"
        "<sheet name=\"Chart\" r:id=\"rId3\"/><sheet name=\"More\" sheetId=\"7\" state=\"hidden\" r:id=\"rId4\"/>",
        Rel("rId1", "worksheet", "worksheets/sheet1.xml") + Rel("rId2", "dialogsheet", "dialogsheets/d1.xml") +
            Rel("rId3", "chartsheet", "chartsheets/c1.xml") + Rel("rId4", "worksheet", "worksheets/sheet2.xml"),
        std::string("'xl/worksheets/sheet1.xml': ") + kSheetXml + ", 'xl/worksheets/sheet2.xml': " + kSheetXml +
            ", 'xl/worksheets/_rels/sheet1.xml.rels': '<Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\">" + Rel("rId9", "drawing", "../drawings/missing.xml") +
            Rel("rId8", "comments", "../comments1.xml") + "</Relationships>'" +
            ", 'xl/worksheets/_rels/sheet2.xml.rels': '<Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\">" + Rel("rId1", "comments", "../missing_comments.xml") + "</Relationships>'" +
            ", 'xl/comments1.xml': '<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<authors><author>Ann</author><author>Bob</author></authors><commentList><comment ref=\"B2\" authorId=\"1\">"
            "<text><r><rPr><b/><sz val=\"9\"/><rFont val=\"Unheard Of\"/></rPr><t>Bob:</t></r><r><t> hi</t></r></text>"
            "</comment></commentList></comments>'")));
    TCorvasse5 book(TFormatSettings::UsEnglish());
    ASSERT_NO_THROW(book.LoadFromFile(file.string()));  // a zip named .dat is read as .xlsx
    ASSERT_EQ(book.GetCount(), 4);
    EXPECT_FALSE(book[1]->Data()->IsChartSheet());
    EXPECT_TRUE(book[2]->Data()->IsChartSheet());
    EXPECT_EQ(book[1]->Data()->Name(), "Dlg");
    EXPECT_EQ(book[2]->Data()->SheetId(), 3);  // no sheetId: the next number
    EXPECT_EQ(book[3]->Data()->State(), x12vHidden);
    EXPECT_EQ(book[3]->Data()->SheetId(), 7);
    for (int i : {0, 3}) EXPECT_EQ(book[i]->GetAsString(0, 0), "42");
    EXPECT_EQ(book[1]->Data()->Cells().GetLastRow(), -1);
    EXPECT_EQ(book[2]->Data()->Cells().GetLastRow(), -1);
    // Comments: rich text whose font the style sheet lacks; a missing comments part is a warning.
    TXc12Comments& comments = book[0]->Data()->Comments();
    ASSERT_EQ(comments.Count(), 1);
    EXPECT_EQ(comments.GetItems(0).Text, "Bob: hi");
    EXPECT_EQ(comments.GetItems(0).Col(), 1);
    EXPECT_EQ(comments.GetItems(0).Row(), 1);
    ASSERT_NE(comments.GetItems(0).GetAuthor(), nullptr);
    EXPECT_EQ(comments.GetItems(0).GetAuthor()->Name, "Bob");
    EXPECT_EQ(comments.GetItems(0).FontRuns.size(), 2u);
    EXPECT_EQ(book[3]->Data()->Comments().Count(), 0);
    EXPECT_GE(book.Errors().WarningCount(), 2);  // the dialog sheet and the missing comments
    // Parts that were read are not kept again; the dialog sheet, which was not, is.
    TXc12FileData& files = book.Manager()->FileData();
    std::vector<std::string> kept;
    for (TXLSSavedFileDataList* l : {&files.PackageParts(), &files.WorkbookParts()})
        for (int i = 0; i < l->Count(); ++i) kept.push_back(l->GetItems(i).PartName);
    for (const std::string& k : kept) EXPECT_EQ(k.find("worksheets/sheet"), std::string::npos) << k;
    EXPECT_NE(std::find_if(kept.begin(), kept.end(), [](const std::string& k) { return k.find("d1.xml") != std::string::npos; }),
              kept.end());
}

// The package data of the .xlsx reader keeps in the file data every part the reader left.
TEST(XLSXPackageData, KeepsThePartsTheReaderLeft) {
    TXc12FileData fd;
    TXLSXPackageData& package = TXLSXPackageData::Of(fd);
    EXPECT_EQ(&TXLSXPackageData::Of(fd), &package);
    const std::string path = std::string(QUILLMOOR_CORPUS_DIR) + "/xlsx/inventory-table.xlsx";
    TFileStream stream(path, TFileMode::OpenRead);
    package.OpenPackage(fd, stream);
    TOPC_XLSX& pkg = package.Package();
    ASSERT_NE(pkg.Workbook(), nullptr);
    std::vector<TOPCItem*> sheets;
    pkg.Workbook()->FindAllOfType(OPCRelType::Worksheet, sheets);
    ASSERT_FALSE(sheets.empty());
    // As the reader leaves it: the workbook and its sheets read, the first sheet's id known.
    pkg.Workbook()->SetUsed(true);
    for (TOPCItem* s : sheets) s->SetUsed(true);
    fd.AddSheetId(sheets[0]->GetRId());
    TXLSErrorManager errors;
    EXPECT_NO_THROW(package.CollectUnreadParts(fd, &errors));
    TXLSSavedFileDataSheet* kept = fd.SheetData(sheets[0]->GetRId());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->Tables.Count(), 1);
    EXPECT_EQ(kept->Tables.GetItems(0).RelType, OPCRelType::Table);
    EXPECT_NE(kept->Tables.GetItems(0).Data, nullptr);
    EXPECT_GT(fd.WorkbookParts().Count(), 0);  // styles, theme, shared strings: unread here
    for (int i = 0; i < fd.PackageParts().Count(); ++i)
        EXPECT_EQ(fd.PackageParts().GetItems(i).PartName.find("app.xml"), std::string::npos);

    // Parts below a sheet whose id was not recorded: a warning, never a failed load.
    TXc12FileData fd2;
    TFileStream stream2(path, TFileMode::OpenRead);
    TXLSXPackageData::Of(fd2).OpenPackage(fd2, stream2);
    TXLSErrorManager errors2;
    EXPECT_NO_THROW(TXLSXPackageData::Of(fd2).CollectUnreadParts(fd2, &errors2));
    EXPECT_GE(errors2.WarningCount(), 1);
}

TEST(ReadXLSX, BrokenPackagesFailClearly) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const TTestTempDir s;
    const struct { const char* name; std::string entries; const char* message; } cases[] = {
        {"missing_sheet.xlsx", Package("<sheet name=\"A\" sheetId=\"1\" r:id=\"rId5\"/>", "", "'x': ''"),
         "Can not find worksheet in OPC"},
        {"no_workbook.xlsx", "{'[Content_Types].xml': '<Types/>'}", "Can not find workbook in OPC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(s.Path()) / c.name;
        ASSERT_TRUE(MakeZip(file, c.entries));
        TCorvasse5 book(TFormatSettings::UsEnglish());
        try {
            book.LoadFromFile(file.string());
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A password-protected .xlsx is a compound document holding the encrypted package: it says so,
// rather than failing as a damaged .xls.
TEST(ReadXLSX, AnEncryptedPackageSaysItIsPasswordProtected) {
    const fs::path file = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx" / "pass_protected.xlsx";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    TCorvasse5 book(TFormatSettings::UsEnglish());
    try {
        book.LoadFromFile(file.string());
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), file.string() + ": The workbook is password-protected (an encrypted .xlsx package); "
                                               "the program can not open it. Save a copy without the password and "
                                               "convert that.");
    }
}

TEST(ReadXLSX, SignaturesDecideTheReader) {
    const TTestTempDir s;
    const struct { const char* name; std::string bytes; const char* message; } cases[] = {
        {"book.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
         "compound"},
        {"book.xls", "just text", "File is not an Excel workbook"},
    };
    // A zip package named .xls is read as .xlsx.
    const fs::path corpusBook = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx" / "date.xlsx";
    if (fs::exists(corpusBook)) {
        fs::copy_file(corpusBook, fs::path(s.Path()) / "really_xlsx.xls");
        TCorvasse5 book(TFormatSettings::UsEnglish());
        ASSERT_NO_THROW(book.LoadFromFile((fs::path(s.Path()) / "really_xlsx.xls").string()));
        EXPECT_EQ(book[0]->GetAsFmtString(0, 0), "2021-01-01");
    }
    // A compound document named .xlsx is read as .xls.
    const fs::path corpusXls = fs::path(QUILLMOOR_CORPUS_DIR) / "xls" / "plain.xls";
    if (fs::exists(corpusXls)) {
        fs::copy_file(corpusXls, fs::path(s.Path()) / "really_xls.xlsx");
        TCorvasse5 book(TFormatSettings::UsEnglish());
        ASSERT_NO_THROW(book.LoadFromFile((fs::path(s.Path()) / "really_xls.xlsx").string()));
        EXPECT_EQ(book[0]->GetAsString(0, 0), "lorem ipsum");
        EXPECT_EQ(book[0]->GetAsString(1, 0), "3");
    }
    // A plain BIFF2 worksheet (BOF, one NUMBER cell 2.25 at A1, EOF) has no container at all.
    {
        const std::string biff2("\x09\x00\x04\x00\x02\x00\x10\x00"
                                "\x03\x00\x0F\x00\x00\x00\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00\x00\x00\x02\x40"
                                "\x0A\x00\x00\x00", 31);
        std::ofstream(fs::path(s.Path()) / "plain_biff2.xls", std::ios::binary) << biff2;
        TCorvasse5 book(TFormatSettings::UsEnglish());
        ASSERT_NO_THROW(book.LoadFromFile((fs::path(s.Path()) / "plain_biff2.xls").string()));
        EXPECT_EQ(book[0]->GetAsString(0, 0), "2.25");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(s.Path()) / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        TCorvasse5 book(TFormatSettings::UsEnglish());
        try {
            book.LoadFromFile(file.string());
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Every workbook of the corpus loads or fails with a clear message; the values of those that
// load equal what openpyxl reads.
TEST(ReadXLSX, CorpusAgreesWithOpenpyxl) {
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const TTestTempDir s;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // The workbooks that are refused, with a part of their message; every other one loads.
    const std::map<std::string, std::string> refused = {
        {"issue252.xlsx", "is damaged: it inflates to more than its stated 697 bytes"},  // a wrong size in the zip
        {"issue_530.xlsx", "Can not find workbook in OPC"},  // its workbook part is named differently
        {"pass_protected.xlsx", "The workbook is password-protected"},  // an encrypted package
    };
    std::string args;
    size_t failed = 0;
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        SCOPED_TRACE(name);
        const auto refusal = refused.find(name);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        try {
            book.LoadFromFile(f.string());
        } catch (const Exception& e) {
            ++failed;
            ASSERT_NE(refusal, refused.end()) << e.what();
            EXPECT_NE(std::string(e.what()).find(refusal->second), std::string::npos) << e.what();
            continue;
        }
        EXPECT_EQ(refusal, refused.end()) << "loaded, but expected to fail";
        std::string dump;
        DumpWorkbook(book, dump);
        const fs::path out = fs::path(s.Path()) / (f.filename().string() + ".txt");
        std::ofstream(out, std::ios::binary) << dump;
        args += " '" + f.string() + "' '" + out.string() + "'";
    }
    EXPECT_EQ(failed, refused.size());
    if (!HavePython() || std::system((std::string(kPython) + " -c 'import openpyxl' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "openpyxl is missing";
    const std::string cmd = std::string(kPython) + " " + QUILLMOOR_TEST_SOURCE_DIR + "/xlsx_model_oracle.py" + args;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the oracle printed the differences above";
}

TEST(ReadXLSX, NewComponentHasOneSheet) {
    TCorvasse5 book(TFormatSettings::UsEnglish());
    ASSERT_EQ(book.GetCount(), 1);
    EXPECT_EQ(book[0]->GetName(), "Sheet1");
    EXPECT_EQ(book.Version(), xvExcel2007);
}

// Merged cells and hyperlinks of real files reach the worksheets; a hyperlink's address is
// its relationship's target, else its location.
TEST(ReadXLSX, MergedCellsAndHyperlinksOfCorpusFiles) {
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    TCorvasse5 merged(TFormatSettings::UsEnglish());
    merged.LoadFromFile((corpus / "merge_cells.xlsx").string());
    TXc12MergedCells& m = merged[0]->Data()->MergedCells();
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.GetItems(1)->GetCol1(), 0);
    EXPECT_EQ(m.GetItems(1)->GetRow1(), 1);
    EXPECT_EQ(m.GetItems(1)->GetRow2(), 3);

    TCorvasse5 links(TFormatSettings::UsEnglish());
    links.LoadFromFile((corpus / "hyperlinks.xlsx").string());
    TXc12Hyperlinks& h = links[0]->Data()->Hyperlinks();
    ASSERT_GE(h.Count(), 4);
    EXPECT_EQ(h.GetItems(0).Address, "https://github.com/tafia/calamine");
    EXPECT_EQ(h.GetItems(1).Tooltip, "Email Foo");
    EXPECT_EQ(h.GetItems(1).Ref, MakeCellArea(1, 0, 2, 1));
    EXPECT_EQ(h.GetItems(2).Display, "Rust Programming Language");
    EXPECT_EQ(h.GetItems(3).Address, "'Sheet2'!B5");
}

TEST(ReadXLSX, WorkbookPartSettingsNamesAnd1904Dates) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const TTestTempDir s;
    const fs::path file = fs::path(s.Path()) / "wb.xlsx";
    std::string pkg = Package("<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>", Rel("rId1", "worksheet", "worksheets/sheet1.xml"),
                              "'xl/worksheets/sheet1.xml': '<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                              "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"d\"><v>2021-01-01</v>"
                              "</c></row></sheetData></worksheet>'");
    // The workbook element of Package() gets the settings before its sheets.
    const std::string at = "<sheets>";
    pkg.replace(pkg.find(at), at.size(),
                "<workbookPr date1904=\"1\"/><bookViews><workbookView activeTab=\"0\"/><workbookView xWindow=\"5\"/>"
                "</bookViews><sheets>");
    const std::string end = "</sheets>";
    pkg.replace(pkg.find(end), end.size(),
                "</sheets><definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Data!$A$1:$B$2"
                "</definedName><definedName name=\"Total\">Data!$A$1</definedName></definedNames>"
                "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>");
    ASSERT_TRUE(MakeZip(file, pkg));
    TCorvasse5 book(TFormatSettings::UsEnglish());
    ASSERT_NO_THROW(book.LoadFromFile(file.string()));
    TXc12DataWorkbook& wb = book.Manager()->Workbook();
    EXPECT_TRUE(wb.WorkbookPr.Date1904);
    ASSERT_EQ(wb.BookViews.Count(), 2);
    EXPECT_EQ(wb.BookViews.GetItems(1).XWindow, 5);
    EXPECT_EQ(wb.CalcPr.CalcId, 191029);
    EXPECT_TRUE(wb.CalcPr.FullCalcOnLoad);
    TXLSNames& names = wb.DefinedNames();
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.GetItems(0).BuiltIn, bnPrintArea);
    EXPECT_EQ(names.GetItems(0).LocalSheetId, 0);
    EXPECT_EQ(names.GetItems(0).ContentText(), "Data!$A$1:$B$2");
    EXPECT_EQ(names.GetItems(1).Name, "Total");
    // Names are compiled after the load: the print area is an area of the first sheet.
    EXPECT_EQ(names.GetItems(0).RefKind, xnrkArea);
    EXPECT_EQ(names.GetItems(0).Ref.SheetIndex, 0);
    EXPECT_EQ(names.GetItems(0).Ref.Col2, 1);
    EXPECT_EQ(names.GetItems(0).Ref.Row2, 1);
    EXPECT_EQ(names.GetItems(1).RefKind, xnrkCell);
    // A date cell of a 1904 workbook is the serial of that date system.
    EXPECT_EQ(book[0]->GetAsString(0, 0), "42735");
    EXPECT_EQ(wb.Sheets.Count(), 0);  // the sheet entries became worksheets
}

// Pivot caches of the workbook part are kept: the definition as a node tree, the records
// as bytes.
TEST(ReadXLSX, PivotCachesAreKept) {
    const fs::path file = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx" / "pivots.xlsx";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    TCorvasse5 book(TFormatSettings::UsEnglish());
    book.LoadFromFile(file.string());
    TXLSPivotCacheDefinitions& caches = book.Manager()->Workbook().PivotCaches();
    ASSERT_GT(caches.Count(), 0);
    EXPECT_GT(caches.GetItems(0)->XML().Root().GetCount(), 0);
    EXPECT_NE(caches.GetItems(0)->Records.find("pivotCacheRecords"), std::string::npos);
}

namespace {
// A one-sheet package with the shared-string items `items` and a sheet of their first two
// (A1, A2) and an inline text (A3).
std::string SharedStringsPackage(const std::string& items, const char* sstTail = "</sst>") {
    return Package("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>",
                   Rel("rId1", "worksheet", "worksheets/sheet1.xml") + Rel("rId2", "sharedStrings", "sharedStrings.xml"),
                   std::string("'xl/sharedStrings.xml': '<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                               "2006/main\">") + items + sstTail + "',"
                   "'xl/worksheets/sheet1.xml': '<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                   "2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" "
                   "t=\"s\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>own</t></is></c></row>"
                   "</sheetData></worksheet>'");
}
}  // namespace

// A second model of the same file takes the first one's shared strings instead of reading the
// part; texts the file holds inline are its own. Strings with formatted text, or whose part
// warned, are not given: the second model reads the part itself.
TEST(ReadXLSX, SharedStringsAreHandedToASecondModel) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const TTestTempDir s;
    const struct { const char* name; const char* items; bool given; } cases[] = {
        {"plain.xlsx", "<si><t>alpha</t></si><si><t>beta</t></si><si><t>own</t></si>", true},
        {"rich.xlsx", "<si><t>alpha</t></si><si><r><rPr><b/></rPr><t>beta</t></r></si>", false},
        {"warned.xlsx", "<si><t>alpha</t></si><si><t>beta</t><bogus/></si>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(s.Path()) / c.name;
        ASSERT_TRUE(MakeZip(file, SharedStringsPackage(c.items)));
        TCorvasse5 first(TFormatSettings::UsEnglish());
        bool called = false;
        std::shared_ptr<const TXc12LoadedStrings> given;
        first.Manager()->OnSharedStringsRead = [&](std::shared_ptr<const TXc12LoadedStrings> strings) {
            called = true;
            given = std::move(strings);
        };
        ASSERT_NO_THROW(first.LoadFromFile(file.string()));
        EXPECT_TRUE(called);
        EXPECT_EQ(given != nullptr, c.given);
        if (!given) continue;
        EXPECT_EQ(given, first.Manager()->SST().Loaded());

        TCorvasse5 second(TFormatSettings::UsEnglish());
        second.Manager()->SharedStringsFrom = [&] { return given; };
        ASSERT_NO_THROW(second.LoadFromFile(file.string()));
        EXPECT_EQ(second.Manager()->SST().Loaded(), given);
        for (TCorvasse5* book : {&first, &second}) {
            EXPECT_EQ(book->GetItems(0)->GetAsString(0, 0), "alpha");
            EXPECT_EQ(book->GetItems(0)->GetAsString(0, 1), "beta");
            EXPECT_EQ(book->GetItems(0)->GetAsString(0, 2), "own");
            // The inline text equals a loaded string, which it reuses.
            EXPECT_EQ(book->Manager()->SST().Count(), 3);
        }
    }
}

// A shared-string part cut short fails the load: its missing strings would read as empty texts.
TEST(ReadXLSX, ASharedStringPartCutShortFailsTheLoad) {
    if (!HavePython()) GTEST_SKIP() << kPython << " is missing";
    const TTestTempDir s;
    const fs::path file = fs::path(s.Path()) / "cut.xlsx";
    ASSERT_TRUE(MakeZip(file, SharedStringsPackage("<si><t>alpha</t></si><si><t>beta</t></si>", "")));
    TCorvasse5 book(TFormatSettings::UsEnglish());
    try {
        book.LoadFromFile(file.string());
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("The part ends before its elements are closed"), std::string::npos)
            << e.what();
    }
}
