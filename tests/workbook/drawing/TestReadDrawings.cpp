// Sheet drawings read along with a workbook: what the fixtures were made with, what openpyxl
// reads of the same files, the corpus read without a report, and damaged drawings that only
// warn while the cells still read.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UCorvasse5.h"
#include "UException.h"
#include "UStreams.h"
#include "UXPGDocXLSXDrawing.h"
#include "UXc12DataComments.h"
#include "UXc12Manager.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Graphics.h"

namespace fs = std::filesystem;
using namespace dml;

namespace {

const char* kPython = "/usr/bin/python3";

fs::path Fixture(const char* name) { return fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name; }

std::string FileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A component whose every warning is kept, reports of unknown names included.
struct TBook {
    TCorvasse5 book{TFormatSettings::UsEnglish()};
    std::vector<std::string> warnings;
    TBook() {
        book.Errors().SetFilter(0);
        book.Errors().SetHideXMLWarnings(false);
        book.Errors().OnError = [this](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            warnings.push_back(text);
        };
    }
    void Load(const fs::path& file) { book.LoadFromFile(file.string()); }
    TXPGDocXLSXDrawing& Drawing(int sheet) {
        return *dynamic_cast<TXPGDocXLSXDrawing*>(book[sheet]->Data()->DrawingDocument());
    }
    TEG_Anchor& Anchors(int sheet) { return *Drawing(sheet).GetWsDr()->Anchor; }
    // The warnings of the drawing step (its parts and images); reports of unknown names are
    // counted by each drawing document.
    std::vector<std::string> DrawingWarnings() const {
        std::vector<std::string> out;
        for (const std::string& w : warnings)
            if (w.find("drawing") != std::string::npos) out.push_back(w);
        return out;
    }
    int ElementReports() {
        int n = 0;
        for (int s = 0; s < book.GetCount(); ++s) n += Drawing(s).WarningCount();
        return n;
    }
};

std::string CellsOf(TCorvasse5& book) {
    std::string out;
    for (int s = 0; s < book.GetCount(); ++s)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) out += book[s]->GetAsString(c, r) + "|";
    return out;
}

std::string Marker(const TCT_Marker* m) {
    if (!m || !m->Available()) return "-";
    return std::to_string(m->col) + "," + std::to_string(m->colOff) + "," + std::to_string(m->row) + "," +
           std::to_string(m->rowOff);
}

std::string Size(const TCT_PositiveSize2D* s) {
    return s && s->Available() ? std::to_string(s->cx) + "," + std::to_string(s->cy) : "-";
}

std::string Esc(const std::string& s) {
    std::string r;
    for (char c : s) r += c == '\t' ? ' ' : c == '\n' ? ' ' : c;
    return r;
}

// The picture and chart objects of one anchor, as lines of the oracle's form:
// KIND TAB sheet TAB anchor kind TAB from TAB to TAB ext TAB detail
void DumpObjects(const TEG_ObjectChoices& o, const std::string& head, std::string& out) {
    if (o.pic) {
        const TCT_Blip* blip = o.pic->blipFill ? o.pic->blipFill->blip.get() : nullptr;
        const TXc12GraphicImage* img = blip ? blip->Image : nullptr;
        std::string detail = "none";
        if (img) {
            TMemoryStream s(img->Data);
            int w = 0, h = 0;
            const bool sized = TXc12GraphicImages::GetImageSize(s, img->Type, w, h);
            detail = std::to_string(img->Data.size()) + ":" +
                     std::to_string(crc32(0, reinterpret_cast<const Bytef*>(img->Data.data()), uInt(img->Data.size()))) +
                     ":" + (sized ? std::to_string(w) + "x" + std::to_string(h) : "-") + ":" +
                     (img->Type == xitUnknown ? "unknown" : TXc12GraphicImages::ImageTypeExtension(img->Type));
        }
        out += "image\t" + head + "\t" + detail + "\n";
    }
    if (o.graphicFrame && o.graphicFrame->graphic && o.graphicFrame->graphic->graphicData &&
        o.graphicFrame->graphic->graphicData->chart)
        out += "chart\t" + head + "\t-\n";
}

// Every picture and chart of every sheet's drawing, for xlsx_drawing_oracle.py.
std::string DumpDrawings(TBook& b) {
    std::string out;
    for (int s = 0; s < b.book.GetCount(); ++s) {
        auto* doc = dynamic_cast<TXPGDocXLSXDrawing*>(b.book[s]->Data()->DrawingDocument());
        if (!doc) continue;
        const TEG_Anchor& a = *doc->GetWsDr()->Anchor;
        const std::string sheet = Esc(b.book[s]->Data()->Name());
        for (const auto& t : a.twoCellAnchor)
            DumpObjects(*t->ObjectChoices, sheet + "\ttwo\t" + Marker(t->from.get()) + "\t" + Marker(t->to.get()) + "\t-", out);
        for (const auto& t : a.oneCellAnchor)
            DumpObjects(*t->ObjectChoices, sheet + "\tone\t" + Marker(t->from.get()) + "\t-\t" + Size(t->ext.get()), out);
        for (const auto& t : a.absoluteAnchor)
            DumpObjects(*t->ObjectChoices, sheet + "\tabsolute\t-\t-\t" + Size(t->ext.get()), out);
    }
    return out;
}

std::vector<fs::path> Workbooks() {
    std::vector<fs::path> files;
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx";
    if (fs::exists(corpus))
        for (const auto& e : fs::directory_iterator(corpus)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const char* f : {"pictures_openpyxl.xlsx", "shapes_libreoffice.xlsx"}) files.push_back(Fixture(f));
    return files;
}

// The text of a shape: its paragraphs' runs joined, paragraphs by "/".
std::string TextOf(const TCT_Shape& sp) {
    std::string out;
    if (!sp.txBody) return out;
    for (const auto& p : sp.txBody->p) {
        if (!out.empty()) out += "/";
        for (const auto& r : p->Runs)
            if (r->r) out += r->r->t;
    }
    return out;
}

}  // namespace

TEST(ReadDrawings, LibreOfficeShapesHoldWhatTheyWereMadeWith) {
    TBook b;
    b.Load(Fixture("shapes_libreoffice.xlsx"));
    EXPECT_TRUE(b.DrawingWarnings().empty()) << b.DrawingWarnings()[0];
    EXPECT_EQ(b.ElementReports(), 0);
    TEG_Anchor& a = b.Anchors(0);
    ASSERT_EQ(a.twoCellAnchor.Count(), 6);
    EXPECT_EQ(a.oneCellAnchor.Count() + a.absoluteAnchor.Count(), 0);

    TCT_TwoCellAnchor& note = a.twoCellAnchor[0];
    EXPECT_EQ(note.editAs, 2);
    EXPECT_EQ(Marker(note.from.get()), "2,214200,1,17280");
    TCT_Shape& sp = *note.ObjectChoices->sp;
    EXPECT_EQ(sp.nvSpPr->cNvPr->name, "Note shape");
    EXPECT_EQ(TextOf(sp), "Shape text");
    EXPECT_EQ(sp.spPr->Geometry->prstGeom->prst, 4);  // rect
    EXPECT_EQ(sp.spPr->FillProperties->solidFill->ColorChoice->srgbClr->val, 0x729FCF);
    EXPECT_EQ(sp.style->fontRef->idx, 1);  // minor
    EXPECT_EQ(sp.txBody->p[0].Runs[0].r->rPr->latin->typeface, "Times New Roman");

    TCT_GroupShape& g = *a.twoCellAnchor[1].ObjectChoices->grpSp;
    EXPECT_EQ(g.nvGrpSpPr->cNvPr->name, "Pair");
    ASSERT_EQ(g.sp.Count(), 2);
    EXPECT_EQ(g.sp[0].nvSpPr->cNvPr->name, "Left oval");
    EXPECT_EQ(g.sp[0].spPr->Geometry->prstGeom->prst, 34);  // ellipse
    EXPECT_EQ(TextOf(g.sp[0]), "one");
    EXPECT_EQ(TextOf(g.sp[1]), "two");

    TCT_Connector& link = *a.twoCellAnchor[2].ObjectChoices->cxnSp;
    EXPECT_EQ(link.nvCxnSpPr->cNvPr->name, "Link");
    EXPECT_EQ(link.spPr->Geometry->prstGeom->prst, 95);  // straightConnector1
    EXPECT_EQ(link.spPr->xfrm->ext->cx, 1800360);

    TCT_Shape& box = *a.twoCellAnchor[3].ObjectChoices->sp;
    EXPECT_TRUE(box.nvSpPr->cNvSpPr->txBox);
    EXPECT_EQ(TextOf(box), "Boxed line one/Boxed & second");

    const std::string png = FileBytes(Fixture("red.png")), emf = FileBytes(Fixture("box.emf"));
    TCT_Picture& red = *a.twoCellAnchor[4].ObjectChoices->pic;
    EXPECT_EQ(red.nvPicPr->cNvPr->name, "Red picture");
    ASSERT_NE(red.blipFill->blip->Image, nullptr);
    EXPECT_EQ(red.blipFill->blip->Image->Data, png);
    EXPECT_EQ(red.blipFill->blip->Image->Type, xitPNG);
    TCT_Picture& meta = *a.twoCellAnchor[5].ObjectChoices->pic;
    ASSERT_NE(meta.blipFill->blip->Image, nullptr);
    const TXc12GraphicImage& m = *meta.blipFill->blip->Image;
    EXPECT_EQ(m.Data, emf);          // LibreOffice keeps the bytes of the metafile ...
    EXPECT_EQ(m.Name, "../media/image2.wmf");  // ... under a name it gives it
    EXPECT_EQ(m.Type, xitWMF);
    TMemoryStream s(m.Data);
    int w = 0, h = 0;
    EXPECT_TRUE(TXc12GraphicImages::GetImageSize(s, xitEMF, w, h));
    EXPECT_EQ(w, 100);  // its frame: 26.45 by 13.22 mm at 96 pixels per inch
    EXPECT_EQ(h, 50);
    EXPECT_EQ(b.book.Manager()->GraphicManager().Images().Count(), 2);
    EXPECT_EQ(CellsOf(b.book).substr(0, 12), "1|alpha||2|b");
}

TEST(ReadDrawings, OpenpyxlPicturesHoldWhatTheyWereMadeWith) {
    TBook b;
    b.Load(Fixture("pictures_openpyxl.xlsx"));
    EXPECT_TRUE(b.DrawingWarnings().empty()) << b.DrawingWarnings()[0];
    EXPECT_EQ(b.ElementReports(), 0);
    TEG_Anchor& a = b.Anchors(0);
    ASSERT_EQ(a.oneCellAnchor.Count(), 4);
    const struct {
        const char* from;
        const char* ext;
        const char* picture;
        const char* name;
    } cases[] = {
        {"3,0,1,0", "381000,285750", "red.png", "/xl/media/image1.png"},
        {"5,0,7,0", "609600,457200", "green.jpg", "/xl/media/image2.jpeg"},
        {"4,95250,11,19050", "952500,476250", "red.png", "/xl/media/image3.png"},
        {"7,0,1,0", "952500,476250", "box.emf", "/xl/media/image4.emf"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        TCT_OneCellAnchor& o = a.oneCellAnchor[i];
        EXPECT_EQ(Marker(o.from.get()), cases[i].from);
        EXPECT_EQ(Size(o.ext.get()), cases[i].ext);
        TCT_Picture& p = *o.ObjectChoices->pic;
        EXPECT_EQ(p.nvPicPr->cNvPr->name, "Image " + std::to_string(i + 1));
        EXPECT_EQ(p.blipFill->blip->cstate, 2);  // print
        ASSERT_NE(p.blipFill->blip->Image, nullptr);
        EXPECT_EQ(p.blipFill->blip->Image->Name, cases[i].name);
        EXPECT_EQ(p.blipFill->blip->Image->Data, FileBytes(Fixture(cases[i].picture)));
    }
    EXPECT_EQ(a.oneCellAnchor[3].ObjectChoices->pic->blipFill->blip->Image->Type, xitEMF);
    // The second sheet's drawing has its own rId1: its blip finds its own picture.
    TCT_Picture& again = *b.Anchors(1).oneCellAnchor[0].ObjectChoices->pic;
    ASSERT_NE(again.blipFill->blip->Image, nullptr);
    EXPECT_EQ(again.blipFill->blip->Image->Name, "/xl/media/image5.png");
    EXPECT_EQ(b.book.Manager()->GraphicManager().Images().Count(), 5);
}

TEST(ReadDrawings, AlternateContentGivesItsFallbackPicture) {
    TBook b;
    b.Load(Fixture("alternate_content.xlsx"));
    EXPECT_TRUE(b.DrawingWarnings().empty()) << b.DrawingWarnings()[0];
    EXPECT_EQ(b.ElementReports(), 0);
    TEG_ObjectChoices& o = *b.Anchors(0).twoCellAnchor[4].ObjectChoices;
    EXPECT_FALSE(o.sp);
    ASSERT_TRUE(o.pic);
    EXPECT_EQ(o.pic->nvPicPr->cNvPr->name, "Red picture");
    ASSERT_NE(o.pic->blipFill->blip->Image, nullptr);
    EXPECT_EQ(o.pic->blipFill->blip->Image->Data, FileBytes(Fixture("red.png")));
}

// Every drawing part of the corpus and of the fixtures reads without a report.
TEST(ReadDrawings, EveryDrawingPartReadsWithoutWarnings) {
    int drawings = 0;
    std::vector<fs::path> files = Workbooks();
    files.push_back(Fixture("alternate_content.xlsx"));
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        TBook b;
        try {
            b.Load(f);
        } catch (const Exception&) {
            continue;  // the files that do not load are the cell reader's tests
        }
        for (int s = 0; s < b.book.GetCount(); ++s) {
            TXPGDocXLSXDrawing& d = b.Drawing(s);
            EXPECT_EQ(d.WarningCount(), 0) << d.Errors.LastError();
            drawings += d.GetWsDr()->Available() ? 1 : 0;
        }
        EXPECT_TRUE(b.DrawingWarnings().empty()) << b.DrawingWarnings()[0];
    }
    EXPECT_GE(drawings, 14);
}

// What openpyxl reads of pictures and charts (anchors, bytes, sizes) is what the drawings hold.
TEST(ReadDrawings, PicturesAndChartsAgreeWithOpenpyxl) {
    if (::access(kPython, X_OK) != 0 ||
        std::system((std::string(kPython) + " -c 'import openpyxl, PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3-openpyxl or python3-pil is missing";
    const fs::path dir = fs::current_path() / ("scratch_drawings_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string args;
    for (const fs::path& f : Workbooks()) {
        TBook b;
        try {
            b.Load(f);
        } catch (const Exception&) {
            continue;
        }
        const fs::path out = dir / (f.filename().string() + ".txt");
        std::ofstream(out, std::ios::binary) << DumpDrawings(b);
        args += " '" + f.string() + "' '" + out.string() + "'";
    }
    const std::string cmd = std::string(kPython) + " " + QUILLMOOR_TEST_SOURCE_DIR + "/xlsx_drawing_oracle.py" + args;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the oracle printed the differences above";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A damaged drawing is a warning; the workbook loads and its cells read as without it.
TEST(ReadDrawings, DamagedDrawingsWarnAndTheCellsStillRead) {
    TBook good;
    good.Load(Fixture("shapes_libreoffice.xlsx"));
    const std::string cells = CellsOf(good.book);
    const struct {
        const char* file;
        const char* warning;
        int anchors;
        bool metafile;
    } cases[] = {
        {"drawing_truncated.xlsx", "The drawing of sheet \"Shapes\": ", 0, false},
        {"drawing_unknown_names.xlsx", "Unknown Element \"xdr:gizmo\"", 6, true},
        {"drawing_unknown_names.xlsx", "Unknown Attribute \"shade\"", 6, true},
        {"drawing_missing_image.xlsx", "The drawing of sheet \"Shapes\": Image rId2: ", 6, false},
        {"drawing_missing_part.xlsx", "The drawing of sheet \"Shapes\": ", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.warning);
        TBook b;
        ASSERT_NO_THROW(b.Load(Fixture(c.file)));
        const std::vector<std::string>& w = b.warnings;
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const std::string& t) { return t.find(c.warning) != std::string::npos; }))
            << (w.empty() ? "no warning" : w[0]);
        EXPECT_EQ(CellsOf(b.book), cells);
        TEG_Anchor& a = b.Anchors(0);
        ASSERT_EQ(a.twoCellAnchor.Count(), c.anchors);
        if (c.anchors) {
            EXPECT_NE(a.twoCellAnchor[4].ObjectChoices->pic->blipFill->blip->Image, nullptr);
            EXPECT_EQ(a.twoCellAnchor[5].ObjectChoices->pic->blipFill->blip->Image != nullptr, c.metafile);
        }
    }
}

// After an .xls load the notes are cell comments and the pictures are in the picture store, with
// the bytes of the files the workbook was made from; no warning.
TEST(ReadDrawings, XlsNotesBecomeCommentsAndPicturesGoIntoTheStore) {
    TBook notes;
    notes.Load(Fixture("notes_libreoffice.xls"));
    EXPECT_TRUE(notes.warnings.empty()) << notes.warnings[0];
    TXc12Comments& comments = notes.book.Manager()->Worksheets().GetItems(0)->Comments();
    ASSERT_EQ(comments.Count(), 2);
    const TXc12Comment* second = comments.Find(1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Text, "Café naïve\nsecond line");
    ASSERT_NE(second->GetAuthor(), nullptr);
    EXPECT_EQ(CellsOf(notes.book).find("alpha") != std::string::npos, true);

    TBook pictures;
    pictures.Load(Fixture("pictures_openpyxl.xls"));
    EXPECT_TRUE(pictures.warnings.empty()) << pictures.warnings[0];
    TXc12GraphicImages& images = pictures.book.Manager()->GraphicManager().Images();
    std::ifstream png(Fixture("red.png"), std::ios::binary);
    const std::string pngBytes{std::istreambuf_iterator<char>(png), {}};
    int found = 0;
    for (int i = 0; i < images.Count(); ++i)
        if (images.Items(i).Filename.size() > 4 && images.Items(i).Filename.ends_with(".png")) {
            EXPECT_EQ(images.Items(i).Data, pngBytes) << images.Items(i).Filename;
            ++found;
        }
    EXPECT_GE(found, 1);
    EXPECT_NE(images.FindByFilename("Pict1_1.png"), nullptr);
}
