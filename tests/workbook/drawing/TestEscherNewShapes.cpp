// New shapes of .xls sheet drawings (text boxes, notes, basic and auto shapes, pictures) made by
// code, registered with the drawing group, written and read back; pictures loaded from files
// and told apart by their MD4 digest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../xls/XLSReaderTestUtil.h"
#include "UEscherDrawing.h"
#include "UEscherGroup.h"
#include "UEscherWriter.h"
#include "UException.h"
#include "UMD4Hash.h"
#include "UTextFile.h"
#include "UXLSDrawings.h"
#include "../../platform/TestTempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Hex(const TMD4Hash::TDigest& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

std::vector<TDrawingRecord> View(const std::vector<TDrawingRecordOut>& out) {
    std::vector<TDrawingRecord> records;
    for (const TDrawingRecordOut& r : out) records.push_back({r.id, &r.data});
    return records;
}

// A bitmap file of 2 by 2 pixels at 8 bits with its full colour table: its pixels start at
// 14 + 40 + 1,024 bytes.
std::string PalettedBitmap() {
    std::vector<uint8_t> info;
    AppendU32LE(info, 40);
    AppendU32LE(info, 2);
    AppendU32LE(info, 2);
    AppendU16LE(info, 1);
    AppendU16LE(info, 8);
    for (int i = 0; i < 6; ++i) AppendU32LE(info, 0);
    info.resize(info.size() + 1024, 0x33);
    for (uint8_t px : {1, 2, 0, 0, 3, 4, 0, 0}) info.push_back(px);
    std::vector<uint8_t> file{'B', 'M'};
    AppendU32LE(file, uint32_t(info.size() + 14));
    AppendU32LE(file, 0);
    AppendU32LE(file, 14 + 40 + 1024);
    file.insert(file.end(), info.begin(), info.end());
    return std::string(file.begin(), file.end());
}

}  // namespace

TEST(MD4Hash, DigestsOfTheReferenceSuite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string t = c.text;
        EXPECT_EQ(Hex(TMD4Hash::Of(reinterpret_cast<const uint8_t*>(t.data()), t.size())), c.digest);
        // The same bytes given in pieces across block edges.
        TMD4Hash h;
        for (char ch : t) h.Update(reinterpret_cast<const uint8_t*>(&ch), 1);
        EXPECT_EQ(Hex(h.Final()), c.digest);
    }
}

TEST(NewShapes, FirstShapeRegistersTheDrawingWithTheGroup) {
    TEscherGroup group;
    TEscherDrawing other(&group);
    other.AddTextShape();
    TEscherDrawing drawing(&group);
    const TShape& shape = drawing.AddBasicShape(1);
    EXPECT_EQ(drawing.DgId(), 2);
    EXPECT_EQ(drawing.Root().spid, 2048u);  // a group without an FDGG hands out clusters from 1,024
    EXPECT_EQ(shape.spid, 2049u);
    EXPECT_EQ(drawing.Root().flags, uint32_t(spfGroup | spfPatriarch));
    EXPECT_EQ(group.Registry().Count(), 2);
    EXPECT_EQ(group.DefaultProperties().GetValueById(opFillColor), 0x08000041);
    EXPECT_EQ(shape.ObjectType(), otRectangle);

    // The last shape deleted takes the drawing out of the registry; a new one registers again.
    drawing.DeleteShapeById(shape.spid);
    EXPECT_EQ(drawing.DgId(), 0);
    EXPECT_EQ(group.Registry().Count(), 1);
    drawing.DeleteShapeById(12345);
    const TShape& again = drawing.AddPictureShape();
    EXPECT_EQ(drawing.DgId(), 2);
    EXPECT_EQ(again.spid, 3073u);
}

TEST(NewShapes, NewShapesWriteAndReadBack) {
    TEscherGroup group;
    TEscherDrawing drawing(&group);
    TShape& text = drawing.AddTextShape();
    text.text->text = "Boxed words";
    TShape& note = drawing.AddNoteShape(2, 3, "Ann");
    note.text->text = "A note";
    note.shown = true;
    drawing.AddBasicShape(20);
    drawing.AddAutoShapeShape(183);
    TShape& picture = drawing.AddPictureShape();
    picture.properties.SetBlipId(1);
    picture.properties.SetStringById(opPibName, "red.png");

    const std::vector<TDrawingRecordOut> written = WriteDrawingRecords(drawing);
    TEscherDrawing back(nullptr);
    back.Load(View(written));
    ASSERT_EQ(back.ShapeCount(), 5);
    const uint16_t types[] = {202, 202, 20, 183, 75};
    for (int i = 0; i < 5; ++i) {
        const TShape& a = *drawing.Root().children[size_t(i)];
        const TShape& b = *back.Root().children[size_t(i)];
        EXPECT_EQ(b.shapeType, types[i]);
        EXPECT_EQ(b.spid, a.spid);
        EXPECT_EQ(b.ObjectId(), a.ObjectId());
        EXPECT_EQ(b.clientAnchor.row2, a.clientAnchor.row2);
        EXPECT_EQ(b.properties.Count(), a.properties.Count());
    }
    const TShape& n = *back.Root().children[1];
    ASSERT_TRUE(n.text);
    EXPECT_TRUE(n.text->isNote);
    EXPECT_EQ(n.text->text, "A note");
    EXPECT_EQ(n.text->col, 2);
    EXPECT_EQ(n.text->row, 3);
    EXPECT_EQ(n.text->author, "Ann");
    EXPECT_TRUE(n.shown);
    EXPECT_EQ(back.Root().children[0]->text->text, "Boxed words");
    EXPECT_EQ(back.Root().children[4]->properties.GetBlipId(), 1);
    EXPECT_EQ(back.Root().children[4]->properties.GetStringById(opPibName), "red.png");
    EXPECT_NE(back.Root().children[0]->ObjectId(), back.Root().children[1]->ObjectId());
}

// A shape added to a drawing read from a file takes ids that none of its shapes has.
TEST(NewShapes, ShapesAddedToAReadDrawingTakeFreshIds) {
    xlsread::Book book;
    book.LoadFile((fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / "notes_libreoffice.xls").string());
    TEscherGroup group;
    TEscherDrawing drawing(&group);
    drawing.Load(SheetDrawingRecords(book.biff->GetSheet(0)->Storage()));
    uint32_t maxSpId = 0;
    int maxObjId = 0;
    for (const auto& s : drawing.Root().children) {
        maxSpId = std::max(maxSpId, s->spid);
        maxObjId = std::max(maxObjId, s->ObjectId());
    }
    const TShape& added = drawing.AddTextShape();
    EXPECT_GT(added.spid, maxSpId);
    EXPECT_GT(added.ObjectId(), maxObjId);
    EXPECT_EQ(drawing.DgId(), 1);
}

TEST(MSOPictures, FilesLoadByTheirExtension) {
    TEscherGroup group;
    const std::string bitmap = PalettedBitmap();
    TMSOPicture& bmp = group.AddMSOPicture();
    bmp.LoadFromBytes(bitmap, "small.Bmp", PictureTypeFromExt("small.Bmp"));
    EXPECT_EQ(bmp.BlipType(), mbtDIB);
    EXPECT_EQ(bmp.Data().size(), bitmap.size() - 14);
    // The file header comes back with the pixels where the colour table ends.
    const std::vector<uint8_t> image = bmp.FileImage();
    EXPECT_EQ(std::string(image.begin(), image.end()), bitmap);
    EXPECT_EQ(bmp.Uid(), TMD4Hash::Of(bmp.Data().data(), bmp.Data().size()));

    const std::string big(40000, 'x');
    EXPECT_THROW(group.AddMSOPicture().LoadFromBytes(big, "big.BmP", mbtDIB), Exception);
    TMSOPicture& png = group.AddMSOPicture();
    png.LoadFromBytes(big, "big.png", mbtPNG);
    EXPECT_EQ(png.Data().size(), 40000u);

    // Only a placeable metafile loses its 22-byte header.
    std::string placeable = std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0') + "records";
    TMSOPicture& wmf = group.AddMSOPicture();
    wmf.LoadFromBytes(placeable, "a.wmf", mbtWMF);
    EXPECT_EQ(std::string(wmf.Data().begin(), wmf.Data().end()), "records");
    TMSOPicture& plain = group.AddMSOPicture();
    plain.LoadFromBytes("plain records", "b.wmf", mbtWMF);
    EXPECT_EQ(plain.Data().size(), 13u);

    for (const char* name : {"x.txt", "noext", "a.gif"}) EXPECT_THROW(PictureTypeFromExt(name), Exception) << name;
    EXPECT_EQ(PictureTypeFromExt("photo.JPEG"), mbtJPEG);
}

TEST(MSOPictures, AFileLoadsOnceByName) {
    const TTestTempDir temp;
    const fs::path dir = temp.Path();
    const std::string path = (dir / "Red.png").string();
    WriteFileBytes(path, "not really a png");
    TEscherGroup group;
    group.AddMSOPicture().LoadFromFile(path);
    std::string upper = path;
    upper.replace(upper.size() - 7, 7, "RED.PNG");
    EXPECT_THROW(group.AddMSOPicture().LoadFromFile(upper), Exception);
    EXPECT_THROW(group.AddMSOPicture().LoadFromFile((dir / "missing.png").string()), Exception);
}
