// A sheet read as the run converts it (all but its first rows read on a thread of their own)
// hands over every cell exactly as a whole load holds it: the corpus workbooks and a sheet
// with every kind of row compared cell for cell, and a file cut short or rows out of order
// failing at the row the reader reaches, after the rows before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "../app/SmallBook.h"
#include "../platform/TestTempDir.h"
#include "UCorvasse5.h"
#include "UException.h"
#include "UExcelReader.h"
#include "UNativeExcelObject.h"
#include "USheetRowStream.h"

namespace fs = std::filesystem;

namespace {

// Opens read large sheets in part, `headRows` rows on open, while the object lives.
class TStreaming {
public:
    explicit TStreaming(int headRows) {
        TNativeExcelObject::SetStreamLargeSheets(true);
        TNativeExcelObject::SetHeadRows(headRows);
    }
    ~TStreaming() {
        TNativeExcelObject::SetStreamLargeSheets(savedOn_);
        TNativeExcelObject::SetHeadRows(savedRows_);
    }

private:
    const bool savedOn_ = TNativeExcelObject::StreamLargeSheets();
    const int savedRows_ = TNativeExcelObject::HeadRows();
};

// What the converter sees of a cell, and the object's other getters.
struct TSeen {
    TCellKind Kind;
    double Number;
    bool Boolean, Date1904;
    std::string Text, Display, Plain;
    TXLSVariant Variant;
    bool operator==(const TSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TSeen& s) {
    return os << "kind " << int(s.Kind) << " number " << s.Number << " boolean " << s.Boolean << " 1904 "
              << s.Date1904 << " text \"" << s.Text << "\" display \"" << s.Display << "\" plain \"" << s.Plain
              << "\" variant " << s.Variant.index();
}

TSeen See(TExcelObject& book, int row, int col, TTextNeed need) {
    TCellValue cell;
    cell.TextNeed = need;
    book.GetCell(row, col, cell);
    return {cell.Kind,
            cell.Number,
            cell.Boolean,
            cell.Date1904,
            cell.Shown(),
            book.GetCellDisplayText(row, col),
            book.GetCellText(row, col),
            book.GetCellValue(row, col)};
}

// Opens `file` whole, then in part with `headRows` head rows, and compares every sheet: its
// rows, each cell with and without number texts, and its row count once settled. A file the
// whole load refuses must fail the other way too, on open or at a row.
void ExpectSameAsWhole(const std::string& file, int headRows) {
    SCOPED_TRACE(file + ", head rows " + std::to_string(headRows));
    TNativeExcelObject whole(TFormatSettings::UsEnglish());
    bool wholeOpens = true;
    try {
        whole.Open(file);
    } catch (const Exception&) {
        wholeOpens = false;
    }
    TStreaming streaming(headRows);
    TNativeExcelObject part(TFormatSettings::UsEnglish());
    if (!wholeOpens) {
        EXPECT_THROW(
            {
                part.Open(file);
                for (int i = 0; i < part.SheetNames.Count(); ++i) {
                    part.SetCurrentSheet(i);
                    part.SettleRowCount();
                }
            },
            Exception);
        return;
    }
    part.Open(file);
    ASSERT_EQ(part.SheetNames.Items(), whole.SheetNames.Items());
    for (int i = 0; i < whole.SheetNames.Count(); ++i) {
        const std::string& name = whole.SheetNames[i];
        SCOPED_TRACE("sheet " + name);
        whole.SetCurrentSheet(i);
        part.SetCurrentSheet(i);
        const int rows = whole.RowCounts[name];
        TXLSWorksheet& sheet = *whole.Workbook().GetItems(i);
        sheet.CalcDimensions();
        const int cols = std::max(sheet.GetLastCol() + 2, 2);
        try {
            for (int r = 1; r <= rows + 1; ++r) {
                ASSERT_EQ(part.HasRow(r), r <= rows) << "row " << r;
                for (int c = 1; c <= cols; ++c)
                    for (TTextNeed need : {tnAlways, tnUnlessNumber})
                        ASSERT_EQ(See(part, r, c, need), See(whole, r, c, need)) << "row " << r << " col " << c;
            }
        } catch (const Exception& e) {
            // A later row wider than the rows that named the columns stops the reader, and only
            // where the sheet is wider.
            EXPECT_NE(e.Message().find("right of the"), std::string::npos) << e.Message();
            EXPECT_GT(cols - 1, part.FirstRows[name].Count()) << e.Message();
            continue;
        }
        part.SettleRowCount();
        EXPECT_EQ(part.RowCounts[name], rows);
    }
}

const std::string kSst = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";

// A sheet with gaps between rows, a text shared and one inline, a formula saved without its
// result, an error, a boolean, and rows of blank cells after the last value (not rows of the
// sheet).
std::string MixedSheet() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>NAME</t></is></c></row>";
    for (int r = 2; r <= 40; ++r) {
        if (r % 7 == 0) continue;  // a row not in the file
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + ".25</v></c>";
        if (r % 5 == 0) xml += "<c r=\"B" + n + "\"><f>A" + n + "*2</f></c>";
        else if (r % 5 == 1) xml += "<c r=\"B" + n + "\" t=\"e\"><v>#N/A</v></c>";
        else if (r % 5 == 2) xml += "<c r=\"B" + n + "\" t=\"b\"><v>1</v></c>";
        else xml += "<c r=\"B" + n + "\" t=\"s\"><v>1</v></c>";
        xml += "</row>";
    }
    xml += "<row r=\"41\"><c r=\"A41\"/></row><row r=\"45\"><c r=\"B45\"/></row></sheetData></worksheet>";
    return xml;
}

// Rows a hand-made file may hold: cells out of order, a column given twice, cells without a
// reference, row elements whose cells name later rows (values and formulas), a row without a
// number, an array formula and its member, texts of every kind, a shared string and a date
// that do not exist, a style out of range and styled blanks.
std::string OddRowsSheet() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"E1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"B2\"><v>2</v></c><c r=\"A2\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"B3\"><v>2</v></c><c r=\"A3\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"4\"><c><v>4.5</v></c><c t=\"str\"><v>a &amp; b</v></c><c t=\"inlineStr\"><is><t>in</t></is></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>5</v></c><c r=\"B6\"><v>6</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><v>7</v></c><c r=\"C7\"><f t=\"array\" ref=\"C7:C8\">A7*2</f><v>14</v></c></row>"
        "<row r=\"8\"><c r=\"A8\"><v>8</v></c><c r=\"C8\"><v>14</v></c></row>"
        "<row r=\"9\"><c r=\"A9\" t=\"e\"><v>#NEW!</v></c><c r=\"B9\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"C9\" t=\"s\"><v>99</v></c><c r=\"D9\" t=\"d\"><v>not a date</v></c>"
        "<c r=\"E9\" t=\"d\"><v>2021-03-04T12:00:00</v></c></row>"
        "<row r=\"10\"><c r=\"A10\" s=\"999\"><v>-0</v></c><c r=\"B10\" s=\"1\"/><c r=\"C10\" t=\"str\"><v></v></c></row>"
        "<row r=\"11\"><c r=\"A11\" s=\"1\"/></row>"
        "<row r=\"12\"/>"
        "<row r=\"13\"><c r=\"A13\"><v>0.1</v></c><c r=\"B13\"><v>12345678.9012</v></c></row>"
        "<row r=\"15\"><c r=\"A15\"><f>1+1</f><v>2</v></c><c r=\"B16\"><v>3</v></c><c r=\"C17\"><f>2</f></c></row>"
        "<row><c r=\"A20\"><v>20</v></c></row>"
        "</sheetData></worksheet>";
    return xml;
}

void WriteMixedBook(const std::string& path, const std::string& sheetXml) {
    WriteSmallBook(path, sheetXml,
                   {{"xl/sharedStrings.xml",
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>ID</t></si>"
                     "<si><t>shared</t></si></sst>"},
                    {"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                         kSst + "\" Target=\"sharedStrings.xml\"/></Relationships>"}});
}


// A workbook of two sheets: "People", and "Formats", whose columns A to I hold numbers in
// cell formats of every kind (general, an amount with a currency, a date, a date and time,
// a percentage, a custom date, sections with a colour and a text, a fraction, the text format)
// and column J a text, from row 2 to `rows` + 1; dates count from 1904 with `date1904`.
void WriteFormatsBook(const std::string& path, int rows, bool date1904) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string officeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + ns + "\"><sheetData>";
    sheet += "<row r=\"1\">";
    for (char c = 'A'; c <= 'J'; ++c) sheet += std::string("<c r=\"") + c + "1\" t=\"inlineStr\"><is><t>" + c + "</t></is></c>";
    sheet += "</row>";
    for (int r = 2; r <= rows + 1; ++r) {
        const std::string n = std::to_string(r);
        // Amounts of both signs, a zero now and then, days whole and with a time of day.
        const double amount = (r % 11 == 0) ? 0 : (r % 2 ? -1 : 1) * r * 1234.56789 / 7;
        const double day = 30000 + r + (r % 3 ? (r % 97) / 97.0 : 0);
        const double values[] = {amount, amount, day, day, amount / 1000, day, amount, amount / 3, amount};
        sheet += "<row r=\"" + n + "\">";
        for (int c = 0; c < 9; ++c) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", values[c]);
            sheet += std::string("<c r=\"") + char('A' + c) + n + "\" s=\"" + std::to_string(c) + "\"><v>" + number +
                     "</v></c>";
        }
        sheet += "<c r=\"J" + n + "\" t=\"inlineStr\"><is><t>row " + n + "</t></is></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string styles =
        "<styleSheet xmlns=\"" + ns + "\"><numFmts count=\"4\">"
        "<numFmt numFmtId=\"164\" formatCode=\"#,##0.00\\ [$\xE2\x82\xAC-407]\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[Red]-0.0;0.0;&quot;zero&quot;\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"# ?/?\"/></numFmts>"
        "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
        "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"9\">"
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"22\" applyNumberFormat=\"1\"/><xf numFmtId=\"10\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" applyNumberFormat=\"1\"/><xf numFmtId=\"166\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"167\" applyNumberFormat=\"1\"/><xf numFmtId=\"49\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const std::string sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    WriteSmallBook(
        path, SheetXml(PeopleRows(3)),
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + sheetType + "\"/>"
          "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + sheetType + "\"/>"
          "<Override PartName=\"/xl/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
         {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + officeRels + "\"><workbookPr date1904=\"" +
                                 (date1904 ? "1" : "0") +
                                 "\"/><sheets><sheet name=\"People\" sheetId=\"1\" r:id=\"rId1\"/>"
                                 "<sheet name=\"Formats\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + officeRels +
              "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + officeRels +
              "/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId3\" Type=\"" + officeRels +
              "/styles\" Target=\"styles.xml\"/></Relationships>"},
         {"xl/worksheets/sheet2.xml", sheet},
         {"xl/styles.xml", styles}});
}

}  // namespace

TEST(SheetStream, EveryCorpusWorkbookReadsAsAWholeLoadDoes) {
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is missing";
    int books = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".xlsx" && ext != ".xlsm") continue;
        ++books;
        for (int headRows : {1, 2, 5}) ExpectSameAsWhole(e.path().string(), headRows);
    }
    EXPECT_GT(books, 20);
}

TEST(SheetStream, GapsBlankRowsAndEveryKindOfCellArriveAsStored) {
    TTestTempDir dir;
    const std::string book = dir.File("mixed.xlsx");
    WriteMixedBook(book, MixedSheet());
    for (int headRows : {1, 3, 7, 12, 40, 41, 60}) ExpectSameAsWhole(book, headRows);
    TStreaming streaming(3);
    TNativeExcelObject part(TFormatSettings::UsEnglish());
    part.Open(book);
    EXPECT_TRUE(part.IsSheetCut(0));
    EXPECT_EQ(part.RowCounts["Data"], -1);
    part.SetCurrentSheet(0);
    part.SettleRowCount();
    EXPECT_EQ(part.RowCounts["Data"], 40);
}

TEST(SheetStream, RowsOfOddShapesArriveAsStored) {
    TTestTempDir dir;
    const std::string book = dir.File("odd.xlsx");
    WriteMixedBook(book, OddRowsSheet());
    for (int headRows : {1, 2, 4, 6, 9}) ExpectSameAsWhole(book, headRows);
}

TEST(SheetStream, ASmallSheetIsReadWholeOnOpen) {
    TTestTempDir dir;
    const std::string book = dir.File("small.xlsx");
    WriteSmallBook(book, SheetXml(PeopleRows(5)));
    TStreaming streaming(100);
    TNativeExcelObject part(TFormatSettings::UsEnglish());
    part.Open(book);
    EXPECT_FALSE(part.IsSheetCut(0));
    EXPECT_EQ(part.RowCounts["Data"], 6);
}

// A file cut short, rows out of order and a row wider than those that name the columns fail,
// after the head, at the row the reader reaches once every row before it has been handed over.
TEST(SheetStream, AFaultAfterTheHeadFailsAtTheRowItReaches) {
    TTestTempDir dir;
    std::string shortSheet = SheetXml(PeopleRows(2000));
    shortSheet.resize(shortSheet.find("<row r=\"1501\">") + 30);
    std::string unordered = SheetXml(PeopleRows(2000));
    const size_t at = unordered.find("<row r=\"1201\">");
    unordered.insert(at, "<row r=\"900\"><c r=\"A900\"><v>1</v></c></row>");
    std::string wide = SheetXml(PeopleRows(2000));
    wide.insert(wide.find("</row><row r=\"1301\">"), "<c r=\"E1300\" t=\"inlineStr\"><is><t>x</t></is></c>");
    const struct {
        const char* name;
        std::string sheet;
        int firstMissing;  // the sheet's first row the reader can not reach
        const char* says;
    } cases[] = {
        {"cut short", shortSheet, 1501, "Can not read file"},
        {"out of order", unordered, 1201, "stands after row 1200"},
        {"wider", wide, 1300, "row 1300 holds a value in column 5, right of the 2 columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string book = dir.File(std::string(c.name) + ".xlsx");
        WriteSmallBook(book, c.sheet);
        TNativeExcelObject whole(TFormatSettings::UsEnglish());
        if (c.firstMissing == 1501) {
            EXPECT_THROW(whole.Open(book), Exception);
        }
        TStreaming streaming(10);
        TNativeExcelObject part(TFormatSettings::UsEnglish());
        part.Open(book);
        part.SetCurrentSheet(0);
        int row = 2;
        try {
            for (; part.HasRow(row); ++row) ASSERT_EQ(See(part, row, 1, tnAlways).Text, std::to_string(row - 1));
            ADD_FAILURE() << "the sheet ended at row " << row;
        } catch (const Exception& e) {
            EXPECT_EQ(row, c.firstMissing);
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
        }
        // A damaged file leaves the sheet's row count unknown; a wider row does not.
        if (c.firstMissing == 1300) {
            part.SettleRowCount();
            EXPECT_EQ(part.RowCounts["Data"], 2001);
        } else {
            EXPECT_THROW(part.SettleRowCount(), Exception);
        }
    }
}

// Through the reader: one sheet is read until it ends, its total unknown until then and settled
// after; all sheets read the workbook whole first, so that their totals are known.
TEST(SheetStream, TheReaderReadsOnUntilTheSheetEnds) {
    TTestTempDir dir;
    const std::string book = dir.File("mixed.xlsx");
    WriteMixedBook(book, MixedSheet());
    const auto readAll = [&book](const char* sheet, bool streamed, int* totalBefore) {
        TStreaming streaming(streamed ? 4 : 1000);
        TExcelReader reader(std::make_unique<TNativeExcelObject>(TFormatSettings::UsEnglish()));
        reader.SetFileName(book);
        reader.SetSheetName(sheet);
        reader.SetHasHeader(true);
        reader.Open();
        *totalBefore = reader.GetRecordCount();
        std::vector<std::string> rows;
        if (!reader.IsTotalUnknown()) reader.GotoIndex(1);
        for (; reader.HasNext(); reader.Next()) rows.push_back(reader.GetValue(0) + "|" + reader.GetValue(1));
        reader.SettleTotal();
        rows.push_back("total " + std::to_string(reader.GetRecordCount()));
        return rows;
    };
    int before = 0;
    const std::vector<std::string> whole = readAll("Data", false, &before);
    EXPECT_EQ(before, 39);
    EXPECT_EQ(whole.back(), "total 39");
    EXPECT_EQ(readAll("Data", true, &before), whole);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(readAll("ALL", true, &before), whole);
    EXPECT_EQ(before, 39);
}

// The reader thread shows the numbers of the columns marked shown, through its own read of the
// file, exactly as the caller's read shows them; other columns and cells it leaves alone.
TEST(SheetStream, NumbersOfShownColumnsAreShownByTheReaderAsTheCallerWould) {
    TTestTempDir dir;
    for (bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904 dates" : "1900 dates");
        const std::string book = dir.File(date1904 ? "formats1904.xlsx" : "formats.xlsx");
        const int rows = 1500;
        WriteFormatsBook(book, rows, date1904);
        TCorvasse5 whole(TFormatSettings::UsEnglish());
        whole.LoadFromFile(book);
        TXLSWorksheet& sheet = *whole.GetItems(1);
        auto shown = std::make_shared<TShownColumns>();
        for (int col = 0; col < 10; ++col)
            if (col != 2) shown->Mark(col);  // the date column C is not shown
        auto strings = std::make_shared<TSharedStringsHandOver>();
        strings->Give(nullptr);
        TSheetRowStream stream(book, 1, 1, TFormatSettings::UsEnglish(), strings, shown);
        std::set<std::string> formats;
        for (int row = 1; row <= rows; ++row) {
            ASSERT_TRUE(stream.Reach(row));
            for (int col = 0; col < 10; ++col) {
                SCOPED_TRACE("row " + std::to_string(row + 1) + " col " + std::to_string(col + 1));
                const TXLSStoredCell* cell = stream.Cell(col);
                ASSERT_NE(cell, nullptr);
                const TXLSShownNumber* made = stream.Shown();
                if (col == 2 || col == 9) {
                    EXPECT_EQ(made, nullptr);
                    continue;
                }
                ASSERT_NE(made, nullptr);
                std::string text;
                const bool isDate = sheet.FormatNumber(cell->Number, cell->Style, text);
                ASSERT_EQ(made->Text, text);
                ASSERT_EQ(made->IsDate, isDate);
                if (row < 40) formats.insert(text);
            }
        }
        EXPECT_FALSE(stream.Reach(rows + 1));
        // The formats made texts of their own kinds: currency, dates, percentages, colours, fractions.
        EXPECT_GT(formats.size(), 200U);
    }
}

// Through the workbook object, the columns the run shows in the rows read on open are shown by
// the stream for the rest of the sheet, and every cell reads as the whole load's.
TEST(SheetStream, ShownNumbersOfTheRestOfASheetReadAsAWholeLoadDoes) {
    TTestTempDir dir;
    const std::string book = dir.File("formats.xlsx");
    WriteFormatsBook(book, 700, false);
    for (int headRows : {2, 5, 600}) ExpectSameAsWhole(book, headRows);
}
