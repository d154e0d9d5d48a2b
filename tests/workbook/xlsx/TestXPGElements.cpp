// Element classes of SpreadsheetML parts: values, defaults, routing, namespaces and reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UException.h"
#include "UXPGDocXLSX.h"

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A document that records every report.
struct TDoc {
    TXPGDocXLSX doc;
    std::vector<std::string> warnings;
    TDoc() {
        doc.OnWarning = [this](const std::string& m) { warnings.push_back(m); };
    }
    void Load(const std::string& xml) { doc.LoadFromBytes(xml); }
};

std::string Wrap(const std::string& root, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " xmlns=\"" + kMain + "\" xmlns:r=\"" +
           kRel + "\">" + body + "</" + root + ">";
}

TCT_Font& FirstFont(TDoc& d, const std::string& fontXml) {
    d.Load(Wrap("styleSheet", "<fonts count=\"1\">" + fontXml + "</fonts>"));
    return d.doc.GetStylesheet()->fonts->font[0];
}

}  // namespace

TEST(XPGElements, FontPropertiesTakeSchemaDefaults) {
    TDoc d;
    TCT_Font& f = FirstFont(d, "<font><b/><i val=\"0\"/><u/><sz val=\"11\"/><name val=\"Calibri\"/></font>");
    EXPECT_TRUE(d.doc.GetStylesheet()->Available());
    EXPECT_EQ(d.doc.GetStylesheet()->fonts->count, 1);
    EXPECT_TRUE(f.b->Available());
    EXPECT_TRUE(f.b->val);
    EXPECT_TRUE(f.i->Available());
    EXPECT_FALSE(f.i->val);
    EXPECT_EQ(f.u->val, 0);  // single
    EXPECT_DOUBLE_EQ(f.sz->val, 11.0);
    EXPECT_EQ(f.name->val, "Calibri");
    EXPECT_FALSE(f.strike->Available());
    EXPECT_FALSE(f.outline->Available());
    EXPECT_FALSE(f.vertAlign->Available());
    EXPECT_EQ(f.vertAlign->val, 255);
    EXPECT_TRUE(d.warnings.empty());
}

TEST(XPGElements, AttributeValuesConvertByKind) {
    const struct {
        const char* font;
        bool bold;
        uint8_t underline;
        double size;
        int32_t rgb;
        bool colourAuto;
    } cases[] = {
        {"<b val=\"maybe\"/>", true, 4, 0, -1, false},        // odd text in a boolean property: true
        {"<b val=\"false\"/><u val=\"Double\"/>", false, 1, 0, -1, false},  // enum case ignored
        {"<u val=\"wavy\"/>", false, 0, 0, -1, false},         // no value of the enumeration
        {"<sz val=\"10,5\"/>", false, 4, 0, -1, false},        // decimal comma is no number
        {"<sz val=\"10.5\"/>", false, 4, 10.5, -1, false},
        {"<color rgb=\"FF00FF00\"/>", false, 4, 0, int32_t(0xFF00FF00), false},
        {"<color rgb=\"#00FF00\"/>", false, 4, 0, 0, false},
        {"<color rgb=\"FFFFFFFF\"/>", false, 4, 0, -1, false},  // same as absent
        {"<color auto=\"maybe\"/>", false, 4, 0, -1, false},
        {"<color auto=\"1\"/>", false, 4, 0, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        TDoc d;
        TCT_Font& f = FirstFont(d, std::string("<font>") + c.font + "</font>");
        EXPECT_EQ(f.b->val, c.bold);
        EXPECT_EQ(f.u->val, c.underline);
        EXPECT_DOUBLE_EQ(f.sz->val, c.size);
        EXPECT_EQ(f.color->rgb, c.rgb);
        EXPECT_EQ(f.color->auto_, c.colourAuto);
    }
}

TEST(XPGElements, ConversionsOfAttributeText) {
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"1e3", 0}, {"12.5", 0}, {"12 ", 0}, {"2147483648", 0}, {" 12", 12},
                {"-5", -5}, {"0x10", 16}, {"$ff", 255}, {"", 0}, {"-2147483648", INT32_MIN}};
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XPGStrToInt(c.text), c.value);
    }
    EXPECT_EQ(XPGHexToInt("CC1A"), 0xCC1A);
    EXPECT_EQ(XPGHexToInt("FF000000"), int32_t(0xFF000000));
    EXPECT_EQ(XPGHexToInt("123456789"), 0);
    EXPECT_TRUE(XPGStrToBool("TRUE"));
    EXPECT_FALSE(XPGStrToBool("TRUE "));
    EXPECT_FALSE(XPGStrToBool("yes"));
    EXPECT_DOUBLE_EQ(XPGStrToReal("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(XPGStrToReal("12,5"), 0);
    EXPECT_EQ(XPGSmlStrToEnum("stuvDouble"), 1);
    EXPECT_EQ(XPGSmlStrToEnum("STUVdouble"), 1);
    EXPECT_EQ(XPGSmlStrToEnum("stvaTop"), 0);
    EXPECT_EQ(XPGSmlStrToEnum("stssVeryHidden"), 2);
    EXPECT_EQ(XPGSmlStrToEnum("nothing"), 0);
    EXPECT_EQ(XPGSmlEnumName("ST_CellType", 6), "inlineStr");
}

TEST(XPGElements, FillsBordersAndFormats) {
    TDoc d;
    d.Load(Wrap("styleSheet",
                "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00&quot;x&quot;%\"/></numFmts>"
                "<fills count=\"3\"><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/>"
                "</patternFill></fill><fill><patternFill/></fill><fill><patternFill patternType=\"Solid\"/></fill></fills>"
                "<borders count=\"1\"><border><left style=\"thin\"><color indexed=\"64\"/></left></border></borders>"
                "<cellXfs count=\"2\"><xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\"/><xf><alignment horizontal=\"center\" wrapText=\"1\" textRotation=\"255\"/></xf>"
                "<xf/></cellXfs>"
                "<colors><indexedColors><rgbColor rgb=\"FF000000\"/><rgbColor rgb=\"FFFFFFFF\"/></indexedColors></colors>"));
    TCT_Stylesheet& s = *d.doc.GetStylesheet();
    EXPECT_EQ(s.numFmts->numFmt[0].numFmtId, 164);
    EXPECT_EQ(s.numFmts->numFmt[0].formatCode, "0.00\"x\"%");
    const TCT_PatternFill& p = *s.fills->fill[0].patternFill;
    EXPECT_EQ(p.patternType, 1);
    EXPECT_EQ(p.fgColor->rgb, int32_t(0xFFFF0000));
    EXPECT_FALSE(p.bgColor->Available());
    EXPECT_EQ(p.bgColor->indexed, -1);
    EXPECT_EQ(s.fills->fill[1].patternFill->patternType, 255);
    EXPECT_EQ(s.fills->fill[2].patternFill->patternType, 1);
    const TCT_Border& b = s.borders->border[0];
    EXPECT_EQ(b.left->style, 1);
    EXPECT_EQ(b.left->color->indexed, 64);
    EXPECT_FALSE(b.right->Available());
    EXPECT_EQ(b.right->style, 0);
    EXPECT_TRUE(b.outline);
    ASSERT_EQ(s.cellXfs->xf.Count(), 3);  // count says 2; every item is kept
    EXPECT_EQ(s.cellXfs->count, 2);
    EXPECT_EQ(s.cellXfs->xf[0].numFmtId, 14);
    EXPECT_TRUE(s.cellXfs->xf[0].applyNumberFormat);
    EXPECT_FALSE(s.cellXfs->xf[0].applyFont);
    EXPECT_EQ(s.cellXfs->xf[1].alignment->horizontal, 2);
    EXPECT_TRUE(s.cellXfs->xf[1].alignment->wrapText);
    EXPECT_EQ(s.cellXfs->xf[1].alignment->vertical, 255);
    EXPECT_EQ(s.cellXfs->xf[1].alignment->textRotation, 255);
    ASSERT_EQ(s.colors->indexedColors->rgbColor.Count(), 2);
    EXPECT_EQ(s.colors->indexedColors->rgbColor[1].rgb, -1);
    EXPECT_TRUE(d.warnings.empty());
}

namespace {

struct TCellSeen {
    std::string r;
    int row;
    uint8_t t;
    int s;
    std::string v, formula, inlineText, ref;
    uint8_t ft;
    int si;
    bool hasFormula;
};

// Parses a worksheet and records cells (with their row's number) and rows in event order.
struct TSheet {
    TDoc d;
    std::vector<TCellSeen> cells;
    std::vector<std::string> events;
    explicit TSheet(const std::string& body) {
        TCT_Worksheet& ws = *d.doc.GetWorksheet();
        TCT_Row& row = *ws.sheetData->row;
        row.OnCell = [this, &row](TCT_Cell& c) {
            cells.push_back({c.r, row.r, c.t, c.s, c.v, c.f->Text, c.is->t, c.f->ref, c.f->t, c.f->si,
                             c.f->Available()});
            events.push_back("c" + c.r);
        };
        ws.sheetData->OnRow = [this](TCT_Row& r) { events.push_back("r" + std::to_string(r.r)); };
        d.doc.OnCol = [this](TCT_Col& c) { events.push_back("col" + std::to_string(c.min)); };
        d.Load(Wrap("worksheet", body));
    }
};

}  // namespace

TEST(XPGElements, CellsFormulasAndInlineStrings) {
    TSheet s("<sheetData><row r=\"2\">"
             "<c r=\"B2\" s=\"3\" t=\"s\"><v>17</v></c>"
             "<c r=\"A1\"/>"
             "<c r=\"A3\" t=\"inlineStr\"><is><t>abc</t></is></c>"
             "<c r=\"C3\"><f t=\"shared\" ref=\"C3:C9\" si=\"0\">A3*2</f><v>4</v></c>"
             "<c r=\"C4\"><f t=\"shared\" si=\"0\"/>\n  <v>6</v></c>"
             "<c r=\"A5\"><v>1 &lt; 2</v></c>"
             "<c r=\"A6\"><vm>9</vm></c>"
             "<c r=\"A7\" t=\"inlineStr\"><is><t>x</t><t>y</t></is></c>"
             "</row></sheetData>");
    ASSERT_EQ(s.cells.size(), 8u);
    const auto& c = s.cells;
    EXPECT_EQ(c[0].r, "B2");
    EXPECT_EQ(c[0].s, 3);
    EXPECT_EQ(c[0].t, 4);
    EXPECT_EQ(c[0].v, "17");
    EXPECT_EQ(c[0].row, 2);
    EXPECT_EQ(c[1].t, 1);  // "n"
    EXPECT_EQ(c[1].v, "");
    EXPECT_FALSE(c[1].hasFormula);
    EXPECT_EQ(c[1].si, 65535);
    EXPECT_EQ(c[2].t, 6);
    EXPECT_EQ(c[2].inlineText, "abc");
    EXPECT_EQ(c[3].ft, 3);
    EXPECT_EQ(c[3].ref, "C3:C9");
    EXPECT_EQ(c[3].si, 0);
    EXPECT_EQ(c[3].formula, "A3*2");
    EXPECT_EQ(c[3].v, "4");
    EXPECT_EQ(c[4].si, 0);
    EXPECT_EQ(c[4].ref, "");
    EXPECT_EQ(c[4].formula, "");  // a self-closing tag has no content, blanks after it aside
    EXPECT_EQ(c[4].v, "6");
    EXPECT_EQ(c[5].v, "1 < 2");
    EXPECT_EQ(c[6].v, "9");
    EXPECT_EQ(c[7].inlineText, "y");
}

TEST(XPGElements, UnknownCellTypeIsReportedAndKeepsText) {
    const char* types[] = {"num", "boolean", "x"};
    for (const char* t : types) {
        SCOPED_TRACE(t);
        TSheet s(std::string("<sheetData><row r=\"1\"><c r=\"A1\" t=\"") + t + "\"><v>TRUE</v></c></row></sheetData>");
        ASSERT_EQ(s.cells.size(), 1u);
        EXPECT_EQ(s.cells[0].t, 5);  // "str": the value stays text
        EXPECT_EQ(s.cells[0].v, "TRUE");
        ASSERT_EQ(s.d.warnings.size(), 1u);
        EXPECT_EQ(s.d.warnings[0], std::string("Row 0: Invalid value \"") + t + "\" of attribute \"t\"");
    }
}

TEST(XPGElements, RowsCellsAndColumnsStreamInOrder) {
    TSheet s("<cols><col min=\"1\" max=\"2\" width=\"10.5\"/></cols><cols><col min=\"3\" max=\"3\"/></cols>"
             "<sheetData>"
             "<row r=\"3\" spans=\"1:4\" ht=\"15.5\" customHeight=\"1\"><c r=\"A3\"><v>1</v></c>"
             "<c r=\"B3\"><v>2</v></c><extLst/></row>"
             "<row r=\"4\" ht=\"15,5\"><c r=\"A4\"/></row>"
             "</sheetData>"
             "<mergeCells count=\"1\"><mergeCell ref=\"B2:D4\"/></mergeCells>"
             "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" display=\"x\"/></hyperlinks>");
    const std::vector<std::string> want = {"col1", "col3", "cA3", "cB3", "r3", "cA4", "r4"};
    EXPECT_EQ(s.events, want);
    TCT_Worksheet& ws = *s.d.doc.GetWorksheet();
    EXPECT_EQ(ws.cols.Count(), 2);
    EXPECT_EQ(s.cells[0].row, 3);
    EXPECT_EQ(s.cells[1].row, 3);
    // the last row stays readable after the parse
    EXPECT_EQ(ws.sheetData->row->r, 4);
    EXPECT_DOUBLE_EQ(ws.sheetData->row->ht, 0);
    EXPECT_EQ(ws.mergeCells->mergeCell->ref, "B2:D4");
    EXPECT_EQ(ws.hyperlinks->hyperlink->r_id, "rId1");
    EXPECT_EQ(ws.hyperlinks->hyperlink->display, "x");
    ASSERT_EQ(s.d.warnings.size(), 1u);
    EXPECT_EQ(s.d.warnings[0], "Row 0: Unknown Element \"extLst\"");
}

TEST(XPGElements, RowKeepsAttributesWhileItsCellsArrive) {
    TDoc d;
    TCT_Worksheet& ws = *d.doc.GetWorksheet();
    TCT_Row& row = *ws.sheetData->row;
    std::vector<std::string> seen;
    row.OnCell = [&](TCT_Cell& c) {
        seen.push_back(c.r + "@" + std::to_string(row.r) + "/" + std::to_string(row.ht) + "/" +
                       std::to_string(row.customHeight) + "/" + std::to_string(row.spans.GetCount()));
    };
    d.Load(Wrap("worksheet", "<sheetData><row r=\"3\" spans=\"1:4 6:7\" ht=\"15.5\" customHeight=\"1\">"
                             "<c r=\"A3\"/><c r=\"B3\"/></row></sheetData>"));
    const std::vector<std::string> want = {"A3@3/15.500000/1/2", "B3@3/15.500000/1/2"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(row.spans.GetItems(1), "6:7");
}

TEST(XPGElements, NamesMatchByNamespaceWhateverThePrefix) {
    const struct {
        const char* name;
        std::string xml;
        int cells;
        int warnings;
    } cases[] = {
        {"prefix x for the main namespace",
         std::string("<x:worksheet xmlns:x=\"") + kMain + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\">"
             "<x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         1, 0},
        {"prefix declared below the root",
         std::string("<worksheet xmlns=\"") + kMain + "\"><ns0:sheetData xmlns:ns0=\"" + kMain +
             "\"><ns0:row r=\"1\"><c r=\"A1\"><v>1</v></c></ns0:row></ns0:sheetData></worksheet>",
         1, 0},
        {"default namespace on a different prefix",
         std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:s=\"" + kMain +
             "\"><s:sheetData><row r=\"1\"><s:c r=\"A1\"><v>1</v></s:c></row></s:sheetData></worksheet>",
         1, 0},
        {"strict namespace",
         "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData><row r=\"1\">"
         "<c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>",
         1, 0},
        {"unbound prefix",
         "<x:worksheet><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         0, 5},  // x:worksheet, x:sheetData, x:row, x:c and x:v are unknown
        {"foreign namespace",
         "<worksheet xmlns=\"urn:other\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>",
         0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDoc d;
        int cells = 0;
        d.doc.GetWorksheet()->sheetData->row->OnCell = [&](TCT_Cell& cell) {
            ++cells;
            EXPECT_EQ(cell.r, "A1");
        };
        d.Load(c.xml);
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(d.doc.GetWorksheet()->Available(), c.cells > 0);
        EXPECT_EQ(int(d.warnings.size()), c.warnings);
    }
}

TEST(XPGElements, RelationshipAttributesUnderAnyPrefix) {
    TDoc d;
    d.Load(std::string("<workbook xmlns=\"") + kMain + "\"><sheets><sheet name=\"S\" sheetId=\"1\" xmlns:ns=\"" +
           kRel + "\" ns:id=\"rId3\" state=\"veryHidden\"/></sheets><externalReferences>"
           "<externalReference xmlns:q=\"" + kRel + "\" q:id=\"rId9\"/></externalReferences></workbook>");
    TCT_Workbook& wb = *d.doc.GetWorkbook();
    ASSERT_EQ(wb.sheets->sheet.Count(), 1);
    EXPECT_EQ(wb.sheets->sheet[0].r_id, "rId3");
    EXPECT_EQ(wb.sheets->sheet[0].state, 2);
    EXPECT_EQ(wb.externalReferences->externalReference[0].r_id, "rId9");
    EXPECT_TRUE(d.warnings.empty());
}

TEST(XPGElements, WorkbookPartRecordsAndDefinedNames) {
    TDoc d;
    std::vector<std::string> names;
    d.doc.GetWorkbook()->definedNames->OnDefinedName = [&](TCT_DefinedName& n) {
        names.push_back(n.name + "|" + std::to_string(n.localSheetId) + "|" + n.Text);
    };
    int closed = 0;
    d.doc.GetWorkbook()->OnDefinedNames = [&](TCT_DefinedNames&) {
        ++closed;
        EXPECT_EQ(names.size(), 2u);  // after the last name, once
    };
    d.Load(Wrap("workbook",
                "<fileSharing algorithmName=\"SHA-512\"/><workbookPr date1904=\"1\"/>"
                "<workbookProtection workbookPassword=\"CC1A\" revisionsPassword=\"CC1A\"/>"
                "<bookViews><workbookView activeTab=\"1\"/></bookViews>"
                "<definedNames><definedName name=\"a\" localSheetId=\"0\">Sheet1!$A$1</definedName>"
                "<definedName name=\"b\"/></definedNames><calcPr/>"));
    TCT_Workbook& wb = *d.doc.GetWorkbook();
    const std::vector<std::string> want = {"a|0|Sheet1!$A$1", "b|-1|"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(wb.workbookPr->date1904);
    EXPECT_EQ(wb.workbookProtection->workbookPassword, 0xCC1A);
    EXPECT_EQ(wb.workbookProtection->revisionsPassword, 0xCC1A);
    EXPECT_EQ(wb.bookViews->workbookView[0].activeTab, 1);
    EXPECT_EQ(wb.bookViews->workbookView[0].tabRatio, 600);
    EXPECT_TRUE(wb.calcPr->Available());
    EXPECT_EQ(wb.calcPr->calcId, 125725);
    EXPECT_EQ(wb.calcPr->iterateCount, 100);
    EXPECT_DOUBLE_EQ(wb.calcPr->iterateDelta, 0.001);
    EXPECT_EQ(wb.calcPr->calcMode, 1);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "Row 0: Unknown Attribute \"algorithmName\"");
    EXPECT_EQ(d.doc.Errors.LastError(), "Row 0: Unknown Attribute \"algorithmName\"");
    // a workbook part leaves the other roots empty
    EXPECT_FALSE(d.doc.GetWorksheet()->Available());
    EXPECT_FALSE(d.doc.GetStylesheet()->Available());
}

TEST(XPGElements, SharedStringsStreamOneItemAtATime) {
    TDoc d;
    std::vector<std::string> items;
    d.doc.GetSst()->OnStringItem = [&](TCT_Rst& s) {
        std::string text = s.t;
        for (const auto& run : s.r)
            text += "[" + run->t + (run->rPr->b->Available() && run->rPr->b->val ? ",b" : "") + "]";
        items.push_back(text);
    };
    d.Load(std::string("<sst xmlns=\"") + kMain + "\" xmlns:x=\"" + kMain + "\" count=\"4\" uniqueCount=\"4\">"
           "<si><t>plain</t></si>"
           "<si><r><rPr><b/></rPr><t>A</t></r><r><t xml:space=\"preserve\"> B</t></r></si>"
           "<si><t/></si>"
           "<x:si><x:t>prefixed</x:t></x:si></sst>");
    const std::vector<std::string> want = {"plain", "[A,b][ B]", "", "prefixed"};
    EXPECT_EQ(items, want);
    EXPECT_EQ(d.doc.GetSst()->count, 4);
    EXPECT_EQ(d.doc.GetSst()->uniqueCount, 4);
    EXPECT_TRUE(d.warnings.empty());  // declarations are no attributes, xml:space is skipped
}

TEST(XPGElements, CommentsAndAuthors) {
    TDoc d;
    std::vector<std::string> seen;
    TCT_Comments& root = *d.doc.GetComments();
    root.commentList->OnComment = [&](TCT_Comment& c) {
        seen.push_back(c.ref + "|" + root.authors->author.GetItems(c.authorId) + "|" + c.text->r[0].t);
    };
    d.Load(Wrap("comments", "<authors><author>Ann</author><author>Bob</author></authors><commentList>"
                            "<comment ref=\"B3\" authorId=\"1\" shapeId=\"0\"><text><r><t>hi</t></r></text></comment>"
                            "</commentList>"));
    EXPECT_EQ(seen, std::vector<std::string>{"B3|Bob|hi"});
    EXPECT_EQ(d.warnings, std::vector<std::string>{"Row 0: Unknown Attribute \"shapeId\""});
}

// Markup compatibility as a consumer that knows only SpreadsheetML: of an AlternateContent the
// first Choice whose namespaces are understood is read, else the Fallback; elements and
// attributes of ignorable namespaces and the content of extensions are skipped silently. An
// unknown element of the vocabulary's own namespace is reported and stays transparent.
TEST(XPGElements, MarkupCompatibilityAndUnknownElements) {
    TDoc d;
    d.Load(std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
           "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:x14ac=\"urn:x14ac\" "
           "xmlns:x15=\"urn:x15\" mc:Ignorable=\"x14ac\">"
           "<mc:AlternateContent><mc:Choice Requires=\"x14\"><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"
           "</mc:Choice><mc:Fallback><mergeCells><mergeCell ref=\"A2:B2\"/></mergeCells></mc:Fallback>"
           "</mc:AlternateContent>"
           "<mc:AlternateContent><mc:Choice Requires=\"r\"><drawing r:id=\"rId1\"/></mc:Choice>"
           "<mc:Fallback><drawing r:id=\"rId2\"/></mc:Fallback></mc:AlternateContent>"
           "<sheetFormatPr defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\" x15:later=\"1\"/>"
           "<x14ac:newThing><sheetCalcPr fullCalcOnLoad=\"1\"/></x14ac:newThing>"
           "<sheetViews><sheetView><selection activeCell=\"B2\"/></sheetView></sheetViews>"
           "<oddThing><printOptions gridLines=\"1\"/></oddThing>"
           "<extLst><ext uri=\"u1\" xmlns:x14=\"n1\"><x14:sparklineGroups count=\"1\"><x14:sparklineGroup/>"
           "</x14:sparklineGroups></ext></extLst></worksheet>");
    TCT_Worksheet& ws = *d.doc.GetWorksheet();
    EXPECT_EQ(ws.mergeCells->mergeCell->ref, "A2:B2");  // x14 is not understood: the fallback
    EXPECT_EQ(ws.drawing->r_id, "rId1");                // r is: the choice, and only it
    EXPECT_DOUBLE_EQ(ws.sheetFormatPr->defaultRowHeight, 15);
    EXPECT_FALSE(ws.sheetCalcPr->Available());  // inside an ignorable element
    ASSERT_EQ(ws.sheetViews->sheetView.Count(), 1);
    EXPECT_EQ(ws.sheetViews->sheetView[0].selection[0].activeCell, "B2");
    EXPECT_TRUE(ws.printOptions->gridLines);  // inside an unknown element: transparent
    ASSERT_EQ(ws.extLst->ext.Count(), 1);
    EXPECT_EQ(ws.extLst->ext[0].uri, "u1");
    const std::vector<std::string> want = {"Row 0: Unknown Attribute \"x15:later\"",
                                           "Row 0: Unknown Element \"oddThing\""};
    EXPECT_EQ(d.warnings, want);
}

TEST(XPGElements, DocumentElementRoutesToItsRoot) {
    TDoc d;
    d.Load(Wrap("worksheet", "<dimension ref=\"A1:C3\"/>"));
    EXPECT_TRUE(d.doc.GetWorksheet()->Available());
    EXPECT_EQ(d.doc.GetWorksheet()->dimension->ref, "A1:C3");
    ASSERT_EQ(d.doc.Root().NsList.GetCount(), 2);
    EXPECT_EQ(d.doc.Root().NsList.GetItems(0), std::string("xmlns=\"") + kMain + "\"");
    EXPECT_FALSE(d.doc.GetWorkbook()->Available());
    EXPECT_FALSE(d.doc.GetSst()->Available());

    EXPECT_EQ(d.doc.FilledRoot(), d.doc.GetWorksheet());

    TDoc other;
    other.Load("<sts/>");  // same byte sum as sst: not taken for it
    EXPECT_FALSE(other.doc.GetSst()->Available());
    EXPECT_EQ(other.doc.FilledRoot(), nullptr);
    EXPECT_EQ(other.warnings, std::vector<std::string>{"Row 0: Unknown Element \"sts\""});
}

TEST(XPGElements, ConditionalFormatValuesAndExtensions) {
    // these classes sit below rules whose classes come later; parse them through a dxf-free
    // path: the extension list of a style sheet and a stand-alone check of defaults
    TDoc d;
    d.Load(Wrap("styleSheet", "<extLst><ext foo=\"1\" uri=\"u1\"/></extLst>"));
    EXPECT_EQ(d.doc.GetStylesheet()->extLst->ext[0].uri, "u1");
    EXPECT_EQ(d.warnings, std::vector<std::string>{"Row 0: Unknown Attribute \"foo\""});
    TCT_DataBar bar(&d.doc);
    EXPECT_EQ(bar.minLength, 10);
    EXPECT_EQ(bar.maxLength, 90);
    EXPECT_TRUE(bar.showValue);
    TCT_IconSet icons(&d.doc);
    EXPECT_EQ(icons.iconSet, 3);
    TCT_Cfvo cfvo(&d.doc);
    EXPECT_EQ(cfvo.type, 255);
    EXPECT_TRUE(cfvo.gte);
}

TEST(XPGElements, EndTagWithoutStartRaises) {
    TDoc d;
    EXPECT_THROW(d.Load("<a/></b>"), Exception);
}

TEST(XPGElements, PlainListsOwnItemsOfAnyClassInOrder) {
    TXPGDocXLSX doc;
    TXPGBaseList list;
    TXPGBase* items[3] = {list.Add(std::make_unique<TCT_Font>(&doc)), list.Add(std::make_unique<TCT_Color>(&doc)),
                          list.Add(std::make_unique<TCT_Font>(&doc))};
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(&list.GetItems(2), items[2]);
    EXPECT_NE(dynamic_cast<TCT_Color*>(&list.GetItems(1)), nullptr);
    EXPECT_THROW(list.GetItems(3), Exception);
    list.CheckAssigned();
}
