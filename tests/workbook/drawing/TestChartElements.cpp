// Element classes of chart parts: the chart space and chart, plot area and chart groups,
// series and their data, axes, labels, legends, titles and layouts, with their absent values,
// conversions and what is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UXPGDocXLSXChart.h"
#include "UXPGDrawing.h"

using namespace chart;

namespace {

constexpr const char* kC = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A chart document that records every report.
struct TDoc {
    TXPGDocXLSXChart doc;
    std::vector<std::string> warnings;
    TDoc() {
        doc.OnWarning = [this](const std::string& m) { warnings.push_back(m); };
    }
    TCT_ChartSpace& Load(const std::string& body) {
        doc.LoadFromBytes(std::string("<c:chartSpace xmlns:c=\"") + kC + "\" xmlns:a=\"" + kA + "\" xmlns:r=\"" + kR +
                          "\">" + body + "</c:chartSpace>");
        EXPECT_TRUE(doc.Complete());
        return *doc.GetChartSpace();
    }
    TCT_Chart& Chart(const std::string& body) { return *Load("<c:chart>" + body + "</c:chart>").chart; }
    TCT_PlotArea& Plot(const std::string& body) { return *Chart("<c:plotArea>" + body + "</c:plotArea>").plotArea; }
};

std::string Ser(const std::string& body) { return "<c:ser>" + body + "</c:ser>"; }

}  // namespace

TEST(ChartElements, TheChartSpaceKeepsItsNamespacesAndSettings) {
    TDoc d;
    TCT_ChartSpace& cs = d.Load(
        "<c:date1904 val=\"0\"/><c:lang val=\"en-GB\"/><c:roundedCorners/>"
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"c14\" xmlns:c14=\"http://schemas.microsoft.com/office/drawing/2007/8/2/chart\">"
        "<c14:style val=\"102\"/></mc:Choice><mc:Fallback><c:style val=\"2\"/></mc:Fallback></mc:AlternateContent>"
        "<c:clrMapOvr bg1=\"lt1\" tx1=\"dk1\" folHlink=\"folHlink\"/>"
        "<c:pivotSource><c:name>[b.xlsx]P!T</c:name><c:fmtId val=\"4\"/><c:extLst/><c:extLst/></c:pivotSource>"
        "<c:externalData r:id=\"rId9\"><c:autoUpdate val=\"0\"/></c:externalData>"
        "<c:printSettings><c:headerFooter differentFirst=\"1\"><c:oddHeader>&amp;CTop</c:oddHeader></c:headerFooter>"
        "<c:pageMargins footer=\"0.3\" b=\"0.75\" l=\"0.7\" header=\"0.3\" r=\"0.7\"/>"
        "<c:pageSetup orientation=\"landscape\" copies=\"3\"/></c:printSettings>"
        "<c:userShapes r:id=\"rId2\"/>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    ASSERT_EQ(d.doc.Root().NsList.GetCount(), 3);
    EXPECT_EQ(d.doc.Root().NsList.GetItems(0), std::string("xmlns:c=\"") + kC + "\"");
    EXPECT_EQ(cs.date1904->val, 0);
    EXPECT_EQ(cs.lang->val, "en-GB");
    EXPECT_EQ(cs.roundedCorners->val, 2);  // no val: the element means true, the value is not given
    EXPECT_EQ(cs.style->val, 2);           // the fallback of a choice we do not read
    EXPECT_EQ(cs.clrMapOvr->bg1, 1);       // lt1
    EXPECT_EQ(cs.clrMapOvr->folHlink, 11);
    EXPECT_EQ(cs.clrMapOvr->bg2, 255);     // not given
    EXPECT_EQ(cs.pivotSource->name, "[b.xlsx]P!T");
    EXPECT_EQ(cs.pivotSource->extLst.Count(), 2);
    EXPECT_EQ(cs.externalData->r_id, "rId9");
    EXPECT_EQ(cs.externalData->autoUpdate->val, 0);
    const TCT_PrintSettings& p = *cs.printSettings;
    EXPECT_TRUE(p.headerFooter->alignWithMargins);
    EXPECT_TRUE(p.headerFooter->differentFirst);
    EXPECT_EQ(p.headerFooter->oddHeader, "&CTop");
    EXPECT_DOUBLE_EQ(p.pageMargins->l, 0.7);
    EXPECT_DOUBLE_EQ(p.pageMargins->footer, 0.3);
    EXPECT_TRUE(std::isnan(p.pageMargins->t));  // absent
    EXPECT_EQ(p.pageSetup->orientation, 2);     // landscape
    EXPECT_EQ(p.pageSetup->copies, 3);
    EXPECT_EQ(p.pageSetup->horizontalDpi, 600);
    EXPECT_EQ(cs.userShapes->r_id, "rId2");
}

TEST(ChartElements, TheChartKeepsTitleFloorWallsAndView) {
    TDoc d;
    TCT_Chart& c = d.Chart(
        "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title>"
        "<c:autoTitleDeleted val=\"0\"/><c:view3D><c:rotX val=\"15\"/><c:rAngAx val=\"1\"/></c:view3D>"
        "<c:floor><c:thickness val=\"0\"/></c:floor><c:backWall><c:thickness val=\"3\"/></c:backWall>"
        "<c:legend><c:legendPos val=\"TR\"/><c:legendEntry><c:idx val=\"1\"/><c:delete val=\"1\"/></c:legendEntry>"
        "<c:overlay val=\"0\"/></c:legend><c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    ASSERT_TRUE(c.title && c.title->tx && c.title->tx->rich);
    EXPECT_EQ(c.title->tx->rich->p[0].Runs[0].r->t, "Sales");
    EXPECT_EQ(c.view3D->rotX->val, 15);
    EXPECT_EQ(c.view3D->hPercent, nullptr);
    EXPECT_EQ(c.floor->thickness->val, 0);  // the floor and the title share a byte sum
    EXPECT_EQ(c.backWall->thickness->val, 3);
    EXPECT_EQ(c.sideWall, nullptr);
    EXPECT_EQ(c.legend->legendPos->val, 1);  // tr, case ignored
    ASSERT_EQ(c.legend->legendEntry.Count(), 1);
    EXPECT_EQ(c.legend->legendEntry[0].delete_->val, 1);
    EXPECT_EQ(c.plotVisOnly->val, 1);
    EXPECT_EQ(c.dispBlanksAs->val, 1);  // gap
}

// Values of the one-attribute classes: defaults, conversions, absent values.
TEST(ChartElements, ValuesConvertAndKeepTheirAbsentValues) {
    TDoc d;
    TCT_PlotArea& p = d.Plot(
        "<c:barChart><c:barDir val=\"bar\"/><c:varyColors val=\"yes\"/>"
        "<c:dLbls><c:numFmt formatCode=\"0.0\" sourceLinked=\"yes\"/><c:showVal val=\"0\"/></c:dLbls>"
        "<c:gapWidth val=\"150%\"/><c:overlap val=\"-20\"/><c:axId val=\"7\"/><c:axId val=\"8\"/></c:barChart>"
        "<c:bar3DChart><c:barDir/><c:gapWidth val=\"300\"/><c:shape val=\"cylinder\"/></c:bar3DChart>"
        "<c:lineChart><c:grouping val=\"stacked\"/>" +
        Ser("<c:idx foo=\"1\" val=\"4\"/><c:marker><c:symbol val=\"auto\"/><c:size/></c:marker>") +
        "</c:lineChart><c:valAx><c:axId val=\"8\"/><c:crossAx val=\"7\"/><c:crosses val=\"max\"/>"
        "<c:crossesAt val=\"2.5\"/><c:majorUnit val=\"0,5\"/><c:minorUnit val=\"0.5\"/></c:valAx>");
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "Row 0: Unknown Attribute \"foo\"");
    const TCT_BarChart& bar = p.barChart[0];
    EXPECT_EQ(bar.BarChartShared->barDir->val, 0);
    EXPECT_EQ(bar.BarChartShared->varyColors->val, 1);  // a text other than false is true
    EXPECT_EQ(bar.BarChartShared->dLbls->Group_DLbls->DLblShared->numFmt->sourceLinked, 0);
    EXPECT_EQ(bar.BarChartShared->grouping, nullptr);
    EXPECT_EQ(bar.gapWidth->val, 0);  // a percentage is no integer
    EXPECT_EQ(bar.overlap->val, -20);
    ASSERT_EQ(bar.axId.Count(), 2);
    EXPECT_EQ(bar.axId[1].val, 8);
    const TCT_Bar3DChart& bar3 = p.bar3DChart[0];
    EXPECT_EQ(bar3.BarChartShared->barDir->val, 1);  // col
    EXPECT_EQ(bar3.gapWidth->val, 300);
    EXPECT_EQ(bar3.gapDepth, nullptr);
    EXPECT_EQ(bar3.shape->val, 3);  // cylinder
    const TCT_LineSer& s = p.lineChart[0].LineChartShared->ser[0];
    EXPECT_EQ(p.lineChart[0].LineChartShared->grouping->val, 2);
    EXPECT_EQ(s.SerShared->idx->val, 4);  // every attribute is looked at
    EXPECT_EQ(s.marker->symbol->val, 11);  // auto, of the later editions
    EXPECT_EQ(s.marker->size->val, 2147483647);
    const TCT_ValAx& ax = p.valAx[0];
    EXPECT_EQ(ax.AxShared->crosses->val, 1);
    EXPECT_DOUBLE_EQ(ax.AxShared->crossesAt->val, 2.5);  // both alternatives are kept
    EXPECT_DOUBLE_EQ(ax.majorUnit->val, 0.0);  // a decimal comma, whatever the locale
    EXPECT_DOUBLE_EQ(ax.minorUnit->val, 0.5);
    EXPECT_TRUE(std::isnan(TCT_Double(nullptr).val));
    EXPECT_EQ(TCT_UnsignedInt(nullptr).val, kXPGUnset);
}

TEST(ChartElements, BadEnumerationValuesWarnAndKeepTheDefault) {
    TDoc d;
    TCT_Chart& c = d.Chart("<c:legend><c:legendPos val=\"x\"/></c:legend>");
    EXPECT_EQ(c.legend->legendPos->val, 3);  // r
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].find("\"x\""), std::string::npos) << d.warnings[0];
    TDoc e;
    TCT_ChartSpace& cs = e.Load("<c:printSettings><c:pageSetup orientation=\"sideways\"/></c:printSettings>");
    EXPECT_EQ(cs.printSettings->pageSetup->orientation, 0);
    EXPECT_EQ(e.warnings.size(), 1u);
}

TEST(ChartElements, SeriesKeepTheirReferencesAndCachesAsWritten) {
    TDoc d;
    TCT_PlotArea& p = d.Plot(
        "<c:areaChart>" + Ser("<c:idx val=\"0\"/><c:order val=\"2\"/>") + Ser("<c:idx val=\"1\"/><c:order val=\"1\"/>") +
        Ser("<c:idx val=\"2\"/><c:order val=\"0\"/><c:tx><c:v>Third</c:v></c:tx>"
            "<c:cat><c:multiLvlStrRef><c:f>S!$A$1:$B$3</c:f><c:multiLvlStrCache><c:ptCount val=\"3\"/>"
            "<c:lvl><c:pt idx=\"0\"><c:v>a</c:v></c:pt></c:lvl><c:lvl/></c:multiLvlStrCache></c:multiLvlStrRef></c:cat>"
            "<c:val><c:numRef><c:f>S!$C$1:$C$3</c:f><c:numCache><c:formatCode>General</c:formatCode>"
            "<c:ptCount val=\"3\"/><c:pt idx=\"3\"><c:v>12.5</c:v></c:pt><c:pt><c:v>1e3</c:v></c:pt>"
            "</c:numCache></c:numRef></c:val>") +
        "</c:areaChart><c:lineChart>" +
        Ser("<c:errBars><c:errDir val=\"y\"/></c:errBars><c:errBars><c:errBarType val=\"plus\"/></c:errBars>") +
        "</c:lineChart><c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" +
        Ser("<c:errBars><c:errDir val=\"x\"/></c:errBars><c:errBars><c:errDir val=\"y\"/></c:errBars>"
            "<c:xVal><c:strRef><c:f>S!$A$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>x</c:v></c:pt></c:strCache>"
            "</c:strRef></c:xVal><c:yVal><c:numLit><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>4</c:v></c:pt>"
            "</c:numLit></c:yVal>") +
        "</c:scatterChart><c:pieChart><c:varyColors val=\"1\"/>" + Ser("<c:explosion val=\"25\"/>") +
        "<c:firstSliceAng val=\"90\"/></c:pieChart>"
        "<c:bubbleChart>" + Ser("<c:bubbleSize><c:numRef><c:f>S!$D$1</c:f></c:numRef></c:bubbleSize>") +
        "</c:bubbleChart>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    const auto& area = p.areaChart[0].AreaChartShared->ser;
    ASSERT_EQ(area.Count(), 3);
    EXPECT_EQ(area[0].SerShared->order->val, 2);
    EXPECT_EQ(area[2].SerShared->idx->val, 2);
    EXPECT_EQ(area[2].SerShared->tx->v, "Third");
    const TCT_MultiLvlStrRef& m = *area[2].cat->multiLvlStrRef;
    EXPECT_EQ(m.f, "S!$A$1:$B$3");
    ASSERT_EQ(m.multiLvlStrCache->lvl.Count(), 2);
    EXPECT_EQ(m.multiLvlStrCache->lvl[0].pt[0].v, "a");
    const TCT_NumData& cache = *area[2].val->numRef->numCache;
    EXPECT_EQ(cache.formatCode, "General");
    EXPECT_EQ(cache.ptCount->val, 3);
    ASSERT_EQ(cache.pt.Count(), 2);
    EXPECT_EQ(cache.pt[0].idx, 3);
    EXPECT_EQ(cache.pt[0].v, "12.5");
    EXPECT_EQ(cache.pt[1].idx, kXPGUnset);
    EXPECT_EQ(cache.pt[1].v, "1e3");
    const TCT_LineSer& line = p.lineChart[0].LineChartShared->ser[0];
    EXPECT_EQ(line.errBars->errDir->val, 1);      // one error-bar object, filled by both
    EXPECT_EQ(line.errBars->errBarType->val, 2);  // plus
    const TCT_ScatterSer& xy = p.scatterChart[0].ser[0];
    EXPECT_EQ(p.scatterChart[0].scatterStyle->val, 2);
    ASSERT_EQ(xy.errBars.Count(), 2);
    EXPECT_EQ(xy.errBars[0].errDir->val, 0);
    EXPECT_EQ(xy.xVal->strRef->strCache->pt[0].v, "x");
    EXPECT_EQ(xy.yVal->numLit->pt[0].v, "4");
    EXPECT_EQ(p.pieChart[0].PieChartShared->ser[0].explosion->val, 25);
    EXPECT_EQ(p.pieChart[0].firstSliceAng->val, 90);
    EXPECT_EQ(p.bubbleChart[0].ser[0].bubbleSize->numRef->f, "S!$D$1");
}

TEST(ChartElements, AxesAlwaysHaveTheirRequiredMembers) {
    TDoc d;
    TCT_PlotArea& p = d.Plot(
        "<c:catAx><c:axId val=\"1\"/><c:delete val=\"0\"/><c:majorGridlines/>"
        "<c:title><c:tx><c:strRef><c:f>S!$A$1</c:f></c:strRef></c:tx></c:title><c:title><c:overlay val=\"1\"/></c:title>"
        "<c:crossAx val=\"2\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:tickLblSkip val=\"2\"/></c:catAx>"
        "<c:dateAx><c:axId val=\"3\"/><c:scaling><c:orientation val=\"maxMin\"/><c:max val=\"10\"/></c:scaling>"
        "<c:axPos val=\"t\"/><c:baseTimeUnit val=\"months\"/></c:dateAx>"
        "<c:serAx><c:axId val=\"4\"/></c:serAx>"
        "<c:valAx><c:dispUnits><c:builtInUnit val=\"millions\"/><c:dispUnitsLbl/></c:dispUnits></c:valAx>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    const TEG_AxShared& cat = *p.catAx[0].AxShared;
    EXPECT_EQ(cat.axId->val, 1);
    EXPECT_EQ(cat.crossAx->val, 2);
    EXPECT_FALSE(cat.scaling->Available());  // there, but not met
    EXPECT_EQ(cat.scaling->orientation, nullptr);
    EXPECT_EQ(cat.axPos->val, 255);  // not given
    EXPECT_TRUE(cat.majorGridlines->Available());
    EXPECT_EQ(cat.title->tx->strRef->f, "S!$A$1");  // two titles fill one object
    EXPECT_EQ(cat.title->overlay->val, 1);
    EXPECT_EQ(p.catAx[0].auto_->val, 1);
    EXPECT_EQ(p.catAx[0].lblAlgn->val, 0);
    EXPECT_EQ(p.catAx[0].tickLblSkip->val, 2);
    const TCT_DateAx& date = p.dateAx[0];
    EXPECT_EQ(date.AxShared->scaling->orientation->val, 0);
    EXPECT_DOUBLE_EQ(date.AxShared->scaling->max->val, 10.0);
    EXPECT_TRUE(std::isnan(date.AxShared->scaling->min ? date.AxShared->scaling->min->val : NAN));
    EXPECT_EQ(date.AxShared->axPos->val, 3);
    EXPECT_EQ(date.baseTimeUnit->val, 1);  // months
    EXPECT_EQ(p.serAx[0].AxShared->axId->val, 4);
    EXPECT_EQ(p.valAx[0].dispUnits->builtInUnit->val, 4);  // millions
    EXPECT_TRUE(p.valAx[0].dispUnits->dispUnitsLbl->Available());
}

TEST(ChartElements, DataLabelsKeepBothAlternativesAndReportOnce) {
    TDoc d;
    TCT_PlotArea& p = d.Plot(
        "<c:pieChart>" +
        Ser("<c:dLbls><c:dLbl><c:idx val=\"2\"/><c:gizmo><c:showVal val=\"1\"/></c:gizmo><c:dLblPos val=\"outEnd\"/>"
            "<c:separator>; </c:separator></c:dLbl><c:delete val=\"1\"/><c:showVal val=\"1\"/>"
            "<c:showLeaderLines val=\"0\"/></c:dLbls>") +
        "</c:pieChart>"
        "<c:layout><c:manualLayout><c:layoutTarget val=\"inner\"/><c:xMode val=\"edge\"/><c:x val=\"0.25\"/>"
        "<c:w val=\"0.5\"/></c:manualLayout></c:layout>");
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "Row 0: Unknown Element \"c:gizmo\"");
    const TCT_DLbls& labels = *p.pieChart[0].PieChartShared->ser[0].dLbls;
    EXPECT_EQ(labels.delete_->val, 1);
    EXPECT_EQ(labels.Group_DLbls->DLblShared->showVal->val, 1);
    EXPECT_EQ(labels.Group_DLbls->showLeaderLines->val, 0);
    ASSERT_EQ(labels.dLbl.Count(), 1);
    const TCT_DLbl& one = labels.dLbl[0];
    EXPECT_EQ(one.idx->val, 2);
    const TEG_DLblShared& shared = *one.Group_DLbl->DLblShared;
    EXPECT_EQ(shared.showVal->val, 1);  // the unknown element's children are tried in its parent
    EXPECT_EQ(shared.dLblPos->val, 6);  // outEnd: later children are still matched
    EXPECT_EQ(shared.separator, "; ");
    const TCT_ManualLayout& m = *p.layout->manualLayout;
    EXPECT_EQ(m.layoutTarget->val, 0);
    EXPECT_EQ(m.xMode->val, 0);
    EXPECT_DOUBLE_EQ(m.x->val, 0.25);
    EXPECT_DOUBLE_EQ(m.w->val, 0.5);
    EXPECT_EQ(m.y, nullptr);
}

TEST(ChartElements, ExtensionsKeepTheirChildrenAsRead) {
    TDoc d;
    TCT_ChartSpace& cs = d.Load(
        "<c:extLst><c:ext uri=\"{X}\" xmlns:c16=\"http://schemas.microsoft.com/office/drawing/2014/chart\">"
        "<c16:uniqueId val=\"{0001}\"><c16:deep k=\"v\"/></c16:uniqueId><c:other>text</c:other></c:ext></c:extLst>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    const TCT_Extension& e = cs.extLst->ext[0];
    EXPECT_EQ(e.uri, "{X}");
    ASSERT_EQ(e.Items.Count(), 2);
    EXPECT_EQ(e.Items[0].QName, "c16:uniqueId");
    ASSERT_EQ(e.Items[0].Attributes.size(), 2u);  // its own and its child's
    EXPECT_EQ(e.Items[0].Attributes[1].second, "v");
    EXPECT_EQ(e.Items[1].Text, "text");
}

// The vocabulary is matched by namespace, not by prefix: a part written with the chart
// namespace as the default reads the same; a foreign namespace reads as unknown.
TEST(ChartElements, NamesAreMatchedByNamespace) {
    TDoc d;
    d.doc.LoadFromBytes(std::string("<chartSpace xmlns=\"") + kC + "\"><chart><plotVisOnly val=\"0\"/></chart>" +
                        "<x:chart xmlns:x=\"" + kC + "\"/></chartSpace>");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
    EXPECT_EQ(d.doc.GetChartSpace()->chart->plotVisOnly->val, 0);
    TDoc e;
    e.doc.LoadFromBytes("<c:chartSpace xmlns:c=\"urn:other\"><c:chart/></c:chartSpace>");
    EXPECT_FALSE(e.doc.GetChartSpace()->Available());
    EXPECT_EQ(e.warnings.size(), 2u);
    TDoc f;
    f.doc.LoadFromBytes(std::string("<c:chartSpace xmlns:c=\"") + kC + "\"><c:chart>");
    EXPECT_FALSE(f.doc.Complete());
    EXPECT_EQ(f.doc.StyleDOM(), nullptr);
}

// A text child taken by a group (a label's separator) holding an element: the element is
// reported and the parse goes on with the label.
TEST(ChartElements, AnElementInsideAGroupsTextIsReported) {
    TDoc d;
    TCT_PlotArea& p = d.Plot("<c:pieChart><c:dLbls><c:separator>, <c:b><c:i/></c:b></c:separator>"
                             "<c:showPercent val=\"1\"/></c:dLbls></c:pieChart>");
    ASSERT_EQ(d.warnings.size(), 2u);
    EXPECT_EQ(d.warnings[0], "Row 0: Unknown Element \"c:b\"");
    const TEG_DLblShared& shared = *p.pieChart[0].PieChartShared->dLbls->Group_DLbls->DLblShared;
    EXPECT_EQ(shared.separator, ", ");
    EXPECT_EQ(shared.showPercent->val, 1);
}
