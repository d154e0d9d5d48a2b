#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UXLSErrorManager.h"
#include "UXLSReadCells.h"
#include "UXPGDocXLSX.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {

// A workbook's tables with four cell formats and three shared strings, and one sheet.
struct TCellsFixture {
    TXLSErrorManager errors;
    TXc12DataStyleSheet ss;
    TXc12DataSST sst{&ss};
    TXLSCellMMU cells{0, &sst, &ss};
    TXLSReadCells reader{sst, ss, &errors};
    std::vector<TXLSCellArea> merged;
    std::vector<std::string> links;

    TCellsFixture() {
        for (int i = 0; i < 3; ++i) ss.AssignDefaultParts(*ss.XFs().Add());
        sst.AppendString("zero");
        sst.AppendString("one");
        sst.AppendString("two");
        reader.OnMergedCell = [this](const TXLSCellArea& a) { merged.push_back(a); };
        reader.OnHyperlink = [this](const TCT_Hyperlink& l, const TXLSCellArea&) { links.push_back(l.location); };
    }
    void Read(const std::string& sheetData, const std::string& tail = "") {
        TXPGDocXLSX doc;
        reader.BeginSheet(cells, 0);
        reader.Attach(doc);
        doc.LoadFromBytes("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheetData>" + sheetData + "</sheetData>" + tail + "</worksheet>");
    }
    // "type:value" of the cell at an A1 reference, "none" when absent.
    std::string At(const char* ref) {
        int col, row;
        if (!RefStrToColRow(ref, col, row)) return "badref";
        TXLSCellLocator c;
        if (!cells.LocateCell(col, row, c)) return "none";
        if (cells.GetCellType(c) >= xctFloatFormula && !cells.FormulaHasResult(c)) return "f:no result";
        switch (cells.GetCellType(c)) {
        case xctBlank: return "blank";
        case xctBoolean: return std::string("b:") + (cells.GetBoolean(c) ? "1" : "0");
        case xctError: return "e:" + std::to_string(int(cells.GetError(c)));
        case xctString: return "s:" + cells.GetString(c);
        case xctFloat: return "n:" + Num(cells.GetFloat(c));
        case xctFloatFormula: return "fn:" + Num(cells.GetFormulaFloat(c));
        case xctStringFormula: return "fs:" + cells.GetFormulaString(c);
        case xctBooleanFormula: return std::string("fb:") + (cells.GetFormulaBoolean(c) ? "1" : "0");
        case xctErrorFormula: return "fe:" + std::to_string(int(cells.GetFormulaError(c)));
        default: return "?";
        }
    }
    int XF(const char* ref) {
        int col, row;
        RefStrToColRow(ref, col, row);
        TXLSCellLocator c;
        return cells.LocateCell(col, row, c) ? cells.GetStyle(c) : -1;
    }
    static std::string Num(double d) {
        char b[40];
        std::snprintf(b, sizeof b, "%.10g", d);
        return b;
    }
};

}  // namespace

TEST(ReadCells, PlainCellsByType) {
    TCellsFixture f;
    f.Read("<row r=\"1\">"
           "<c r=\"A1\" t=\"b\"><v>TRUE</v></c><c r=\"B1\" t=\"b\"><v>yes</v></c>"
           "<c r=\"C1\"><v>1.5</v></c><c r=\"D1\"><v>1,5</v></c>"
           "<c r=\"E1\" t=\"s\"><v>2</v></c><c r=\"F1\" t=\"str\"><v>a_x0009_b</v></c>"
           "<c r=\"G1\" t=\"e\"><v>#N/A</v></c><c r=\"H1\" t=\"e\"><v>#SPILL!</v></c>"
           "<c r=\"I1\" t=\"d\"><v>2021-01-01</v></c><c r=\"J1\" t=\"d\"><v>2021-01-01T12:00:00Z</v></c>"
           "<c r=\"K1\" t=\"inlineStr\"><is><t>abc</t></is></c>"
           "<c r=\"L1\" t=\"inlineStr\"><is><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></is></c>"
           "<c r=\"M1\" t=\"inlineStr\"><v>ignored</v><is><t>inline</t></is></c>"
           "<c r=\"N1\" s=\"3\"/><c r=\"O1\"/><c r=\"P1\" t=\"s\"><v>9</v></c>"
           "<c r=\"Q1\" s=\"12\"><v>4</v></c>"
           "<c r=\"R1\" t=\"e\"><v>#CALC!</v></c><c r=\"S1\" t=\"e\"><v>#NEWER!</v></c>"
           "</row>");
    const struct { const char* ref; const char* want; } cases[] = {
        {"A1", "b:1"}, {"B1", "b:0"},                 // lower-cased first; other texts are false
        {"C1", "n:1.5"}, {"D1", "n:0"},               // "." only
        {"E1", "s:two"}, {"F1", "s:a\tb"},            // escapes decoded
        {"G1", "e:7"}, {"H1", "e:10"}, {"R1", "e:11"},  // newer errors are errors of their own
        {"S1", "s:#NEWER!"},                          // an unknown error keeps its text
        {"I1", "n:44197"}, {"J1", "n:44197.5"},       // ISO dates become serial numbers
        {"K1", "s:abc"}, {"L1", "s:rich"}, {"M1", "s:inline"},
        {"N1", "blank"}, {"O1", "blank"},
        {"P1", "e:4"},                                // shared string out of range: #REF!
        {"Q1", "n:4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(f.At(c.ref), c.want);
    }
    EXPECT_EQ(f.XF("N1"), 3);
    EXPECT_EQ(f.XF("O1"), 0);
    EXPECT_EQ(f.XF("Q1"), 0);  // style out of range: the default
    EXPECT_EQ(f.errors.WarningCount(), 2);
}

TEST(ReadCells, CellsAndRowsWithoutReferencesTakeTheNextPosition) {
    TCellsFixture f;
    f.Read("<row><c><v>1</v></c><c><v>2</v></c></row>"
           "<row r=\"4\"><c><v>3</v></c><c r=\"D4\"><v>4</v></c><c><v>5</v></c></row>"
           "<row><c><v>6</v></c></row>"
           "<row ht=\"15\" customHeight=\"1\"/>");
    EXPECT_EQ(f.At("A1"), "n:1");
    EXPECT_EQ(f.At("B1"), "n:2");
    EXPECT_EQ(f.At("A4"), "n:3");
    EXPECT_EQ(f.At("D4"), "n:4");
    EXPECT_EQ(f.At("E4"), "n:5");
    EXPECT_EQ(f.At("A5"), "n:6");
    TXLSRowRecord r = f.cells.FindRow(5);
    ASSERT_TRUE(bool(r));
    EXPECT_EQ(r.Height(), 300);
    EXPECT_EQ(r.Flags(), 2);
}

// A cell whose reference lies beyond the last column or row is left out with a warning naming
// it; it is never moved onto another cell. A reference that is none at all still takes the
// next position.
TEST(ReadCells, ACellOutsideTheGridIsLeftOutWithItsReference) {
    TCellsFixture f;
    f.errors.SetSaveToList(true);
    f.Read("<row r=\"5\"><c r=\"A5\"><v>1</v></c><c r=\"XFE5\"><v>2</v></c><c r=\"B5\"><v>3</v></c>"
           "<c r=\"$XFD$5\"><v>4</v></c><c r=\"A1048577\"><v>5</v></c><c r=\"5A\"><v>6</v></c></row>");
    EXPECT_EQ(f.At("A5"), "n:1");
    EXPECT_EQ(f.At("B5"), "n:3");
    EXPECT_EQ(f.At("XFD5"), "n:4");
    EXPECT_EQ(f.At("C5"), "none");
    EXPECT_EQ(f.At("A1"), "none");  // "XFD5" was the last column: "5A" takes none after it
    std::vector<std::string> messages;
    for (const auto& m : f.errors.Messages()) messages.push_back(m.first);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "W3021: Cells: Cell \"XFE5\" lies outside the sheet and is left out",
                            "W3021: Cells: Cell \"A1048577\" lies outside the sheet and is left out",
                            "W3021: Cells: Cell reference \"5A\" is not valid; the cell takes the next position",
                            "W3021: Cells: A cell lies outside the sheet (column 16385, row 5) and is left out",
                        }));
}

TEST(ReadCells, RowRecords) {
    TCellsFixture f;
    f.Read("<row r=\"3\" ht=\"15\" customHeight=\"1\" s=\"2\" hidden=\"1\" outlineLevel=\"2\"><c r=\"A3\"/></row>"
           "<row r=\"5\" ht=\"0\"/><row r=\"6\" s=\"40\"/>");
    TXLSRowRecord r3 = f.cells.FindRow(2);
    ASSERT_TRUE(bool(r3));
    EXPECT_EQ(r3.Height(), 300);
    EXPECT_EQ(r3.Flags(), 3);
    EXPECT_EQ(r3.XF(), 2);
    EXPECT_EQ(r3.OutlineLevel(), 2);
    EXPECT_EQ(f.cells.FindRow(4).Height(), 0xFFFF);
    EXPECT_EQ(f.cells.FindRow(5).XF(), 0);  // style out of range
}

TEST(ReadCells, FormulaCellsKeepTheirCachedResults) {
    TCellsFixture f;
    f.Read("<row r=\"1\">"
           "<c r=\"A1\"><f>1+1</f><v>2</v></c>"
           "<c r=\"B1\" t=\"str\"><f>\"x\"</f><v>x_x000D_</v></c>"
           "<c r=\"C1\" t=\"b\"><f>TRUE()</f><v>1</v></c>"
           "<c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
           "<c r=\"E1\" t=\"e\"><f>SEQUENCE(2)</f><v>#SPILL!</v></c>"
           "<c r=\"F1\" t=\"d\"><f>DATE(2021,1,1)</f><v>2021-01-01</v></c>"
           "<c r=\"G1\" t=\"s\"><f>A1</f><v>1</v></c>"
           "<c r=\"H1\"><f>A1</f></c>"
           "<c r=\"I1\"><f>A1*2</f><v></v></c>"
           "<c r=\"J1\" t=\"b\"><f>A1&gt;1</f></c>"
           "<c r=\"K1\" t=\"str\"><f>\"\"</f><v></v></c>"
           "<c r=\"L1\" t=\"e\"><f>X()</f><v>#NEWER!</v></c>"
           "</row>");
    const struct { const char* ref; const char* want; } cases[] = {
        {"A1", "fn:2"}, {"B1", "fs:x\r"}, {"C1", "fb:1"}, {"D1", "fe:2"},
        {"E1", "fe:10"},     // #SPILL!: an error of its own, not a failed load
        {"F1", "fn:44197"},  // a date result
        {"G1", "fs:one"},    // a shared-string result
        {"H1", "f:no result"},  // written without calculating: no value, never 0
        {"I1", "f:no result"},
        {"J1", "f:no result"},
        {"K1", "fs:"},       // an empty text is a result
        {"L1", "fs:#NEWER!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(f.At(c.ref), c.want);
    }
    int col, row;
    RefStrToColRow("A1", col, row);
    TXLSCellLocator c;
    ASSERT_TRUE(f.cells.LocateCell(col, row, c));
    EXPECT_EQ(f.cells.GetFormulaText(c), "1+1");
}

TEST(ReadCells, SharedArrayAndDataTableFormulas) {
    TCellsFixture f;
    std::vector<std::string> encoded;
    std::vector<std::pair<int, int>> moves;
    f.reader.Hooks().Encode = [&](const std::string& text, int, std::vector<uint8_t>& ptgs) {
        encoded.push_back(text);
        ptgs.assign({1, 2, 3});
        return true;
    };
    f.reader.Hooks().Relocate = [&](std::vector<uint8_t>&, int dc, int dr) { moves.emplace_back(dc, dr); };
    f.Read("<row r=\"1\"><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*\r\n2</f><v>2</v></c>"
           "<c r=\"C1\"><f t=\"array\" ref=\"C1:C3\">A1:A3*2</f><v>7</v></c></row>"
           "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"C2\"><v>8</v></c></row>"
           "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"5\"/><v>6</v></c><c r=\"C3\" t=\"s\"><v>0</v></c></row>"
           "<row r=\"5\"><c r=\"B5\"><f t=\"shared\" si=\"0\"/><v>9</v></c></row>");
    EXPECT_EQ(encoded, std::vector<std::string>{"A1*2"});  // line breaks removed
    ASSERT_EQ(moves.size(), 1u);                           // B2 only: B5 lies outside B1:B3
    EXPECT_EQ(moves[0], std::make_pair(0, 1));
    EXPECT_EQ(f.At("B2"), "fn:4");
    EXPECT_EQ(f.At("B3"), "fn:6");  // si 5 has no master: value kept, warning
    EXPECT_EQ(f.At("B5"), "fn:9");
    EXPECT_EQ(f.At("C2"), "fn:8");  // a member of the array keeps its cached value
    EXPECT_EQ(f.At("C3"), "fs:zero");
    int col, row;
    RefStrToColRow("B2", col, row);
    TXLSCellLocator c;
    ASSERT_TRUE(f.cells.LocateCell(col, row, c));
    EXPECT_TRUE(f.cells.IsFormulaCompiled(c));
    EXPECT_EQ(f.errors.WarningCount(), 1);
}

TEST(ReadCells, SharedFormulasWithoutCompilerKeepTheMasterText) {
    TCellsFixture f;
    f.Read("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1</f><v>1</v></c></row>"
           "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
           "<row r=\"3\"><c r=\"A3\"><f t=\"dataTable\" ref=\"A3:B4\" dt2D=\"1\" r1=\"C1\"/><v>3</v></c></row>"
           "<row r=\"4\"><c r=\"B4\"><v>5</v></c></row>");
    int col, row;
    TXLSCellLocator c;
    RefStrToColRow("A1", col, row);
    ASSERT_TRUE(f.cells.LocateCell(col, row, c));
    EXPECT_EQ(f.cells.GetFormulaText(c), "B1");
    EXPECT_EQ(f.At("A2"), "fn:2");
    EXPECT_EQ(f.At("A3"), "fn:3");
    EXPECT_EQ(f.At("B4"), "fn:5");  // a data-table member
}

TEST(ReadCells, MergedCellsHyperlinksAndColumns) {
    TCellsFixture f;
    std::vector<int> cols;
    f.reader.OnCol = [&](int c1, int c2, int xf, const TCT_Col&) { cols.insert(cols.end(), {c1, c2, xf}); };
    TXPGDocXLSX doc;
    f.reader.BeginSheet(f.cells, 0);
    f.reader.Attach(doc);
    doc.LoadFromBytes("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<cols><col min=\"2\" max=\"4\" width=\"12.5\" style=\"1\" customWidth=\"1\"/>"
                      "<col min=\"0\" max=\"0\"/></cols><sheetData/>"
                      "<mergeCells><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"junk\"/></mergeCells>"
                      "<hyperlinks><hyperlink ref=\"A1\" location=\"Sheet2!A1\"/></hyperlinks></worksheet>");
    EXPECT_EQ(cols, (std::vector<int>{1, 3, 1}));
    ASSERT_EQ(f.merged.size(), 1u);
    EXPECT_EQ(f.merged[0], MakeCellArea(0, 0, 1, 1));
    EXPECT_EQ(f.links, std::vector<std::string>{"Sheet2!A1"});
}

TEST(ReadCells, IsoDates) {
    const struct { const char* text; bool ok; double serial; } cases[] = {
        {"2021-01-01", true, 44197},
        {"2021-01-01T06:00:00", true, 44197.25},
        {"2021-01-01T06:00:00.5+02:00", true, 44197.25 + 0.5 / 86400},
        {"12:00", true, 0.5},
        {"1899-12-30", true, 0},
        {"2021-13-01", false, 0},
        {"yesterday", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double s = -1;
        EXPECT_EQ(TXLSReadCells::ParseIsoDate(c.text, s), c.ok);
        if (c.ok) {
            EXPECT_NEAR(s, c.serial, 1e-9);
        }
    }
}
