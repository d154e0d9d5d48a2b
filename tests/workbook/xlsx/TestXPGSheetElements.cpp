// Element classes of the sheet-level vocabulary (filters, views, print settings, features,
// tables), of external-link parts and of the application properties: values, defaults and
// the way repeating and text-only children are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UXPGDocDocPropsApp.h"
#include "UXPGDocXLSX.h"
#include "UXPGDocXLink.h"

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A worksheet part with `body` inside its root; every report is kept.
struct TSheet {
    TXPGDocXLSX doc;
    std::vector<std::string> warnings;
    explicit TSheet(const std::string& body, const char* root = "worksheet") {
        doc.OnWarning = [this](const std::string& m) { warnings.push_back(m); };
        doc.LoadFromBytes(std::string("<") + root + " xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" + body +
                          "</" + root + ">");
    }
    TCT_Worksheet& ws() { return *doc.GetWorksheet(); }
};

}  // namespace

TEST(XPGSheetElements, AutoFiltersAndSortStates) {
    TSheet s("<autoFilter ref=\"A1:C10\"><filterColumn colId=\"1\"><filters calendarType=\"gregorian\">"
             "<filter val=\"x\"/><filter val=\"y\"/><dateGroupItem year=\"2021\" month=\"3\" dateTimeGrouping=\"month\"/>"
             "</filters></filterColumn><filterColumn colId=\"2\"><customFilters and=\"1\">"
             "<customFilter operator=\"greaterThan\" val=\"5\"/><customFilter operator=\"lessThan\" val=\"9\"/>"
             "</customFilters></filterColumn><filterColumn colId=\"3\"><top10 val=\"10\"/></filterColumn>"
             "<filterColumn colId=\"4\"><dynamicFilter type=\"aboveAverage\" val=\"3.5\"/></filterColumn>"
             "<sortState ref=\"A2:C10\"><sortCondition ref=\"B2:B10\" descending=\"1\"/></sortState></autoFilter>");
    EXPECT_TRUE(s.warnings.empty());
    const TCT_AutoFilter& a = *s.ws().autoFilter;
    EXPECT_EQ(a.ref, "A1:C10");
    ASSERT_EQ(a.filterColumn.Count(), 4);
    const TCT_FilterColumn& c1 = a.filterColumn[0];
    EXPECT_EQ(c1.colId, 1);
    EXPECT_TRUE(c1.showButton);
    ASSERT_EQ(c1.filters->filter.Count(), 2);
    EXPECT_EQ(c1.filters->filter[1].val, "y");
    EXPECT_EQ(c1.filters->calendarType, 1);
    EXPECT_EQ(c1.filters->dateGroupItem[0].dateTimeGrouping, 1);
    EXPECT_FALSE(c1.top10->Available());
    EXPECT_FALSE(c1.customFilters->Available());
    const TCT_CustomFilters& cf = *a.filterColumn[1].customFilters;
    EXPECT_TRUE(cf.and_);
    ASSERT_EQ(cf.customFilter.Count(), 2);
    EXPECT_EQ(cf.customFilter[0].operator_, 5);
    EXPECT_EQ(cf.customFilter[1].operator_, 1);
    const TCT_Top10& top = *a.filterColumn[2].top10;
    EXPECT_TRUE(top.top);
    EXPECT_FALSE(top.percent);
    EXPECT_DOUBLE_EQ(top.val, 10);
    EXPECT_EQ(a.filterColumn[3].dynamicFilter->type, 1);
    EXPECT_DOUBLE_EQ(a.filterColumn[3].dynamicFilter->val, 3.5);
    EXPECT_EQ(a.filterColumn[0].dynamicFilter->type, 255);
    const TCT_SortCondition& sc = a.sortState->sortCondition[0];
    EXPECT_EQ(a.sortState->ref, "A2:C10");
    EXPECT_EQ(a.sortState->sortMethod, 2);
    EXPECT_TRUE(sc.descending);
    EXPECT_EQ(sc.sortBy, 0);
    EXPECT_EQ(sc.iconSet, 0);
    EXPECT_EQ(sc.dxfId, -1);
}

TEST(XPGSheetElements, ViewsPanesAndPrintSettings) {
    TSheet s("<sheetPr codeName=\"S1\"><tabColor rgb=\"FFFF0000\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
             "<sheetViews><sheetView tabSelected=\"1\" view=\"pageLayout\" zoomScale=\"85\" workbookViewId=\"0\">"
             "<pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" state=\"frozen\"/>"
             "<selection pane=\"topRight\"/><selection activeCell=\"B3\" sqref=\"B3 D4:E5\"/><selection/><selection/>"
             "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
             "<sheetProtection sheet=\"1\" password=\"CC1A\"/><protectedRanges><protectedRange name=\"p\" "
             "sqref=\"A1:B2 D4\"/></protectedRanges>"
             "<printOptions gridLines=\"1\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
             "header=\"0.3\" footer=\"0.3\"/><pageSetup orientation=\"landscape\" paperSize=\"9\" fitToHeight=\"0\" "
             "r:id=\"rId1\"/><headerFooter differentFirst=\"1\"><oddHeader>&amp;CPage &amp;P</oddHeader>"
             "<firstFooter>First</firstFooter></headerFooter><rowBreaks count=\"1\" manualBreakCount=\"1\">"
             "<brk id=\"10\" max=\"16383\" man=\"1\"/></rowBreaks>"
             "<customSheetViews><customSheetView guid=\"{G}\" showRowCol=\"0\" hiddenRows=\"1\">"
             "<selection activeCell=\"A1\"/><selection activeCell=\"C3\"/><autoFilter ref=\"A1:A4\"/>"
             "</customSheetView></customSheetViews>");
    EXPECT_TRUE(s.warnings.empty());
    TCT_Worksheet& w = s.ws();
    EXPECT_EQ(w.sheetPr->codeName, "S1");
    EXPECT_EQ(w.sheetPr->tabColor->rgb, int32_t(0xFFFF0000));
    EXPECT_TRUE(w.sheetPr->pageSetUpPr->fitToPage);
    EXPECT_TRUE(w.sheetPr->published);
    const TCT_SheetView& v = w.sheetViews->sheetView[0];
    EXPECT_EQ(v.view, 2);
    EXPECT_EQ(v.zoomScale, 85);
    EXPECT_EQ(v.colorId, 64);
    EXPECT_DOUBLE_EQ(v.pane->xSplit, 2.0);
    EXPECT_DOUBLE_EQ(v.pane->ySplit, 1.0);
    EXPECT_EQ(v.pane->topLeftCell, "C2");
    EXPECT_EQ(v.pane->activePane, 0);
    EXPECT_EQ(v.pane->state, 1);
    ASSERT_EQ(v.selection.Count(), 4);
    EXPECT_EQ(v.selection[0].pane, 1);
    EXPECT_EQ(v.selection[1].pane, 3);
    EXPECT_EQ(v.selection[1].activeCell, "B3");
    ASSERT_EQ(v.selection[1].sqref.GetCount(), 2);
    EXPECT_EQ(v.selection[1].sqref.GetItems(1), "D4:E5");
    EXPECT_EQ(v.selection[2].sqref.GetCount(), 0);  // no "A1" filled in
    EXPECT_EQ(w.sheetFormatPr->baseColWidth, 8);
    EXPECT_DOUBLE_EQ(w.sheetFormatPr->defaultColWidth, 0);
    EXPECT_DOUBLE_EQ(w.sheetFormatPr->defaultRowHeight, 15);
    EXPECT_EQ(w.sheetProtection->password, 0xCC1A);
    EXPECT_TRUE(w.sheetProtection->formatCells);
    EXPECT_FALSE(w.sheetProtection->selectLockedCells);
    EXPECT_EQ(w.protectedRanges->protectedRange[0].sqref.GetCount(), 2);
    EXPECT_TRUE(w.printOptions->gridLines);
    EXPECT_TRUE(w.printOptions->gridLinesSet);
    EXPECT_DOUBLE_EQ(w.pageMargins->top, 0.75);
    EXPECT_EQ(w.pageSetup->orientation, 2);
    EXPECT_EQ(w.pageSetup->paperSize, 9);
    EXPECT_EQ(w.pageSetup->fitToHeight, 0);
    EXPECT_EQ(w.pageSetup->scale, 100);
    EXPECT_EQ(w.pageSetup->r_id, "rId1");
    EXPECT_EQ(w.headerFooter->oddHeader, "&CPage &P");
    EXPECT_EQ(w.headerFooter->firstFooter, "First");
    EXPECT_TRUE(w.headerFooter->scaleWithDoc);
    ASSERT_EQ(w.rowBreaks->brk.Count(), 1);
    EXPECT_EQ(w.rowBreaks->brk[0].id, 10);
    EXPECT_TRUE(w.rowBreaks->brk[0].man);
    EXPECT_FALSE(w.colBreaks->Available());
    const TCT_CustomSheetView& cv = w.customSheetViews->customSheetView[0];
    EXPECT_FALSE(cv.showRowCol);
    EXPECT_TRUE(cv.hiddenRows);
    EXPECT_EQ(cv.selection->activeCell, "C3");  // one selection: the second overwrites
    EXPECT_EQ(cv.autoFilter->ref, "A1:A4");
}

TEST(XPGSheetElements, WorksheetFeatures) {
    TSheet s("<conditionalFormatting sqref=\"A1:A10 C1\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"between\">"
             "<formula>1</formula><formula>5</formula></cfRule><cfRule type=\"colorScale\" priority=\"2\">"
             "<colorScale><cfvo type=\"min\"/><cfvo type=\"percentile\" val=\"50\"/><cfvo type=\"max\"/>"
             "<color rgb=\"FFF8696B\"/><color rgb=\"FFFFEB84\"/><color rgb=\"FF63BE7B\"/></colorScale></cfRule>"
             "<cfRule type=\"expression\" dxfId=\"0\" priority=\"3\"><formula>A1&gt;1</formula><formula>2</formula>"
             "<formula>3</formula><formula>4</formula></cfRule></conditionalFormatting>"
             "<dataValidations count=\"2\"><dataValidation type=\"list\" allowBlank=\"1\" sqref=\"B1:B5\">"
             "<formula1>\"a,b\"</formula1></dataValidation><dataValidation type=\"whole\" operator=\"between\" "
             "sqref=\"C1\"><formula1>1</formula1><formula2>9</formula2></dataValidation></dataValidations>"
             "<scenarios current=\"0\"><scenario name=\"s\"><inputCells r=\"A1\" val=\"3\"/></scenario></scenarios>"
             "<ignoredErrors><ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/></ignoredErrors>"
             "<drawing r:id=\"rId2\"/><legacyDrawing r:id=\"rId3\"/>"
             "<oleObjects><oleObject progId=\"Package\" shapeId=\"1025\" r:id=\"rId4\"/></oleObjects>"
             "<tableParts count=\"1\"><tablePart r:id=\"rId5\"/></tableParts>");
    EXPECT_TRUE(s.warnings.empty());
    TCT_Worksheet& w = s.ws();
    ASSERT_EQ(w.conditionalFormatting.Count(), 1);
    const TCT_ConditionalFormatting& f = w.conditionalFormatting[0];
    EXPECT_EQ(f.sqref.GetCount(), 2);
    ASSERT_EQ(f.cfRule.Count(), 3);
    EXPECT_EQ(f.cfRule[0].type, 1);
    EXPECT_EQ(f.cfRule[0].operator_, 6);
    ASSERT_EQ(f.cfRule[0].formula.GetCount(), 2);
    EXPECT_EQ(f.cfRule[0].formula.GetItems(1), "5");
    EXPECT_EQ(f.cfRule[0].dxfId, -1);
    const TCT_ColorScale& cs = *f.cfRule[1].colorScale;
    ASSERT_EQ(cs.cfvo.Count(), 3);
    EXPECT_EQ(cs.cfvo[0].type, 3);
    EXPECT_EQ(cs.cfvo[1].type, 5);
    EXPECT_EQ(cs.cfvo[2].type, 2);
    EXPECT_EQ(cs.color.Count(), 3);
    EXPECT_EQ(f.cfRule[2].formula.GetCount(), 4);  // every formula is kept by the element
    EXPECT_EQ(f.cfRule[2].formula.GetItems(0), "A1>1");
    const TCT_DataValidation& v1 = w.dataValidations->dataValidation[0];
    EXPECT_EQ(v1.type, 3);
    EXPECT_EQ(v1.formula1, "\"a,b\"");
    EXPECT_EQ(v1.formula2, "");
    EXPECT_EQ(w.dataValidations->dataValidation[1].formula2, "9");
    EXPECT_EQ(w.scenarios->scenario[0].inputCells[0].val, "3");
    EXPECT_TRUE(w.ignoredErrors->ignoredError[0].numberStoredAsText);
    EXPECT_EQ(w.drawing->r_id, "rId2");
    EXPECT_EQ(w.legacyDrawing->r_id, "rId3");
    EXPECT_EQ(w.oleObjects->oleObject[0].oleUpdate, 255);
    EXPECT_EQ(w.oleObjects->oleObject[0].shapeId, 1025);
    EXPECT_EQ(w.tableParts->tablePart[0].r_id, "rId5");
}

TEST(XPGSheetElements, TablePartsAndChartsheets) {
    TSheet t("<autoFilter ref=\"A1:C5\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"A\"/>"
             "<tableColumn id=\"2\" name=\"B\" dataDxfId=\"3\" totalsRowFunction=\"sum\"/><tableColumn id=\"3\" "
             "name=\"C\"><calculatedColumnFormula>SUM(Table1[B])</calculatedColumnFormula></tableColumn>"
             "</tableColumns><tableStyleInfo name=\"TableStyleMedium9\" showRowStripes=\"1\"/>",
             "table");
    const TCT_Table& table = *t.doc.GetTable();
    ASSERT_TRUE(table.Available());
    EXPECT_EQ(t.doc.FilledRoot(), t.doc.GetTable());
    EXPECT_EQ(table.headerRowCount, 1);
    EXPECT_TRUE(table.totalsRowShown);
    ASSERT_EQ(table.tableColumns->tableColumn.Count(), 3);
    EXPECT_EQ(table.tableColumns->tableColumn[1].dataDxfId, "3");
    EXPECT_EQ(table.tableColumns->tableColumn[1].totalsRowFunction, 1);
    EXPECT_EQ(table.tableColumns->tableColumn[0].totalsRowFunction, 0);
    const TCT_TableFormula& calc = *table.tableColumns->tableColumn[2].calculatedColumnFormula;
    EXPECT_TRUE(calc.Available());
    EXPECT_EQ(calc.Text, "SUM(Table1[B])");
    EXPECT_FALSE(calc.array);
    EXPECT_TRUE(table.tableStyleInfo->showRowStripes);
    EXPECT_FALSE(table.tableStyleInfo->showColumnStripes);
    EXPECT_TRUE(t.warnings.empty());

    TSheet c("<sheetPr published=\"0\"><tabColor theme=\"4\"/></sheetPr><sheetViews><sheetView zoomToFit=\"1\" "
             "workbookViewId=\"0\"/></sheetViews><sheetProtection objects=\"1\"/><pageSetup orientation=\"portrait\"/>"
             "<drawing r:id=\"rId1\"/>",
             "chartsheet");
    const TCT_Chartsheet& cs = *c.doc.GetChartsheet();
    EXPECT_FALSE(cs.sheetPr->published);
    EXPECT_EQ(cs.sheetPr->tabColor->theme, 4);
    EXPECT_TRUE(cs.sheetViews->sheetView[0].zoomToFit);
    EXPECT_TRUE(cs.sheetProtection->objects);
    EXPECT_EQ(cs.pageSetup->orientation, 1);
    EXPECT_EQ(cs.drawing->r_id, "rId1");
    EXPECT_TRUE(c.warnings.empty());
}

TEST(XPGSheetElements, ExternalLinkParts) {
    xlink::TXPGDocXLink doc;
    std::vector<std::string> warnings;
    doc.OnWarning = [&](const std::string& m) { warnings.push_back(m); };
    doc.LoadFromBytes(std::string("<externalLink xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                      "\"><externalBook r:id=\"rId1\" other=\"x\"><sheetNames><sheetName val=\"Data\"/></sheetNames>"
                      "<definedNames><definedName name=\"Rate\" refersTo=\"=Data!$A$1\"/></definedNames><sheetDataSet>"
                      "<sheetData sheetId=\"0\"><row r=\"2\"><cell r=\"A2\"><v>1.5</v></cell><cell r=\"B2\" t=\"str\">"
                      "<v>x</v></cell><cell r=\"C2\" t=\"d\"><v>y</v></cell></row></sheetData></sheetDataSet>"
                      "</externalBook><ddeLink ddeService=\"Excel\" ddeTopic=\"T\"><ddeItems><ddeItem name=\"I\">"
                      "<values><value><val>1</val></value><value t=\"str\"><val>a</val></value><value t=\"nil\"/>"
                      "</values></ddeItem></ddeItems></ddeLink></externalLink>");
    const xlink::TCT_ExternalLink& link = *doc.GetExternalLink();
    ASSERT_TRUE(link.Available());
    const xlink::TCT_ExternalBook& book = *link.externalBook;
    EXPECT_EQ(book.r_id, "rId1");
    EXPECT_EQ(book.sheetNames->sheetName[0].val, "Data");
    EXPECT_EQ(book.definedNames->definedName[0].refersTo, "=Data!$A$1");
    const xlink::TCT_ExternalRow& row = book.sheetDataSet->sheetData[0].row[0];
    EXPECT_EQ(row.r, 2);
    ASSERT_EQ(row.cell.Count(), 3);
    EXPECT_EQ(row.cell[0].t, 1);  // no t: a number
    EXPECT_EQ(row.cell[0].v, "1.5");
    EXPECT_EQ(row.cell[1].t, 4);
    EXPECT_EQ(row.cell[2].t, 0);  // no "d" here: the first value
    const xlink::TCT_DdeValues& values = *link.ddeLink->ddeItems->ddeItem[0].values;
    EXPECT_EQ(values.rows, 1);
    EXPECT_EQ(values.cols, 1);
    ASSERT_EQ(values.value.Count(), 3);
    EXPECT_EQ(values.value[0].t, 2);
    EXPECT_EQ(values.value[1].val, "a");
    EXPECT_EQ(values.value[2].t, 0);
    EXPECT_FALSE(link.oleLink->Available());
    // the unknown attribute of the book and the cell type that is no value
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(XPGSheetElements, ApplicationProperties) {
    docprops::TXPGDocDocPropsApp doc;
    ASSERT_EQ(doc.Root().NsList.GetCount(), 2);  // a new document: the two declarations
    EXPECT_EQ(doc.Root().NsList.GetItems(1),
              "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"");
    std::vector<std::string> warnings;
    doc.OnWarning = [&](const std::string& m) { warnings.push_back(m); };
    doc.LoadFromBytes(
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:v=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>App</Application>"
        "<DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><v:vector size=\"2\" "
        "baseType=\"variant\"><v:variant><v:lpstr>Worksheets</v:lpstr></v:variant><v:variant><v:i4>2</v:i4>"
        "</v:variant></v:vector></HeadingPairs><TitlesOfParts><v:vector size=\"2\" baseType=\"lpstr\">"
        "<v:lpstr>Data</v:lpstr><v:lpstr>Sums</v:lpstr></v:vector></TitlesOfParts><LinksUpToDate>true</LinksUpToDate>"
        "<AppVersion>16.0300</AppVersion><TotalTime>12</TotalTime></Properties>");
    EXPECT_TRUE(warnings.empty());
    const docprops::TCT_Properties& p = *doc.GetProperties();
    ASSERT_TRUE(p.Available());
    EXPECT_EQ(p.Application, "App");
    EXPECT_EQ(p.AppVersion, "16.0300");
    EXPECT_EQ(p.TotalTime, 12);
    EXPECT_TRUE(p.LinksUpToDate);
    const docprops::TCT_Vector& pairs = *p.HeadingPairs->vt_vector;
    EXPECT_EQ(pairs.baseType, 0);
    EXPECT_EQ(pairs.size, 2);
    ASSERT_EQ(pairs.vt_variant.Count(), 2);
    EXPECT_EQ(pairs.vt_variant[0].vt_lpstr, "Worksheets");
    EXPECT_EQ(pairs.vt_variant[1].vt_i4, 2);
    EXPECT_EQ(pairs.vt_variant[0].vt_variant, nullptr);  // a variant in a variant only when met
    const docprops::TCT_Vector& titles = *p.TitlesOfParts->vt_vector;
    EXPECT_EQ(titles.baseType, 11);
    ASSERT_EQ(titles.vt_lpstr.GetCount(), 2);
    EXPECT_EQ(titles.vt_lpstr.GetItems(1), "Sums");
    EXPECT_EQ(doc.Root().NsList.GetCount(), 2);  // the part's own declarations
    EXPECT_EQ(doc.Root().NsList.GetItems(1),
              "xmlns:v=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"");
    doc.Clear();
    EXPECT_FALSE(doc.GetProperties()->Available());
    EXPECT_EQ(doc.Root().NsList.GetItems(0),
              "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"");
}
