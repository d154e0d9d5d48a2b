// Sheet drawings of .xls workbooks read from the LibreOffice fixtures' drawing records: shapes
// and their anchors, groups, pictures, text boxes and notes; and damaged records refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../xls/XLSReaderTestUtil.h"
#include "UEscherDrawing.h"
#include "UEscherWriter.h"
#include "UException.h"

namespace fs = std::filesystem;

namespace {

fs::path Fixture(const char* name) { return fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name; }

// A fixture read by the .xls reader, with the drawing records of each sheet and its drawing group.
struct DrawingBook {
    xlsread::Book book;
    TEscherGroup group;
    std::vector<uint8_t> groupBytes;

    explicit DrawingBook(const char* name) {
        book.LoadFile(Fixture(name).string());
        TBaseRecordStorage& globals = book.biff->Globals();
        bool inGroup = false;
        for (int i = 0; i < globals.Count(); ++i) {
            const TRecordData* r = globals.GetItems(i);
            if (!r) continue;
            inGroup = r->RecId == 0x00EB || (inGroup && r->RecId == 0x003C);
            if (inGroup) groupBytes.insert(groupBytes.end(), r->Data.begin(), r->Data.end());
        }
        group.Load(groupBytes.data(), groupBytes.size());
    }
    std::vector<TDrawingRecord> Records(int sheet) {
        std::vector<TDrawingRecord> out;
        TBaseRecordStorage& s = book.biff->GetSheet(sheet)->Storage();
        for (int i = 0; i < s.Count(); ++i)
            if (const TRecordData* r = s.GetItems(i); r && IsDrawingRecord(r->RecId)) out.push_back({r->RecId, &r->Data});
        return out;
    }
};

void Walk(TShape& shape, const std::function<void(TShape&)>& f) {
    for (auto& c : shape.children) {
        f(*c);
        Walk(*c, f);
    }
}

}  // namespace

TEST(EscherDrawing, NotesCarryTheirTextsCellsAndAuthors) {
    DrawingBook b("notes_libreoffice.xls");
    TEscherDrawing drawing(&b.group);
    drawing.Load(b.Records(0));
    ASSERT_EQ(drawing.ShapeCount(), 2);
    const TShape& first = *drawing.Root().children[0];
    const TShape& second = *drawing.Root().children[1];
    ASSERT_TRUE(first.text && second.text);
    EXPECT_TRUE(first.text->isNote);
    EXPECT_EQ(first.text->text, "First note");
    EXPECT_EQ(first.text->col, 0);
    EXPECT_EQ(first.text->row, 0);
    EXPECT_FALSE(first.shown);
    EXPECT_EQ(second.text->text, "Café naïve\nsecond line");
    EXPECT_EQ(second.text->col, 1);
    EXPECT_EQ(second.text->row, 1);
    EXPECT_TRUE(second.shown);
    EXPECT_EQ(second.shapeType, 202);
    EXPECT_EQ(second.anchorKind, TShapeAnchor::Client);
    EXPECT_EQ(drawing.DgId(), 1);
    EXPECT_EQ(b.group.Registry().Items(0).drawing, &drawing);
}

TEST(EscherDrawing, PicturesAnchorOnCellsAndFindTheirStoreEntries) {
    DrawingBook b("pictures_openpyxl.xls");
    std::vector<int> ids;
    b.group.GetPictureIds(ids);
    int pictures = 0;
    for (int sheet = 0; sheet < b.book.biff->Sheets().Count(); ++sheet) {
        TEscherDrawing drawing(&b.group);
        drawing.Load(b.Records(sheet));
        drawing.RemapBlipIds(ids);
        for (auto& shape : drawing.Root().children) {
            if (shape->shapeType != 75) continue;
            ++pictures;
            EXPECT_EQ(shape->anchorKind, TShapeAnchor::Client);
            EXPECT_EQ(shape->ObjectType(), otPicture);
            const int32_t blip = shape->properties.GetBlipId();
            ASSERT_GE(blip, 1);
            ASSERT_LE(blip, b.group.Count());
            EXPECT_NE(b.group.Items(blip - 1).BlipType(), mbtError);
            EXPECT_LE(shape->clientAnchor.col1, shape->clientAnchor.col2);
            EXPECT_LE(shape->clientAnchor.row1, shape->clientAnchor.row2);
        }
    }
    EXPECT_GE(pictures, 2);
}

TEST(EscherDrawing, GroupsHoldChildAnchoredShapes) {
    DrawingBook b("shapes_libreoffice.xls");
    TEscherDrawing drawing(&b.group);
    drawing.Load(b.Records(0));
    int groups = 0, children = 0, texts = 0, pictures = 0;
    for (auto& shape : drawing.Root().children) {
        if (shape->IsGroup()) {
            ++groups;
            for (auto& c : shape->children) {
                EXPECT_EQ(c->anchorKind, TShapeAnchor::Child);
                ++children;
            }
        }
        if (shape->shapeType == 75) ++pictures;
    }
    Walk(drawing.Root(), [&](TShape& s) { texts += s.text && !s.text->text.empty(); });
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(children, 2);
    EXPECT_GE(texts, 1);
    EXPECT_EQ(pictures, 2);
}

TEST(EscherDrawing, DamagedDrawingsAreRefusedWithTheShapeNumber) {
    DrawingBook b("notes_libreoffice.xls");
    std::vector<TDrawingRecord> records = b.Records(0);
    std::vector<uint8_t> cut;
    for (auto& r : records)
        if (r.id == ridMsoDrawing) {
            cut = *r.data;
            cut.resize(cut.size() / 2);
            r.data = &cut;
            break;
        }
    TEscherDrawing drawing(&b.group);
    try {
        drawing.Load(records);
        ADD_FAILURE() << "no exception";
    } catch (const EFormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error on reading shape #", 0), 0u) << e.what();
    }
    std::vector<TDrawingRecord> noteOnly;
    for (auto& r : b.Records(0))
        if (r.id == ridNote) noteOnly.push_back(r);
    TEscherDrawing empty(nullptr);
    EXPECT_THROW(empty.Load(noteOnly), EFormatError);
}

namespace {

std::vector<uint8_t> JoinedArt(const std::vector<TDrawingRecord>& records) {
    std::vector<uint8_t> art;
    uint16_t owner = 0;
    for (const TDrawingRecord& r : records) {
        if (r.id == ridMsoDrawing || (r.id == ridContinue && owner == ridMsoDrawing))
            art.insert(art.end(), r.data->begin(), r.data->end());
        if (r.id != ridContinue) owner = r.id;
    }
    return art;
}

std::vector<TDrawingRecord> View(const std::vector<TDrawingRecordOut>& out) {
    std::vector<TDrawingRecord> records;
    for (const TDrawingRecordOut& r : out) records.push_back({r.id, &r.data});
    return records;
}

}  // namespace

// The writer's records read back into the same tree, and its OfficeArt bytes are those of the
// file the tree was read from.
TEST(EscherDrawing, WrittenRecordsReadBackIntoTheSameTree) {
    for (const char* name : {"notes_libreoffice.xls", "shapes_libreoffice.xls", "pictures_openpyxl.xls"}) {
        SCOPED_TRACE(name);
        DrawingBook b(name);
        const std::vector<TDrawingRecord> original = b.Records(0);
        TEscherDrawing first(nullptr);
        first.Load(original);
        const std::vector<TDrawingRecordOut> written = WriteDrawingRecords(first);
        EXPECT_EQ(JoinedArt(View(written)), JoinedArt(original));
        TEscherDrawing second(nullptr);
        second.Load(View(written));
        ASSERT_EQ(second.ShapeCount(), first.ShapeCount());
        for (int i = 0; i < first.ShapeCount(); ++i) {
            const TShape& a = *first.Root().children[size_t(i)];
            const TShape& c = *second.Root().children[size_t(i)];
            EXPECT_EQ(a.spid, c.spid);
            EXPECT_EQ(a.objRecords.size(), c.objRecords.size());
            EXPECT_EQ(bool(a.text), bool(c.text));
            if (a.text && c.text) {
                EXPECT_EQ(a.text->text, c.text->text);
                EXPECT_EQ(a.text->col, c.text->col);
                EXPECT_EQ(a.text->author, c.text->author);
            }
            EXPECT_EQ(a.shown, c.shown);
        }
        const std::vector<TDrawingRecordOut> again = WriteDrawingRecords(second);
        ASSERT_EQ(again.size(), written.size());
        for (size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].id, written[i].id) << i;
            EXPECT_EQ(again[i].data, written[i].data) << i;
        }
    }
}
