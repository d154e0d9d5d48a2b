// Charts of .xls workbooks as record trees: the charts of the corpus and of LibreOffice fixtures
// read and written back byte for byte, embedded charts hung under their chart shapes, the
// special records (BEGIN/END nesting, GELFRAME with CONTINUE, FONTX and FBI font references,
// drawings inside charts), and damaged substreams refused or reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChartBookSupport.h"
#include "UBIFF5.h"
#include "UCorvasse5.h"
#include "UStreams.h"
#include "UEscherDrawing.h"
#include "UEscherWriter.h"
#include "UXLSDrawings.h"
#include "UException.h"
#include "UDrwCharts.h"
#include "UFormulaHandler.h"
#include "UXLSCharts.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12Fonts.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path Fixture(const char* name) { return fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name; }
fs::path Corpus(const char* name) { return fs::path(QUILLMOOR_CORPUS_DIR) / "xls" / name; }

struct Rec {
    uint16_t id;
    Bytes data;
};

std::unique_ptr<TBaseRecordStorage> Storage(const std::vector<Rec>& records) {
    auto s = std::make_unique<TBaseRecordStorage>();
    for (const Rec& r : records) s->AddRec(r.id, uint16_t(r.data.size()), r.data.data());
    return s;
}

// The differences between two record lists, as text; empty when they are the same.
std::string Diff(const TBaseRecordStorage& a, const TBaseRecordStorage& b) {
    if (a.Count() != b.Count()) return "record counts " + std::to_string(a.Count()) + " and " + std::to_string(b.Count());
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItems(i)->RecId != b.GetItems(i)->RecId || a.GetItems(i)->Data != b.GetItems(i)->Data)
            return Format("record %d: %.4X (%d bytes) and %.4X (%d bytes)", i, a.GetItems(i)->RecId,
                          a.GetItems(i)->Length(), b.GetItems(i)->RecId, b.GetItems(i)->Length());
    return std::string();
}

std::unique_ptr<TBaseRecordStorage> Raw(const std::vector<TRawRecord>& records) {
    auto s = std::make_unique<TBaseRecordStorage>();
    for (const TRawRecord& r : records) s->AddRec(r.id, uint16_t(r.data.size()), r.data.data());
    return s;
}

const Bytes kBOF{0x00, 0x06, 0x20, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A loaded workbook with its drawing group, font list and chart sheets.
struct ChartBook {
    xlsread::Book book;
    TEscherGroup group;
    std::unique_ptr<TXLSCharts> charts;

    explicit ChartBook(const fs::path& path) {
        book.LoadFile(path.string());
        LoadDrawingGroup(book, group);
        charts = ReadXLSCharts(*book.biff, &group, &book.manager->StyleSheet().Fonts());
    }
    // The sheet's drawing with its charts hung under their shapes (none when it has no drawing).
    std::unique_ptr<TEscherDrawing> Drawing(int sheet, std::vector<std::string>* warnings = nullptr) {
        const std::vector<TDrawingRecord> records = SheetDrawingRecords(book.biff->GetSheet(sheet)->Storage());
        if (records.empty()) return nullptr;
        auto drawing = std::make_unique<TEscherDrawing>(&group);
        drawing->Load(records);
        std::vector<std::string> own;
        AttachEmbeddedCharts(*drawing, &book.manager->StyleSheet().Fonts(), &group, warnings ? *warnings : own);
        EXPECT_TRUE(warnings || own.empty()) << own[0];
        return drawing;
    }
    // The chart shapes of every sheet's drawing; the drawings go into `drawings`.
    std::vector<TShape*> ChartShapes(std::vector<std::unique_ptr<TEscherDrawing>>& drawings) {
        std::vector<TShape*> shapes;
        for (int sheet = 0; sheet < book.biff->Sheets().Count(); ++sheet) {
            std::unique_ptr<TEscherDrawing> d = Drawing(sheet);
            if (!d) continue;
            Walk(d->Root(), [&](TShape& shape) {
                if (shape.ObjectType() == otChart) shapes.push_back(&shape);
            });
            drawings.push_back(std::move(d));
        }
        return shapes;
    }
};

int Depth(TChartRecord& r) {
    int deepest = 0;
    for (int i = 0; i < r.Count(); ++i) deepest = std::max(deepest, 1 + Depth(r.Items(i)));
    return deepest;
}


}  // namespace

// Every chart of the corpus and of the LibreOffice fixtures writes back the records it was read
// from, and each embedded chart hangs under the chart shape whose OBJ record it follows.
// LibreOffice saves a chart sheet as a worksheet with an embedded chart.
TEST(XLSCharts, RealChartsWriteBackByteForByte) {
    const struct {
        fs::path path;
        size_t chartSheets;
        size_t embedded;
    } books[] = {
        {Corpus("OOM_alloc.xls"), 0, 7},
        {Corpus("any_sheets.xls"), 1, 0},
        {Corpus("xls_cross_sheet_chart.xls"), 0, 1},
        {Fixture("chart_embedded_libreoffice.xls"), 0, 1},
        {Fixture("chart_sheet_saved_by_libreoffice.xls"), 0, 1},
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.path.string());
        ChartBook book(b.path);
        EXPECT_TRUE(book.charts->Warnings.empty()) << book.charts->Warnings[0];
        ASSERT_EQ(size_t(book.charts->Sheets.Count()), b.chartSheets);
        for (int i = 0; i < book.charts->Sheets.Count(); ++i) {
            TSheetChart& sheet = book.charts->Sheets.GetSheetChart(i);
            const TChartSubstream& kept = *book.book.biff->ChartSheets()[size_t(i)];
            EXPECT_EQ(sheet.Name, kept.Name);
            EXPECT_EQ(sheet.SheetIndex, kept.SheetIndex);
            EXPECT_GE(Depth(sheet.Root()), 3);
            TBaseRecordStorage out;
            WriteChartRecords(sheet.Root(), out);
            EXPECT_EQ(Diff(out, kept.Records), "");
        }
        std::vector<std::unique_ptr<TEscherDrawing>> drawings;
        const std::vector<TShape*> shapes = book.ChartShapes(drawings);
        EXPECT_EQ(shapes.size(), b.embedded);
        for (TShape* shape : shapes) {
            ASSERT_NE(shape->chart, nullptr);
            TShapeOutsideMsoChart& chart = *shape->chart;
            EXPECT_EQ(chart.ObjectId(), shape->ObjectId());
            const Bytes& bof = chart.Root().Items(0).Data();
            ASSERT_GE(bof.size(), 4u);
            EXPECT_EQ(bof[2] | bof[3] << 8, 0x20);  // a chart substream
            const std::unique_ptr<TBaseRecordStorage> kept = Raw(shape->chartSubstream);
            TBaseRecordStorage out;
            chart.WriteToRecords(out);
            EXPECT_EQ(Diff(out, *kept), "");
            // A copy made through its records writes the same records again.
            TShapeOutsideMsoChart copy(chart.ObjectId(), nullptr, nullptr);
            chart.AssignTo(copy);
            TBaseRecordStorage again;
            copy.WriteToRecords(again);
            EXPECT_EQ(Diff(again, *kept), "");
        }
        // The drawing writer writes each chart from its tree, where the substream was read.
        for (auto& drawing : drawings) {
            TBaseRecordStorage written;
            for (const TDrawingRecordOut& r : WriteDrawingRecords(*drawing))
                written.AddRec(r.id, uint16_t(r.data.size()), r.data.data());
            size_t charts = 0;
            for (int i = 0; i < written.Count(); ++i) charts += written.GetItems(i)->RecId == crBOF;
            size_t shapesHere = 0;
            Walk(drawing->Root(), [&](TShape& s) { shapesHere += s.chart != nullptr; });
            EXPECT_EQ(charts, shapesHere);
        }
    }
}

TEST(ChartRecords, NestedBlocksGelFramesAndFonts) {
    xlsread::Book book;
    book.LoadFile(Corpus("any_sheets.xls").string());
    TXc12Fonts& fonts = book.manager->StyleSheet().Fonts();
    ASSERT_GT(fonts.Count(), 6);
    Bytes gel(10000);
    for (size_t i = 0; i < gel.size(); ++i) gel[i] = uint8_t(i % 251);
    const std::vector<Rec> records{
        {crBOF, kBOF},
        {0x1060, {0x10, 0x27, 0x20, 0x1C, 0xC8, 0x00, 0x00, 0x00, 0x06, 0x00}},  // FBI of font 6
        {0x1002, Bytes(16, 0)},                                                   // CHART
        {crBegin, {}},
        {0x1041, Bytes(18, 0)},                                                   // AXISPARENT
        {crBegin, {}},
        {0x101D, Bytes(18, 0)},                                                   // AXIS
        {crBegin, {}},
        {0x101E, Bytes(30, 0)},                                                   // TICK
        {crEnd, {}},
        {0x1014, Bytes(20, 0)},                                                   // CHARTFORMAT, empty block
        {crBegin, {}},
        {crEnd, {}},
        {crEnd, {}},
        {0x1025, Bytes(32, 0)},                                                   // TEXT
        {crBegin, {}},
        {crFontX, {0x03, 0x00}},                                                  // the fourth font
        {crFontX, {0x06, 0x00}},                                                  // through the FBI
        {crEnd, {}},
        {crGelFrame, Bytes(gel.begin(), gel.begin() + 8224)},
        {crContinue, Bytes(gel.begin() + 8224, gel.end())},
        {crMsoDrawing, Bytes(60, 0x11)},                                          // a small drawing
        {crEnd, {}},
        {crEOF, {}},
    };
    const std::unique_ptr<TBaseRecordStorage> stored = Storage(records);
    const TBaseRecordStorage& in = *stored;
    TChartRecordUpdate root(nullptr, crRoot, {});
    ReadChartRecords(root, in, &fonts);

    ASSERT_EQ(root.Count(), 4);  // BOF, FBI, CHART, EOF
    EXPECT_EQ(Depth(root), 4);
    EXPECT_TRUE(fonts.Items(6)->Locked());
    TChartRecord& chart = root.Items(2);
    ASSERT_EQ(chart.Count(), 4);  // AXISPARENT, TEXT, GELFRAME, MSODRAWING
    EXPECT_TRUE(chart.Items(0).Items(1).HasBlock);
    EXPECT_EQ(chart.Items(0).Items(1).Count(), 0);
    TChartRecord& text = chart.Items(1);
    EXPECT_EQ(text.Items(0).Font(), fonts.Items(3));
    EXPECT_EQ(text.Items(1).Font(), fonts.Items(6));
    EXPECT_EQ(chart.Items(0).Items(0).GetRoot(), &root);
    TChartRecord& frame = chart.Items(2);
    EXPECT_EQ(frame.Length(), 10000u);
    EXPECT_NE(dynamic_cast<TChartRecordUpdate*>(&frame), nullptr);
    EXPECT_EQ(frame.Data(), gel);
    EXPECT_EQ(chart.Items(3).Length(), 60u);  // kept: what is dropped would be lost

    TBaseRecordStorage out;
    WriteChartRecords(root, out);
    EXPECT_EQ(Diff(out, in), "");

    // Renumbered fonts are written with their current index; a frame that changed its length
    // is split at 8,224 bytes; an update record is brought up to date first.
    fonts.Items(3)->SetIndex(9);
    int updates = 0;
    static_cast<TChartRecordUpdate&>(frame).OnUpdate = [&](TChartRecord& r) { ++updates, r.Resize(2); };
    TBaseRecordStorage changed;
    WriteChartRecords(root, changed);
    fonts.Items(3)->SetIndex(3);
    EXPECT_EQ(updates, 1);
    const TRecordData* fontx = changed.GetItems(16);
    ASSERT_EQ(fontx->RecId, crFontX);
    EXPECT_EQ(fontx->Data, (Bytes{0x09, 0x00}));
    EXPECT_EQ(changed.GetItems(19)->RecId, crGelFrame);
    EXPECT_EQ(changed.GetItems(19)->Length(), 8224);
    EXPECT_EQ(changed.GetItems(20)->RecId, crContinue);
    EXPECT_EQ(changed.GetItems(20)->Length(), 1778);
}

// A chart sheet with shapes of its own: the drawing records of a LibreOffice sheet put into a chart
// substream. The chart offers them as its drawing and writes its records back as they were.
TEST(XLSCharts, AChartsOwnDrawingIsRead) {
    ChartBook shapes(Fixture("shapes_libreoffice.xls"));
    const std::unique_ptr<TEscherDrawing> sheetDrawing = shapes.Drawing(0);
    std::vector<Rec> records{{crBOF, kBOF}};
    TBaseRecordStorage& s = shapes.book.biff->GetSheet(0)->Storage();
    for (int i = 0; i < s.Count(); ++i)
        if (const TRecordData* r = s.GetItems(i); r && IsDrawingRecord(r->RecId)) records.push_back({r->RecId, r->Data});
    ASSERT_GT(records[1].data.size(), 80u);
    records.push_back({0x1002, Bytes(16, 0)});
    records.push_back({crEOF, {}});
    const std::unique_ptr<TBaseRecordStorage> in = Storage(records);
    TEscherGroup group;
    TSheetCharts sheets(&group);
    TSheetChart& chart = sheets.ReadChartSheet(*in, "Chart1", 2, nullptr);
    EXPECT_EQ(sheets.Count(), 1);
    EXPECT_EQ(chart.Name, "Chart1");
    EXPECT_EQ(chart.SheetIndex, 2);
    ASSERT_NE(chart.Drawing(), nullptr);
    EXPECT_EQ(chart.Drawing()->ShapeCount(), sheetDrawing->ShapeCount());
    TBaseRecordStorage out;
    WriteChartRecords(chart.Root(), out);
    EXPECT_EQ(Diff(out, *in), "");
    EXPECT_THROW(sheets.GetSheetChart(1), Exception);

    // A damaged drawing makes the chart fail to read, and the sheet is not added.
    records[1].data.resize(90);
    EXPECT_THROW(sheets.ReadChartSheet(*Storage(records), "Chart2", 3, nullptr), EFormatError);
    EXPECT_EQ(sheets.Count(), 1);
}

TEST(ChartRecords, BuildsRecordsByCode) {
    TChartRecordUpdate root(nullptr, crRoot, {});
    TChartRecord& format = root.InsertRecord(-1, 0x1006, false, 8);  // DATAFORMAT
    format.AddDefaults(3);
    format.AddDefaults(1);  // no other kind adds anything
    ASSERT_EQ(format.Count(), 5);
    const uint16_t ids[] = {0x105F, 0x1007, 0x100A, 0x100B, 0x1009};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(format.Items(i).Id(), ids[i]);
    EXPECT_EQ(format.Items(2).Data(),
              (Bytes{0xCC, 0xFF, 0xCC, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x09, 0x00}));
    TChartRecord& first = root.InsertRecord(0, 0x1002, true, 4);
    EXPECT_EQ(&root.Items(0), &first);
    EXPECT_NE(dynamic_cast<TChartRecordUpdate*>(&first), nullptr);
    first.Resize(6);
    EXPECT_EQ(first.Length(), 10u);
    first.Resize(-10);
    EXPECT_EQ(first.Length(), 0u);
    EXPECT_THROW(first.Resize(-1), Exception);
    EXPECT_EQ(format.Items(4).GetRoot(), &root);
    TChartRecord loose(nullptr, 0x1002, {});
    EXPECT_EQ(loose.GetRoot(), nullptr);
    EXPECT_EQ(loose.FindFBI(0), nullptr);
    EXPECT_THROW(root.Items(5), Exception);

    TBaseRecordStorage out;
    WriteChartRecords(root, out);
    const uint16_t written[] = {0x1002, 0x1006, crBegin, 0x105F, 0x1007, 0x100A, 0x100B, 0x1009, crEnd};
    ASSERT_EQ(out.Count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out.GetItems(i)->RecId, written[i]);
}

TEST(ChartRecords, RefusesDamagedSubstreams) {
    const struct {
        const char* what;
        std::vector<Rec> records;
        const char* message;
    } cases[] = {
        {"BEGIN first", {{crBegin, {}}, {crEOF, {}}}, "A chart BEGIN record follows no record"},
        {"END without BEGIN", {{crBOF, kBOF}, {crEnd, {}}, {crEOF, {}}}, "A chart END record has no BEGIN"},
        {"no EOF", {{crBOF, kBOF}, {0x1002, {}}}, "The chart has no EOF record"},
        {"EOF inside a block", {{crBOF, kBOF}, {0x1002, {}}, {crBegin, {}}, {crEOF, {}}},
         "The chart ends inside a BEGIN block"},
        {"records end inside a block", {{crBOF, kBOF}, {0x1002, {}}, {crBegin, {}}}, "The chart ends inside a BEGIN block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartRecordUpdate root(nullptr, crRoot, {});
        try {
            ReadChartRecords(root, *Storage(c.records), nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    std::vector<Rec> deep{{crBOF, kBOF}};
    for (int i = 0; i < 100; ++i) deep.push_back({0x1002, {}}), deep.push_back({crBegin, {}});
    TChartRecordUpdate root(nullptr, crRoot, {});
    EXPECT_THROW(ReadChartRecords(root, *Storage(deep), nullptr), EFormatError);
}

// A chart that does not read is a warning and stays as its raw records; the other charts hang.
TEST(XLSCharts, ADamagedChartIsAWarning) {
    ChartBook book(Corpus("OOM_alloc.xls"));
    TBaseRecordStorage& kept = book.book.biff->GetSheet(0)->Storage();
    int bofs = 0;
    for (int i = 0; i < kept.Count(); ++i) {
        TRecordData* r = kept.GetItems(i);
        if (r && r->RecId == crBOF) ++bofs;
        if (r && r->RecId == crBegin && bofs == 2) {  // the second chart's first BEGIN becomes an END
            r->RecId = crEnd;
            break;
        }
    }
    std::vector<std::string> warnings;
    std::unique_ptr<TEscherDrawing> drawing = book.Drawing(0, &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("chart #", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(": A chart END record has no BEGIN"), std::string::npos) << warnings[0];
    int hung = 0, raw = 0;
    Walk(drawing->Root(), [&](TShape& shape) {
        if (shape.ObjectType() != otChart) return;
        hung += shape.chart != nullptr;
        raw += !shape.chartSubstream.empty();
    });
    EXPECT_EQ(hung, 5);
    EXPECT_EQ(raw, 6);
}

// The series, style and options of real charts; series names, values and categories are the
// references of the workbook's sheet "Data" that the chart plots.
TEST(DrwChart, ReadsTheViewsOfRealCharts) {
    ChartBook book(Corpus("OOM_alloc.xls"));
    std::vector<std::unique_ptr<TEscherDrawing>> drawings;
    const std::vector<TShape*> shapes = book.ChartShapes(drawings);
    ASSERT_FALSE(shapes.empty());
    TDrwChart chart(*shapes[0], &book.book.biff->Formulas(), 3);
    EXPECT_EQ(chart.Name(), "Chart 3");
    EXPECT_EQ(chart.ChartRecord()->Id(), 0x1002);
    ASSERT_EQ(chart.Series().size(), 5u);
    const TXLSChartSerie& first = *chart.Series()[0];
    EXPECT_EQ(first.SerieName(), "Data!$E$15");
    EXPECT_EQ(first.Values(), "Data!$I$15:$M$15");
    EXPECT_EQ(first.Category(), "Data!$I$14:$M$14");
    EXPECT_EQ(first.Geomtery(), sigDefault);
    EXPECT_FALSE(first.HasDefDataPoint());
    EXPECT_TRUE(chart.Series()[2]->HasDefDataPoint());
    EXPECT_EQ(chart.Labels().size(), 27u);
    ASSERT_NE(chart.PlotArea().Style(), nullptr);
    EXPECT_NE(dynamic_cast<TChartStyleBarColumn*>(chart.PlotArea().Style()), nullptr);
    EXPECT_EQ(chart.PlotArea().Style()->DefaultFormatKind(), 3);
    EXPECT_NE(chart.PlotArea().CategoryAxis(), nullptr);
    EXPECT_NE(chart.PlotArea().ValueAxis(), nullptr);
    EXPECT_NE(chart.PlotArea().ValueAxis()->Tick(), nullptr);
}

TEST(DrwChart, WritesSeriesAndOptionsIntoTheRecords) {
    ChartBook book(Fixture("chart_embedded_libreoffice.xls"));
    std::vector<std::unique_ptr<TEscherDrawing>> drawings;
    const std::vector<TShape*> shapes = book.ChartShapes(drawings);
    ASSERT_EQ(shapes.size(), 1u);
    TShapeOutsideMsoChart& data = *shapes[0]->chart;
    TDrwChart chart(*shapes[0], &book.book.biff->Formulas(), 1);
    ASSERT_EQ(chart.Series().size(), 2u);
    TXLSChartSerie& serie = *chart.Series()[0];
    EXPECT_EQ(serie.Values(), "Data!$A$1:$A$8");
    // A sheet prefix is left out of the count of values.
    serie.SetValues("Data!$A$1:$A$10");
    EXPECT_EQ(serie.Values(), "Data!$A$1:$A$10");
    EXPECT_EQ(serie.Rec().Data()[6] | serie.Rec().Data()[7] << 8, 10);
    serie.SetSerieName("\"Total\"");
    EXPECT_EQ(serie.SerieName(), "\"Total\"");
    serie.SetSerieName("Data!$C$1");
    EXPECT_EQ(serie.SerieName(), "Data!$C$1");
    const TChartSheetOptions options = chart.SheetOptions();
    chart.SetSheetOptions(csoDoNotSize);
    EXPECT_EQ(chart.SheetOptions(), csoDoNotSize);
    chart.SetSheetOptions(options);
    // The changed records are written and read back.
    TShapeOutsideMsoChart copy(1, nullptr, nullptr);
    data.AssignTo(copy);
    TChartView again(copy.Root(), &book.book.biff->Formulas());
    EXPECT_EQ(again.Series()[0]->Values(), "Data!$A$1:$A$10");
    EXPECT_EQ(again.Series()[0]->SerieName(), "Data!$C$1");
}

TEST(DrwChart, HandMadeSeries) {
    TChartRecordUpdate root(nullptr, crRoot, {});
    TChartRecord& series = root.InsertRecord(-1, 0x1003, false, 12);
    TChartRecord& name = series.InsertRecord(-1, 0x1051, false, 8);  // AI 0, no formula
    name.Data()[1] = 1;
    series.InsertRecord(-1, 0x1051, false, 8).Data()[0] = 1;
    TChartRecord& format = series.InsertRecord(-1, 0x1006, false, 8);
    format.Data()[0] = format.Data()[1] = 0xFF;  // the default data point
    format.AddDefaults(3);
    TChartView chart(root, nullptr);
    TXLSChartSerie& serie = *chart.Series()[0];
    // No category AI.
    try {
        serie.Category();
        ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "Property has no data");
    }
    EXPECT_EQ(serie.Values(), "");
    EXPECT_TRUE(serie.HasDefDataPoint());
    EXPECT_EQ(serie.Geomtery(), sigDefault);
    serie.SetGeomtery(sigCone);
    EXPECT_EQ(format.Items(0).Data(), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_EQ(serie.Geomtery(), sigCone);
    serie.SetGeomtery(sigLast);
    EXPECT_EQ(serie.Geomtery(), sigCone);
    // A literal name goes into a SERIESTEXT inserted after the name AI.
    serie.SetSerieName("\"Caf\u00e9\"");
    EXPECT_EQ(series.Items(1).Id(), 0x100D);
    EXPECT_EQ(serie.SerieName(), "\"Caf\u00e9\"");
    EXPECT_EQ(serie.Values(), "");  // the values AI was found again after the insert
    EXPECT_THROW(chart.SheetOptions(), EFormatError);

    // Views refuse records they can not make sense of.
    TChartRecordUpdate bad(nullptr, crRoot, {});
    bad.InsertRecord(-1, 0x1024, false, 2);  // DEFAULTTEXT without its TEXT
    try {
        TChartView c(bad, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "Excpected Chart record missing: TEXT");
    }
    TChartRecordUpdate style(nullptr, crRoot, {});
    style.InsertRecord(-1, 0x1041, false, 18).InsertRecord(-1, 0x1014, false, 20).InsertRecord(-1, 0x1099, false, 0);
    try {
        TChartView c(style, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "Unknown chart style 1099");
    }
}

// Loading a workbook reads its charts: a damaged chart is a warning and the cells still read;
// the corpus charts read without one.
TEST(XLSCharts, TheLoadReportsADamagedChart) {
    std::ifstream f(Fixture("chart_embedded_libreoffice.xls"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), {}};
    const size_t bof = bytes.find(std::string("\x09\x08\x10\x00\x00\x06\x20\x00", 8));
    ASSERT_NE(bof, std::string::npos);
    const size_t begin = bytes.find(std::string("\x33\x10\x00\x00", 4), bof);
    ASSERT_NE(begin, std::string::npos);
    bytes[begin] = '\x34';  // the chart's first BEGIN becomes an END
    const auto load = [](std::string data, std::vector<std::string>& warnings) {
        auto book = std::make_unique<TCorvasse5>(TFormatSettings::UsEnglish());
        book->Errors().SetFilter(0);
        book->Errors().OnError = [&warnings](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            warnings.push_back(text);
        };
        TMemoryStream stream(std::move(data));
        book->LoadFromStream(stream);
        return book;
    };
    std::vector<std::string> warnings;
    const auto damaged = load(bytes, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("sheet 1: chart #"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(": A chart END record has no BEGIN"), std::string::npos) << warnings[0];
    std::vector<std::string> none;
    std::ifstream g(Fixture("chart_embedded_libreoffice.xls"), std::ios::binary);
    const auto whole = load(std::string{std::istreambuf_iterator<char>(g), {}}, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ((*damaged)[0]->GetAsString(0, 0), (*whole)[0]->GetAsString(0, 0));
    EXPECT_FALSE((*whole)[0]->GetAsString(0, 0).empty());

    for (const char* name : {"OOM_alloc.xls", "any_sheets.xls", "xls_cross_sheet_chart.xls"}) {
        SCOPED_TRACE(name);
        std::ifstream c(Corpus(name), std::ios::binary);
        std::vector<std::string> corpusWarnings;
        load(std::string{std::istreambuf_iterator<char>(c), {}}, corpusWarnings);
        for (const std::string& w : corpusWarnings) EXPECT_EQ(w.find("chart"), std::string::npos) << w;
    }
}
