// Embedded charts as objects: the format views (line, area, marker, tick, scaling, 3-D, legend,
// frames, gel frames, data points) over real and hand-made record trees, which change the
// records only when a value is set; the default data point switched on and off; the charts of a
// sheet with a new chart added under a new shape, written into a copy of a LibreOffice workbook
// and read back from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../platform/CompoundFileBuilder.h"
#include "ChartBookSupport.h"
#include "UBIFF5.h"
#include "UCompoundFile.h"
#include "UCorvasse5.h"
#include "UDrwCharts.h"
#include "UEscherDrawing.h"
#include "UEscherWriter.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UXLSCharts.h"
#include "UXLSDrawings.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12Fonts.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path Fixture(const char* name) { return fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name; }
fs::path Corpus(const char* name) { return fs::path(QUILLMOOR_CORPUS_DIR) / "xls" / name; }

Bytes Records(TChartRecord& root) {
    TBaseRecordStorage out;
    WriteChartRecords(root, out);
    Bytes b;
    for (int i = 0; i < out.Count(); ++i) {
        const TRecordData* r = out.GetItems(i);
        b.push_back(uint8_t(r->RecId)), b.push_back(uint8_t(r->RecId >> 8));
        b.push_back(uint8_t(r->Length())), b.push_back(uint8_t(r->Length() >> 8));
        b.insert(b.end(), r->Data.begin(), r->Data.end());
    }
    return b;
}

// The records written from `root` that differ from those of `before` (same count expected).
int ChangedRecords(TChartRecord& root, const TBaseRecordStorage& before) {
    TBaseRecordStorage out;
    WriteChartRecords(root, out);
    if (out.Count() != before.Count()) return -1;
    int changed = 0;
    for (int i = 0; i < out.Count(); ++i)
        changed += out.GetItems(i)->RecId != before.GetItems(i)->RecId || out.GetItems(i)->Data != before.GetItems(i)->Data;
    return changed;
}

// A loaded workbook with its drawing group and the drawing of one sheet, charts hung.
struct Book {
    xlsread::Book book;
    TEscherGroup group;
    std::unique_ptr<TEscherDrawing> drawing;

    Book(const fs::path& path, int sheet) {
        book.LoadFile(path.string());
        LoadDrawingGroup(book, group);
        drawing = std::make_unique<TEscherDrawing>(&group);
        drawing->Load(SheetDrawingRecords(book.biff->GetSheet(sheet)->Storage()));
        std::vector<std::string> warnings;
        AttachEmbeddedCharts(*drawing, Fonts(), &group, warnings);
        EXPECT_TRUE(warnings.empty());
    }
    TXc12Fonts* Fonts() { return &book.manager->StyleSheet().Fonts(); }
    TFormulaHandler* Formulas() { return &book.biff->Formulas(); }
    std::vector<TShape*> ChartShapes() {
        std::vector<TShape*> shapes;
        Walk(drawing->Root(), [&](TShape& s) {
            if (s.chart) shapes.push_back(&s);
        });
        return shapes;
    }
};

template <class F>
void ExpectError(F f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

Bytes Le16(std::initializer_list<unsigned> words) {
    Bytes b;
    for (unsigned w : words) b.push_back(uint8_t(w)), b.push_back(uint8_t(w >> 8));
    return b;
}

}  // namespace

// The format views of a real bar chart read the values its records hold; building them changes
// nothing; setting a value changes the one record that holds it.
TEST(DrwChartFormats, ReadAndSetTheFormatsOfARealChart) {
    Book book(Corpus("OOM_alloc.xls"), 0);
    const std::vector<TShape*> shapes = book.ChartShapes();
    ASSERT_FALSE(shapes.empty());
    TShapeOutsideMsoChart& data = *shapes[0]->chart;
    TBaseRecordStorage before;
    WriteChartRecords(data.Root(), before);
    TDrwChart chart(*shapes[0], book.Formulas(), 0);
    EXPECT_EQ(chart.Name(), "Chart 0");
    EXPECT_EQ(chart.Col1(), shapes[0]->clientAnchor.col1);
    EXPECT_EQ(ChangedRecords(data.Root(), before), 0);

    TChartPlotArea& plot = chart.PlotArea();
    ASSERT_NE(plot.ValueAxis(), nullptr);
    ASSERT_NE(plot.ValueAxis()->Scaling(), nullptr);
    TValueAxisScaling& scaling = *plot.ValueAxis()->Scaling();
    ASSERT_NE(plot.CategoryAxis()->Scaling(), nullptr);
    EXPECT_GE(plot.CategoryAxis()->Scaling()->LabelInterval(), 1);
    ASSERT_NE(plot.ValueAxis()->Tick(), nullptr);
    EXPECT_LE(plot.ValueAxis()->Tick()->Major(), 3);
    EXPECT_EQ(plot.PaintFrame(), nullptr);  // this plot area has no frame of its own
    ASSERT_NE(plot.Style(), nullptr);
    ASSERT_NE(plot.Style()->View3D(), nullptr);
    ASSERT_NE(plot.Style()->Legend(), nullptr);
    TChartLegend& legend = *plot.Style()->Legend();
    EXPECT_LE(legend.Position(), 7);
    ASSERT_NE(legend.PaintFrame(), nullptr);
    ASSERT_NE(legend.PaintFrame()->AreaFormat(), nullptr);
    ASSERT_NE(chart.PaintFrame(), nullptr);
    ASSERT_NE(chart.PaintFrame()->LineFormat(), nullptr);
    ASSERT_NE(plot.Style()->DefaultDataPoint(), nullptr);
    EXPECT_NE(plot.Style()->DefaultDataPoint()->MarkerFormat(), nullptr);
    TXLSChartSerie& serie = *chart.Series()[2];
    ASSERT_TRUE(serie.HasDefDataPoint());
    TDataPoint& point = *serie.DefDataPoint();
    EXPECT_EQ(point.PointNumber(), 0xFFFF);
    ASSERT_NE(point.AreaFormat(), nullptr);
    ASSERT_NE(point.LineFormat(), nullptr);

    // One value set, one record changed.
    const bool autoMinimum = scaling.AutoMinimum();
    scaling.SetMinimum(-2.5);
    EXPECT_EQ(scaling.Minimum(), -2.5);
    EXPECT_FALSE(scaling.AutoMinimum());
    EXPECT_EQ(ChangedRecords(data.Root(), before), 1);
    scaling.SetAutoMinimum(autoMinimum);
    point.AreaFormat()->SetForeColor(0x123456);
    point.LineFormat()->SetWeight(2);
    legend.PaintFrame()->AreaFormat()->SetPattern(0);
    EXPECT_EQ(ChangedRecords(data.Root(), before), 4);
    // The values are in the records: a copy made through them reads them.
    TShapeOutsideMsoChart copy(1, nullptr, nullptr);
    data.AssignTo(copy);
    TChartView again(copy.Root(), book.Formulas());
    EXPECT_EQ(again.PlotArea().ValueAxis()->Scaling()->Minimum(), -2.5);
    EXPECT_EQ(again.Series()[2]->DefDataPoint()->AreaFormat()->ForeColor(), 0x123456u);
    EXPECT_EQ(again.Series()[2]->DefDataPoint()->LineFormat()->Weight(), 2);
    EXPECT_EQ(again.PlotArea().Style()->Legend()->PaintFrame()->AreaFormat()->Pattern(), 0);
}

// Every chart of the corpus and the LibreOffice fixtures gets its views without changing a byte.
TEST(DrwChartFormats, ViewsOfEveryRealChartChangeNothing) {
    int charts = 0;
    for (const fs::path& path : {Corpus("OOM_alloc.xls"), Corpus("xls_cross_sheet_chart.xls"),
                                 Fixture("chart_embedded_libreoffice.xls"), Fixture("chart_sheet_saved_by_libreoffice.xls")}) {
      xlsread::Book sheets;
      sheets.LoadFile(path.string());
      for (int sheet = 0; sheet < sheets.biff->Sheets().Count(); ++sheet) {
        SCOPED_TRACE(path.string() + " sheet " + std::to_string(sheet));
        Book book(path, sheet);
        TDrwCharts list(*book.drawing, book.Fonts(), book.Formulas(), &book.group);
        const std::vector<std::string> failed = list.AddShapesOfDrawing();
        EXPECT_TRUE(failed.empty()) << failed[0];
        for (int i = 0; i < list.Count(); ++i) {
            TDrwChart& chart = list.Items(i);
            EXPECT_EQ(chart.Name(), "Chart " + std::to_string(i));
            const Bytes written = Records(chart.Rec());
            TBaseRecordStorage kept;
            for (const TRawRecord& r : chart.Shape().chartSubstream) kept.AddRec(r.id, uint16_t(r.data.size()), r.data.data());
            EXPECT_EQ(ChangedRecords(chart.Rec(), kept), 0);
            for (auto& serie : chart.Series()) {
                for (const auto& p : serie->DataPoints()) EXPECT_NE(p->PointNumber(), 0xFFFF);
                if (serie->DefDataPoint()) {
                    EXPECT_EQ(serie->DefDataPoint()->PointNumber(), 0xFFFF);
                }
            }
            EXPECT_EQ(Records(chart.Rec()), written);
            ++charts;
        }
      }
    }
    EXPECT_EQ(charts, 10);
}

// A GELFRAME is read as its property table; the table is rewritten only when a property is set,
// and the OfficeArt records after it (a tertiary table) stay.
TEST(DrwChartFormats, GelFrame) {
    TChartRecordUpdate root(nullptr, crRoot, {});
    TChartRecord& frame = root.InsertRecord(-1, 0x1032, false, 4);
    TChartRecord& gel = frame.InsertRecord(-1, crGelFrame, true, 0);
    // FOPT of two properties (fill type 7, fill colour 0xFF), a tertiary FOPT of one.
    Bytes bytes = {0x23, 0x00, 0x0B, 0xF0, 12, 0, 0, 0};
    for (uint8_t b : Le16({0x0180, 7, 0, 0x0181, 0xFF, 0})) bytes.push_back(b);
    const Bytes tertiary = {0x13, 0x00, 0x22, 0xF1, 6, 0, 0, 0, 0x3F, 0x02, 1, 0, 1, 0};
    bytes.insert(bytes.end(), tertiary.begin(), tertiary.end());
    gel.Data() = bytes;
    TPaintFrame paint;
    paint.Assign(frame);
    ASSERT_NE(paint.GelFrame(), nullptr);
    EXPECT_EQ(paint.LineFormat(), nullptr);
    TGelFrame& view = *paint.GelFrame();
    EXPECT_EQ(view.Property(0x180), 7);
    EXPECT_EQ(view.Property(0x181), 0xFF);
    EXPECT_EQ(view.Property(0x182), -1);
    EXPECT_EQ(view.Properties().Count(), 2);
    EXPECT_EQ(gel.Data(), bytes);  // reading changes nothing

    view.SetProperty(0x181, 0x00FF00);
    view.SetProperty(0x182, 0x10000);  // a new property
    EXPECT_EQ(view.Property(0x181), 0x00FF00);
    EXPECT_EQ(view.Property(0x182), 0x10000);
    Bytes expected = {0x33, 0x00, 0x0B, 0xF0, 18, 0, 0, 0};
    for (uint8_t b : Le16({0x0180, 7, 0, 0x0181, 0xFF00, 0, 0x0182, 0, 1})) expected.push_back(b);
    expected.insert(expected.end(), tertiary.begin(), tertiary.end());
    EXPECT_EQ(gel.Data(), expected);

    // Frames that do not read.
    TChartRecord& other = frame.InsertRecord(-1, crGelFrame, true, 0);
    other.Data() = tertiary;
    ExpectError([&] { TGelFrame().Assign(other); }, "First MSO record in Gelframe is not OPT");
    other.Data() = Bytes(bytes.begin(), bytes.begin() + 14);  // the table cut off
    EXPECT_THROW(TGelFrame().Assign(other), EFormatError);
    other.Data() = Bytes(bytes.begin(), bytes.end() - 2);  // the tertiary table cut off
    EXPECT_THROW(TGelFrame().Assign(other), EFormatError);
    other.Data().clear();
    EXPECT_THROW(TGelFrame().Assign(other), EFormatError);
}

// Hand-made records: every view reads what the bytes say, a record too short is an error, and
// setting a field of a short record grows it.
TEST(DrwChartFormats, HandMadeFormatRecords) {
    TChartRecordUpdate root(nullptr, crRoot, {});
    TChartRecord& format = root.InsertRecord(-1, 0x1006, false, 8);
    format.AddDefaults(3);
    TDataPoint point;
    point.Assign(format);
    ASSERT_NE(point.LineFormat(), nullptr);
    EXPECT_EQ(point.LineFormat()->Color(), 0u);
    EXPECT_EQ(point.LineFormat()->ColorIndex(), 0x4F);
    EXPECT_TRUE(point.LineFormat()->Automatic());
    EXPECT_EQ(point.AreaFormat()->ForeColor(), 0xCCFFCCu);
    EXPECT_EQ(point.AreaFormat()->BackColor(), 0xFFFFFFu);
    EXPECT_EQ(point.AreaFormat()->Pattern(), 1);
    EXPECT_EQ(point.AreaFormat()->ForeColorIndex(), 0x2A);
    EXPECT_EQ(point.MarkerFormat()->MarkerType(), 2);
    EXPECT_EQ(point.MarkerFormat()->Size(), 0x3C);
    EXPECT_NE(point.PieFormat(), nullptr);
    EXPECT_EQ(point.AttachedLabel(), nullptr);
    point.MarkerFormat()->SetSize(100);
    EXPECT_EQ(format.Items(4).Data()[16], 100);
    point.LineFormat()->SetAutomatic(false);
    EXPECT_EQ(format.Items(1).Data()[8], 0);

    TChartRecord& chart3D = root.InsertRecord(-1, 0x103A, false, 4);
    TChart3D view;
    view.Assign(chart3D);
    EXPECT_EQ(view.Rotation(), 0);
    ExpectError([&] { view.Height(); }, "Chart record 103A ends at byte 4, 2 more needed");
    view.SetGap(150);
    EXPECT_EQ(chart3D.Length(), 12u);
    EXPECT_EQ(view.Gap(), 150);
    TLineFormat unassigned;
    ExpectError([&] { unassigned.Color(); }, "Property has no data");
    ExpectError([&] { unassigned.SetColor(1); }, "Property has no data");
    TChartRecord& empty = root.InsertRecord(-1, 0x1006, false, 8);
    ExpectError([&] { TDataPoint().Assign(empty); }, "DATAFORMAT has no child records");

    // An axis line is the LINEFORMAT after the AXISLINEFORMAT of the axis itself (id 0), not
    // after that of its gridlines (id 1).
    TChartRecord& axis = root.InsertRecord(-1, 0x101D, false, 18);
    axis.InsertRecord(-1, 0x1021, false, 2).Data()[0] = 1;
    axis.InsertRecord(-1, 0x1007, false, 12).Data()[0] = 0x11;
    TValueAxis noLine;
    noLine.Assign(axis);
    EXPECT_EQ(noLine.AxisLine(), nullptr);
    EXPECT_EQ(noLine.Scaling(), nullptr);
    axis.InsertRecord(-1, 0x1021, false, 2);
    axis.InsertRecord(-1, 0x1007, false, 12).Data()[0] = 0x22;
    TValueAxis withLine;
    withLine.Assign(axis);
    ASSERT_NE(withLine.AxisLine(), nullptr);
    EXPECT_EQ(withLine.AxisLine()->Color(), 0x22u);

    // A text's font is its last FONTX's; setting it points the FONTX at the new font.
    TChartRecord& text = root.InsertRecord(-1, 0x1025, false, 32);
    TChartText label;
    label.Assign(text);
    EXPECT_EQ(label.Font(), nullptr);
    ExpectError([&] { label.SetFont(nullptr); }, "Property has no data");
}

// The default data point switched on gets the default formats it lacks; switched off it keeps
// its first record only; without a default DATAFORMAT there is nothing to switch.
TEST(DrwChartFormats, HasDefDataPoint) {
    TChartRecordUpdate root(nullptr, crRoot, {});
    TChartRecord& series = root.InsertRecord(-1, 0x1003, false, 12);
    series.InsertRecord(-1, 0x1051, false, 8);
    TChartRecord& format = series.InsertRecord(-1, 0x1006, false, 8);
    format.Data()[0] = format.Data()[1] = 0xFF;
    format.InsertRecord(-1, 0x105F, false, 2).Data()[0] = 1;  // a cylinder
    TChartView chart(root, nullptr);
    TXLSChartSerie& serie = *chart.Series()[0];
    EXPECT_FALSE(serie.HasDefDataPoint());
    EXPECT_EQ(serie.Geomtery(), sigCylinder);
    serie.SetHasDefDataPoint(false);
    EXPECT_EQ(format.Count(), 1);
    serie.SetHasDefDataPoint(true);
    ASSERT_EQ(format.Count(), 5);
    const uint16_t ids[] = {0x105F, 0x1007, 0x100A, 0x100B, 0x1009};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(format.Items(i).Id(), ids[i]);
    EXPECT_TRUE(serie.HasDefDataPoint());
    EXPECT_EQ(serie.Geomtery(), sigCylinder);  // the shape it had stays
    ASSERT_NE(serie.DefDataPoint()->AreaFormat(), nullptr);
    serie.SetHasDefDataPoint(true);
    EXPECT_EQ(format.Count(), 5);
    serie.SetHasDefDataPoint(false);
    EXPECT_FALSE(serie.HasDefDataPoint());
    ASSERT_EQ(format.Count(), 1);
    EXPECT_EQ(format.Items(0).Id(), 0x105F);

    TChartRecordUpdate bare(nullptr, crRoot, {});
    bare.InsertRecord(-1, 0x1003, false, 12);
    TChartView none(bare, nullptr);
    EXPECT_FALSE(none.Series()[0]->HasDefDataPoint());
    EXPECT_EQ(none.Series()[0]->DefDataPoint(), nullptr);
    ExpectError([&] { none.Series()[0]->SetHasDefDataPoint(true); }, "Property has no data");
}

namespace {

struct RawRecord {
    uint16_t id;
    Bytes data;
};

std::vector<RawRecord> SplitRecords(const Bytes& stream) {
    std::vector<RawRecord> out;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const size_t length = stream[at + 2] | stream[at + 3] << 8;
        out.push_back({uint16_t(stream[at] | stream[at + 1] << 8),
                       Bytes(stream.begin() + long(at + 4), stream.begin() + long(std::min(stream.size(), at + 4 + length)))});
        at += 4 + length;
    }
    return out;
}

// The workbook stream of `path` with the drawing records of its `sheet`-th sheet (0-based, the
// globals not counted) and the chart substreams among them replaced by `drawing`, the sheet
// offsets of the BOUNDSHEET records moved to match.
Bytes ReplaceSheetDrawing(const fs::path& path, int sheet, const std::vector<TDrawingRecordOut>& drawing) {
    const std::unique_ptr<TCompoundFile> file = TCompoundFile::OpenFile(path.string());
    const uint32_t entry = file->FindStream("Workbook");
    EXPECT_NE(entry, TCompoundFile::kNoStream);
    const std::vector<RawRecord> in = SplitRecords(file->OpenStream(entry).ReadAll());
    std::vector<RawRecord> out;
    int substream = -1, depth = 0;
    bool inserted = false, lastWasDrawing = false;
    for (const RawRecord& r : in) {
        if (r.id == ridBof && ++depth == 1) ++substream;
        const bool ours = substream == sheet + 1;
        bool drawingRecord = ours && (depth > 1 || (IsDrawingRecord(r.id) && (r.id != ridContinue || lastWasDrawing)));
        if (drawingRecord) {
            if (!inserted)
                for (const TDrawingRecordOut& d : drawing) out.push_back({d.id, d.data});
            inserted = true;
        } else {
            out.push_back(r);
        }
        lastWasDrawing = drawingRecord;
        if (r.id == ridEof) --depth;
    }
    EXPECT_TRUE(inserted);
    // Where each sheet's BOF now lies.
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    depth = 0;
    for (const RawRecord& r : out) {
        if (r.id == ridBof && ++depth == 1) offsets.push_back(at);
        if (r.id == ridEof) --depth;
        at += uint32_t(4 + r.data.size());
    }
    size_t boundSheet = 1;
    Bytes stream;
    for (RawRecord& r : out) {
        if (r.id == 0x0085 && r.data.size() >= 4 && boundSheet < offsets.size()) {
            const uint32_t v = offsets[boundSheet++];
            for (int i = 0; i < 4; ++i) r.data[size_t(i)] = uint8_t(v >> (8 * i));
        }
        stream.push_back(uint8_t(r.id)), stream.push_back(uint8_t(r.id >> 8));
        stream.push_back(uint8_t(r.data.size())), stream.push_back(uint8_t(r.data.size() >> 8));
        stream.insert(stream.end(), r.data.begin(), r.data.end());
    }
    return stream;
}

}  // namespace

// The charts of a sheet: those read from the file, and a new one under a new chart shape that
// plots a range of the sheet. Written into a copy of the workbook, the new chart is read back
// from it with the other charts as they were.
TEST(DrwCharts, AddsANewChartUnderANewShape) {
    const fs::path source = Fixture("chart_embedded_libreoffice.xls");
    Book book(source, 0);
    TDrwCharts charts(*book.drawing, book.Fonts(), book.Formulas(), &book.group);
    ASSERT_TRUE(charts.AddShapesOfDrawing().empty());
    ASSERT_EQ(charts.Count(), 1);
    // The chart that was there plots one value less.
    ASSERT_EQ(charts.Items(0).Series()[0]->Values(), "Data!$A$1:$A$8");
    charts.Items(0).Series()[0]->SetValues("Data!$A$1:$A$7");
    const Bytes old = Records(charts.Items(0).Rec());
    const int shapes = book.drawing->ShapeCount();

    TDrwChart& chart = charts.Add();
    EXPECT_EQ(charts.Count(), 2);
    EXPECT_EQ(chart.Name(), "Chart 1");
    EXPECT_EQ(book.drawing->ShapeCount(), shapes + 1);
    TShape& shape = chart.Shape();
    EXPECT_EQ(shape.shapeType, 201);
    EXPECT_EQ(shape.ObjectType(), otChart);
    EXPECT_EQ(shape.ObjectOptions(), 0x6011);
    EXPECT_EQ(shape.properties.GetValueById(opProtectionBooleans), 0x01040104);
    EXPECT_EQ(shape.properties.GetValueById(opShadowBooleans), 0x00020000);
    EXPECT_EQ(shape.properties.ItemCount(), 8);
    EXPECT_EQ(shape.chart->ObjectId(), shape.ObjectId());
    EXPECT_EQ(chart.Col1(), 2);
    EXPECT_EQ(chart.Row2(), 16);
    ASSERT_EQ(chart.Series().size(), 1u);
    ASSERT_NE(chart.PlotArea().Style(), nullptr);
    EXPECT_EQ(chart.PlotArea().Style()->DefaultFormatKind(), 3);
    EXPECT_NE(chart.PlotArea().CategoryAxis(), nullptr);
    ASSERT_NE(chart.PlotArea().ValueAxis(), nullptr);
    EXPECT_TRUE(chart.PlotArea().ValueAxis()->Scaling()->AutoMaximum());
    EXPECT_EQ(chart.SheetOptions(), csoOnlyVisibleCells);
    TXLSChartSerie& serie = *chart.Series()[0];
    EXPECT_EQ(serie.Values(), "");
    EXPECT_EQ(serie.SerieName(), "");
    serie.SetValues("Data!$A$2:$A$8");
    serie.SetCategory("Data!$B$2:$B$8");
    serie.SetSerieName("\"New\"");
    chart.SetCol1(4), chart.SetCol2(10);

    // The sheet written into a copy of the workbook and read again.
    const fs::path dir = fs::temp_directory_path() / ("quillmoor_new_chart_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path written = dir / "new_chart.xls";
    {
        const testcfb::Built cfb = testcfb::Build({{"Workbook", ReplaceSheetDrawing(source, 0, WriteDrawingRecords(*book.drawing))}});
        std::ofstream f(written, std::ios::binary);
        f.write(reinterpret_cast<const char*>(cfb.bytes.data()), std::streamsize(cfb.bytes.size()));
    }
    if (const char* keep = std::getenv("QUILLMOOR_KEEP_WRITTEN_CHARTS")) fs::copy_file(written, fs::path(keep) / written.filename(), fs::copy_options::overwrite_existing);
    Book again(written, 0);
    fs::remove_all(dir);
    TDrwCharts read(*again.drawing, again.Fonts(), again.Formulas(), &again.group);
    ASSERT_TRUE(read.AddShapesOfDrawing().empty());
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(Records(read.Items(0).Rec()), old);
    EXPECT_EQ(read.Items(0).Series()[0]->Values(), "Data!$A$1:$A$7");
    TDrwChart& back = read.Items(1);
    EXPECT_EQ(back.Col1(), 4);
    EXPECT_EQ(back.Col2(), 10);
    ASSERT_EQ(back.Series().size(), 1u);
    EXPECT_EQ(back.Series()[0]->Values(), "Data!$A$2:$A$8");
    EXPECT_EQ(back.Series()[0]->Category(), "Data!$B$2:$B$8");
    EXPECT_EQ(back.Series()[0]->SerieName(), "\"New\"");
    EXPECT_EQ(back.Series()[0]->Rec().Data()[6], 7);  // seven values
    EXPECT_EQ(Records(back.Rec()), Records(chart.Rec()));
    // The cells still read.
    EXPECT_EQ(again.book.biff->Sheets().Count(), book.book.biff->Sheets().Count());

    // Deleting the chart deletes its shape.
    charts.Delete(chart);
    EXPECT_EQ(charts.Count(), 1);
    EXPECT_EQ(book.drawing->ShapeCount(), shapes);
    EXPECT_THROW(charts.Items(1), Exception);
}

// A workbook load files the embedded charts of each sheet as chart objects.
TEST(DrwCharts, TheLoadFilesEachSheetsCharts) {
    TCorvasse5 book(TFormatSettings::UsEnglish());
    book.LoadFromFile(Fixture("chart_embedded_libreoffice.xls").string());
    ASSERT_NE(book.XLSDrawings(), nullptr);
    TDrwCharts* charts = book.XLSDrawings()->Charts(0);
    ASSERT_NE(charts, nullptr);
    ASSERT_EQ(charts->Count(), 1);
    EXPECT_EQ(charts->Items(0).Name(), "Chart 0");
    EXPECT_EQ(charts->Items(0).Series()[0]->Values(), "Data!$A$1:$A$8");
    int all = 0;
    for (int sheet = 0; sheet < book.XLSDrawings()->SheetCount(); ++sheet)
        if (TDrwCharts* c = book.XLSDrawings()->Charts(sheet)) all += c->Count();
    EXPECT_EQ(all, 1);
}
