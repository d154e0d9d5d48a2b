// The drawn objects and controls of .xls sheets as the workbook keeps them after a load: items
// filed by kind from the LibreOffice fixtures, their anchors and properties, new items making new
// shapes; and the notes' formatting and visibility reaching the model's comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../xls/XLSReaderTestUtil.h"
#include "UCorvasse5.h"
#include "UDrawingObjects.h"
#include "UEscherWriter.h"
#include "UException.h"
#include "UStreams.h"
#include "UXLSDrawings.h"
#include "UXc12DataComments.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"
#include "UXpgSimpleDOM.h"

namespace fs = std::filesystem;

namespace {

struct LoadedBook {
    TCorvasse5 book{TFormatSettings::UsEnglish()};
    std::vector<std::string> warnings;

    explicit LoadedBook(const char* name) {
        book.Errors().SetFilter(0);
        book.Errors().OnError = [this](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            warnings.push_back(text);
        };
        book.LoadFromFile((fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name).string());
    }
    TDrawingObjects& Objects(int sheet) {
        TXLSDrawingSet* set = book.XLSDrawings();
        if (!set || !set->Objects(sheet)) throw Exception("no drawing objects");
        return *set->Objects(sheet);
    }
};

bool HasChild(const TXpgDOMNode& node, const std::string& name) {
    for (int i = 0; i < node.GetCount(); ++i)
        if (node.Items(i).Name() == name || HasChild(node.Items(i), name)) return true;
    return false;
}

}  // namespace

TEST(DrawingObjects, ControlsAreFiledByKindWithTheirCellsAsText) {
    LoadedBook b("controls_libreoffice.xls");
    EXPECT_TRUE(b.warnings.empty()) << b.warnings[0];
    TDrawingObjects& objects = b.Objects(0);
    const struct {
        TControlKind kind;
        size_t count;
        const char* destCell;
        const char* sourceArea;
    } cases[] = {
        {TControlKind::CheckBox, 1, "$C$2", ""},
        {TControlKind::Button, 1, "", ""},
        {TControlKind::ListBox, 1, "$C$3", "$A$1:$A$4"},
        {TControlKind::ComboBox, 1, "$C$4", "$A$1:$A$4"},
        {TControlKind::GroupBox, 1, "", ""},
        {TControlKind::RadioButton, 2, "", ""},   // option buttons are kept like the others
        {TControlKind::ScrollBar, 1, "$C$5", ""},
        {TControlKind::Spinner, 1, "$C$6", ""},
        {TControlKind::Label, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto& list = objects.Controls(c.kind);
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list[0]->DestCell(), c.destCell);
        EXPECT_EQ(list[0]->SourceArea(), c.sourceArea);
    }
    EXPECT_TRUE(objects.Texts().empty());
    EXPECT_TRUE(objects.AutoShapes().empty());
    EXPECT_EQ(objects.Controls(TControlKind::RadioButton)[1]->Name(), "RadioButton 1");
    EXPECT_EQ(objects.Controls(TControlKind::ComboBox)[0]->Name(), "ComboBox 0");

    TControlItem& list = *objects.Controls(TControlKind::ListBox)[0];
    list.SetSourceArea("B2:B9");
    list.SetDestCell("D1");
    EXPECT_EQ(list.SourceArea(), "$B$2:$B$9");
    EXPECT_EQ(list.DestCell(), "$D$1");
    EXPECT_THROW(list.SetSourceArea("B2"), Exception);
    EXPECT_THROW(list.SetSourceArea("nonsense"), Exception);
    EXPECT_THROW(list.SetDestCell("B2:C3"), Exception);
    EXPECT_EQ(list.SourceArea(), "$B$2:$B$9");
}

TEST(DrawingObjects, ShapesAreFiledByKind) {
    LoadedBook b("shapes_libreoffice.xls");
    TDrawingObjects& objects = b.Objects(0);
    EXPECT_EQ(objects.Pictures().size(), 2u);
    EXPECT_EQ(objects.Groups().size(), 1u);
    EXPECT_EQ(objects.Groups()[0]->ChildCount(), 2);
    size_t texts = objects.Texts().size();
    EXPECT_GE(texts + objects.Basics().size() + objects.AutoShapes().size(), 3u);
    for (const auto& p : objects.Pictures()) EXPECT_GT(p->PictureId(), 0);
    EXPECT_EQ(objects.Pictures()[0]->Name(), "Picture 0");
}

TEST(DrawingObjects, AnchorsAndItemPropertiesSetAsTheyRead) {
    TEscherGroup group;
    TEscherDrawing drawing(&group);
    TDrawingObjects objects(drawing, &group);
    TDrwText& text = objects.AddText();
    text.SetCol1Offset(1.5);
    EXPECT_EQ(text.Shape().clientAnchor.col1Offset, 1024);
    EXPECT_DOUBLE_EQ(text.Col1Offset(), 1.0);
    text.SetRow2Offset(-0.2);
    EXPECT_EQ(text.Shape().clientAnchor.row2Offset, 0);
    text.SetRow1Offset(0.5);
    EXPECT_EQ(text.Shape().clientAnchor.row1Offset, 128);
    text.SetText(std::string(40000, 'x'));
    EXPECT_EQ(text.Text().size(), 32767u);
    EXPECT_EQ(text.Margin(opTextLeft), -1 / 360000.0);  // a margin the shape lacks
    text.SetMargin(opTextLeft, 0.25);
    EXPECT_EQ(text.Shape().properties.IndexOfId(opTextLeft), -1);
    EXPECT_EQ(text.Name(), "Text 0");

    TDrwBasic& arrow = objects.AddBasic(TBasicShapeType::Arrow);
    EXPECT_EQ(arrow.ShapeType(), TBasicShapeType::Arrow);
    arrow.SetShapeType(TBasicShapeType::Ellipse);
    EXPECT_EQ(arrow.ShapeType(), TBasicShapeType::Ellipse);
    EXPECT_EQ(arrow.Shape().ObjectType(), 3);
    arrow.SetShapeType(TBasicShapeType::Line);
    arrow.Shape().properties.Clear();  // a line without the arrowhead property
    EXPECT_EQ(arrow.ShapeType(), TBasicShapeType::Line);

    TDrwPicture& picture = objects.AddPicture();
    EXPECT_THROW(picture.SetPictureId(1), Exception);  // the group has no pictures
    group.AddMSOPicture().LoadFromBytes("png bytes", "/tmp/Red.png", mbtPNG);
    picture.SetPictureName("RED.PNG");
    EXPECT_THROW(picture.SetPictureName("blue.png"), Exception);
    EXPECT_EQ(picture.PictureId(), 1);
    EXPECT_EQ(picture.PictureName(), "Red.png");
    EXPECT_THROW(picture.SetPictureId(2), Exception);
    picture.SetPictureId(0);
    EXPECT_EQ(picture.PictureName(), "");
    EXPECT_EQ(picture.Shape().clientAnchor.flags, 0x2);

    // New controls read back through their own OBJ data after a write.
    for (TControlKind kind : {TControlKind::Button, TControlKind::CheckBox, TControlKind::RadioButton,
                              TControlKind::ListBox, TControlKind::ComboBox})
        objects.AddControl(kind);
    EXPECT_THROW(objects.AddControl(TControlKind::Label), Exception);
    EXPECT_EQ(objects.Controls(TControlKind::ListBox)[0]->DestCell(), "$B$2");
    objects.Controls(TControlKind::ComboBox)[0]->SetSourceArea("A1:A5");
    TEscherDrawing back(nullptr);
    const std::vector<TDrawingRecordOut> written = WriteDrawingRecords(drawing);
    std::vector<TDrawingRecord> view;
    for (const TDrawingRecordOut& r : written) view.push_back({r.id, &r.data});
    back.Load(view);
    TDrawingObjects again(back, nullptr);
    EXPECT_EQ(again.Controls(TControlKind::Button)[0]->Control().Caption(), "Button");
    EXPECT_EQ(again.Controls(TControlKind::CheckBox)[0]->Control().CheckState(), 0);
    EXPECT_EQ(again.Controls(TControlKind::RadioButton)[0]->Control().Caption(), "RadioButton");
    EXPECT_EQ(again.Controls(TControlKind::ComboBox)[0]->SourceArea(), "$A$1:$A$5");
    EXPECT_EQ(again.Controls(TControlKind::ComboBox)[0]->Control().DropLines(), 10);
    EXPECT_EQ(again.Controls(TControlKind::ListBox)[0]->Control().Scroll()->max, 4);

    TDrwNote& note = objects.AddNote(3, 4, "Ann");
    EXPECT_EQ(note.CellCol(), 3);
    EXPECT_FALSE(note.AlwaysVisible());

    // Clearing takes every shape out and the drawing out of the registry.
    EXPECT_EQ(group.Registry().Count(), 1);
    objects.Clear();
    EXPECT_EQ(drawing.ShapeCount(), 0);
    EXPECT_EQ(group.Registry().Count(), 0);
    EXPECT_TRUE(objects.Notes().empty());
}

// The shown note becomes a visible comment, the other stays hidden; each keeps the font runs of
// its TXO record.
TEST(DrawingObjects, NotesReachTheCommentsWithVisibilityAndRuns) {
    LoadedBook b("notes_libreoffice.xls");
    EXPECT_TRUE(b.warnings.empty()) << b.warnings[0];
    TXc12Comments& comments = b.book.Manager()->Worksheets().GetItems(0)->Comments();
    const TXc12Comment* first = comments.Find(0, 0);
    const TXc12Comment* second = comments.Find(1, 1);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Shape() && second->Shape());
    EXPECT_NE(first->Shape()->Attributes().GetValue("style").find("visibility:hidden"), std::string::npos);
    EXPECT_FALSE(HasChild(*first->Shape(), "x:Visible"));
    EXPECT_NE(second->Shape()->Attributes().GetValue("style").find("visibility:visible"), std::string::npos);
    EXPECT_TRUE(HasChild(*second->Shape(), "x:Visible"));
    for (const TXc12Comment* c : {first, second}) {
        ASSERT_FALSE(c->FontRuns.empty());
        EXPECT_EQ(c->FontRuns[0].Index, 0);
        EXPECT_NE(c->FontRuns[0].Font, nullptr);
    }
    TDrawingObjects& objects = b.Objects(0);
    ASSERT_EQ(objects.Notes().size(), 2u);
    EXPECT_EQ(objects.Notes()[0]->Author(), "Quill");
    EXPECT_TRUE(objects.Notes()[1]->AlwaysVisible());
}

// BIFF5 notes keep their text in the NOTE records themselves, in the workbook's code page; a
// text longer than one record goes on in records whose row is 0xFFFF.
TEST(DrawingObjects, Biff5NotesBecomeComments) {
    using xlstest::Record;
    using xlsread::BoundSheet;
    using xlsread::Eof;
    using xlsread::Raw;
    auto bof5 = [](uint16_t type) {
        Record r{0x0809, {}};
        for (uint16_t v : {uint16_t(0x0500), type, uint16_t(0), uint16_t(0)}) AppendU16LE(r.data, v);
        return r;
    };
    auto note = [](int row, int col, size_t total, const std::string& text) {
        Record r{0x001C, {}};
        AppendU16LE(r.data, uint16_t(row));
        AppendU16LE(r.data, uint16_t(col));
        AppendU16LE(r.data, uint16_t(total));
        r.data.insert(r.data.end(), text.begin(), text.end());
        return r;
    };
    const std::string longText = std::string(2048, 'a') + std::string(52, 'b');
    std::vector<Record> all{bof5(0x0005), Raw(0x0042, {0xE3, 0x04}), BoundSheet("Notes"), Eof(), bof5(0x0010),
                            note(2, 1, 3, "\xC4\xE0\xED"), note(0, 0, 2100, longText.substr(0, 2048)),
                            note(0xFFFF, 0, 52, longText.substr(2048)), Eof()};
    const std::vector<uint8_t> bytes = xlstest::WrapCompound(xlstest::JoinRecords(all), "Book");
    TCorvasse5 book{TFormatSettings::UsEnglish()};
    TMemoryStream stream{std::string(bytes.begin(), bytes.end())};
    book.LoadFromStream(stream);
    EXPECT_EQ(book.XLSDrawings(), nullptr);
    TXc12Comments& comments = book.Manager()->Worksheets().GetItems(0)->Comments();
    ASSERT_EQ(comments.Count(), 2);
    ASSERT_NE(comments.Find(1, 2), nullptr);
    EXPECT_EQ(comments.Find(1, 2)->Text, "\u0414\u0430\u043d");
    ASSERT_NE(comments.Find(0, 0), nullptr);
    EXPECT_EQ(comments.Find(0, 0)->Text, longText);
}

// Autofilter arrows are combo boxes the sheet draws for itself; they are named apart.
TEST(DrawingObjects, AutofilterArrowsAreNamedApart) {
    TCorvasse5 book{TFormatSettings::UsEnglish()};
    book.LoadFromFile((fs::path(QUILLMOOR_CORPUS_DIR) / "xls" / "gh548_incorrect_sst_unique_count.xls").string());
    ASSERT_NE(book.XLSDrawings(), nullptr);
    int arrows = 0;
    for (int sheet = 0; sheet < book.XLSDrawings()->SheetCount(); ++sheet) {
        const TDrawingObjects* objects = book.XLSDrawings()->Objects(sheet);
        if (!objects) continue;
        for (const auto& combo : objects->Controls(TControlKind::ComboBox)) {
            EXPECT_TRUE(combo->Control().IsAutoFilter());
            EXPECT_EQ(combo->Name().rfind("ComboBox Autofilter ", 0), 0u) << combo->Name();
            EXPECT_EQ(combo->DestCell(), "");
            ++arrows;
        }
    }
    EXPECT_EQ(arrows, 25);

    // Deleting a sheet's arrows takes their shapes out; a drawing left empty leaves the registry
    // once, and the other drawings stay registered.
    TXLSDrawingSet& set = *book.XLSDrawings();
    const int registered = set.Group().Registry().Count();
    int emptied = 0;
    for (int sheet = 0; sheet < set.SheetCount(); ++sheet) {
        TDrawingObjects* objects = set.Objects(sheet);
        if (!objects || objects->Controls(TControlKind::ComboBox).empty()) continue;
        const int shapes = set.Drawing(sheet)->ShapeCount();
        const int combos = int(objects->Controls(TControlKind::ComboBox).size());
        while (!objects->Controls(TControlKind::ComboBox).empty())
            objects->Delete(*objects->Controls(TControlKind::ComboBox).front());
        EXPECT_EQ(set.Drawing(sheet)->ShapeCount(), shapes - combos);
        if (shapes == combos) {
            EXPECT_EQ(set.Drawing(sheet)->DgId(), 0);
            ++emptied;
        }
    }
    EXPECT_EQ(set.Group().Registry().Count(), registered - emptied);
}
