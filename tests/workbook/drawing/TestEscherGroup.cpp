// The drawing group of .xls workbooks: the LibreOffice fixtures' groups and their pictures, and
// groups made here byte by byte to show the store's rules and the refusals of damaged bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../xls/XLSReaderTestUtil.h"
#include "UEscherGroup.h"
#include "UException.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

fs::path Fixture(const char* name) { return fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / name; }

// The MSODRAWINGGROUP data of a workbook, its CONTINUE records joined.
std::vector<uint8_t> GroupBytes(const char* fixture) {
    xlsread::Book book;
    book.LoadFile(Fixture(fixture).string());
    TBaseRecordStorage& globals = book.biff->Globals();
    std::vector<uint8_t> bytes;
    bool inGroup = false;
    for (int i = 0; i < globals.Count(); ++i) {
        const TRecordData* r = globals.GetItems(i);
        if (!r) continue;
        if (r->RecId == 0x00EB || (inGroup && r->RecId == 0x003C))
            bytes.insert(bytes.end(), r->Data.begin(), r->Data.end()), inGroup = true;
        else
            inGroup = false;
    }
    return bytes;
}

// One FBSE entry with an embedded PNG blip of `png` (instance 0x6E0: one UID).
void PutPngEntry(std::vector<uint8_t>& out, const std::vector<uint8_t>& png, int32_t refs, int instance = 0x6E0) {
    const size_t uids = (instance & 1) ? 32 : 16;
    const uint32_t blipLength = uint32_t(uids + 1 + png.size());
    PutHeader(out, TMSOHeader::Make(2, mbtPNG, 36 + 8 + blipLength, fbtFBSE));
    out.push_back(mbtPNG);
    out.push_back(mbtPNG);
    out.insert(out.end(), 16, 0xAB);  // UID
    AppendU16LE(out, 0xFF);
    AppendU32LE(out, blipLength + 8);
    AppendU32LE(out, uint32_t(refs));
    AppendU32LE(out, 0);
    out.insert(out.end(), 4, 0);  // unused, cbName 0, unused
    PutHeader(out, TMSOHeader::Make(0, instance, blipLength, 0xF01E));
    out.insert(out.end(), uids, 0xCD);
    out.push_back(0xFF);
    out.insert(out.end(), png.begin(), png.end());
}

std::vector<uint8_t> Group(const std::vector<uint8_t>& store, int entries) {
    std::vector<uint8_t> inner;
    PutHeader(inner, TMSOHeader::Make(0, 0, 24, fbtFDGG));
    for (uint32_t v : {3073u, 2u, 2u, 1u, 1u, 2u}) AppendU32LE(inner, v);
    PutHeader(inner, TMSOHeader::Make(0xF, entries, uint32_t(store.size()), fbtBStoreContainer));
    inner.insert(inner.end(), store.begin(), store.end());
    std::vector<uint8_t> out;
    PutHeader(out, TMSOHeader::Make(0xF, 0, uint32_t(inner.size()), fbtDggContainer));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

}  // namespace

// LibreOffice writes the pictures it was given byte for byte into the picture store.
TEST(EscherGroup, FixturePicturesEqualTheFilesTheyWereMadeFrom) {
    const std::vector<uint8_t> png = ReadFile(Fixture("red.png"));
    const std::vector<uint8_t> jpg = ReadFile(Fixture("green.jpg"));
    const std::vector<uint8_t> bytes = GroupBytes("pictures_openpyxl.xls");
    ASSERT_FALSE(bytes.empty());
    TEscherGroup group;
    group.Load(bytes.data(), bytes.size());
    int pngs = 0, jpgs = 0;
    for (int i = 0; i < group.Count(); ++i) {
        const TMSOPicture& p = group.Items(i);
        SCOPED_TRACE(i);
        if (p.BlipType() == mbtPNG) {
            EXPECT_EQ(p.FileImage(), png);
            ++pngs;
        }
        if (p.BlipType() == mbtJPEG) {
            EXPECT_EQ(p.FileImage(), jpg);
            ++jpgs;
        }
    }
    EXPECT_GE(pngs, 1);
    EXPECT_GE(jpgs, 1);
    EXPECT_GE(group.Registry().Count(), 1);
    EXPECT_EQ(group.ClusterBase(), group.Registry().spidMax & ~0x3FFu);
}

// The EMF picture of the shapes fixture is stored deflated; inflated it is the file it was made from.
TEST(EscherGroup, FixtureMetafileInflatesToItsFile) {
    const std::vector<uint8_t> emf = ReadFile(Fixture("box.emf"));
    const std::vector<uint8_t> bytes = GroupBytes("shapes_libreoffice.xls");
    TEscherGroup group;
    group.Load(bytes.data(), bytes.size());
    int emfs = 0;
    for (int i = 0; i < group.Count(); ++i)
        if (group.Items(i).BlipType() == mbtEMF) {
            EXPECT_EQ(group.Items(i).FileImage(), emf);
            ++emfs;
        }
    EXPECT_EQ(emfs, 1);
}

TEST(EscherGroup, EveryFixtureGroupReads) {
    for (const char* name : {"shapes_libreoffice.xls", "pictures_openpyxl.xls", "notes_libreoffice.xls"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = GroupBytes(name);
        ASSERT_FALSE(bytes.empty());
        TEscherGroup group;
        EXPECT_NO_THROW(group.Load(bytes.data(), bytes.size()));
        EXPECT_EQ(group.DefaultProperties().Count(), group.DefaultProperties().ItemCount());
    }
}

// A dropped entry keeps its place: the ids of the kept pictures are their store positions, and
// a blip with a second UID gives the picture bytes without it.
TEST(EscherGroup, StoreIdsKeepPositionsOfDroppedEntries) {
    const std::vector<uint8_t> a = {1, 2, 3}, b = {4, 5}, c = {6};
    std::vector<uint8_t> store;
    PutPngEntry(store, a, 1);
    PutPngEntry(store, b, 0);  // no reference: dropped
    PutPngEntry(store, c, 2, 0x6E1);
    const std::vector<uint8_t> bytes = Group(store, 3);
    TEscherGroup group;
    group.Load(bytes.data(), bytes.size());
    ASSERT_EQ(group.Count(), 2);
    EXPECT_EQ(group.Items(0).Id(), 0);
    EXPECT_EQ(group.Items(1).Id(), 2);
    EXPECT_EQ(group.Items(0).Data(), a);
    EXPECT_EQ(group.Items(1).Data(), c);
    EXPECT_EQ(group.Items(1).Caption(), "Picture 2");
    EXPECT_EQ(group.Registry().Count(), 1);
    EXPECT_EQ(group.ClusterBase(), 3072u);
}

TEST(EscherGroup, DamagedGroupsAreRefusedWithTheirReason) {
    std::vector<uint8_t> store;
    PutPngEntry(store, {1, 2, 3}, 1);
    const std::vector<uint8_t> good = Group(store, 1);
    std::vector<uint8_t> badSize = good;
    badSize[good.size() - 3 - 17 - 8 - 16] ^= 1;  // the FBSE's blip size (byte 20 of its data)
    std::vector<uint8_t> clsid;
    PutHeader(clsid, TMSOHeader::Make(0xF, 0, 8, fbtDggContainer));
    PutHeader(clsid, TMSOHeader::Make(0, 0, 0, fbtCLSID));
    std::vector<uint8_t> split = good;
    split[4] = uint8_t(split[4] + 4);  // the container claims 4 more bytes than its records
    const struct { const char* what; std::vector<uint8_t> bytes; const char* message; } cases[] = {
        {"not a group", std::vector<uint8_t>(good.begin() + 8, good.end()), "Expected record missing: DGGContainer"},
        {"blip size differs", badSize, "Blip size in BSE don't match actually blip"},
        {"class id", clsid, "CLSID in MSODRAWINGGROUP"},
        {"header split", split, "MSOHeader split in MSODRAWINGGROUP"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 2), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEscherGroup group;
        try {
            group.Load(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "no exception";
        } catch (const EFormatError& e) {
            if (c.message) {
            EXPECT_STREQ(e.what(), c.message);
        }
        }
    }
}

TEST(EscherGroup, RegistryHandsOutDrawingsAndClusters) {
    TEscherGroup group;
    const auto first = group.AddDrawing(nullptr);
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.second, 1024u);  // no FDGG read: the first cluster follows 0
    EXPECT_EQ(group.DefaultProperties().ItemCount(), 3);
    EXPECT_EQ(group.SplitMenuColors().size(), 4u);
    group.DefaultProperties().Clear();
    const auto second = group.AddDrawing(nullptr);
    EXPECT_EQ(second.first, 2);
    EXPECT_EQ(second.second, 2048u);
    EXPECT_EQ(group.DefaultProperties().Count(), 0);  // defaults only for the first drawing
    EXPECT_EQ(group.Registry().cdgSaved, 2u);
    group.AttachDrawing(nullptr, 7, 3);
    EXPECT_EQ(group.Registry().Items(2).cspidCur, 3u);
    group.UpdateDrawing(7);
    EXPECT_TRUE(group.Registry().Items(2).isNew);
    EXPECT_THROW(group.UpdateDrawing(9), EFormatError);
    group.DeleteDrawing(1);
    EXPECT_EQ(group.Registry().Count(), 2);
    EXPECT_THROW(group.DeleteDrawing(1), EFormatError);
    TEscherGroup empty;
    EXPECT_NO_THROW(empty.DeleteDrawing(5));
}

TEST(EscherGroup, MetafilesInflateAndStoredOnesStay) {
    const std::string wmf = "metafile bytes, metafile bytes, metafile bytes";
    std::vector<uint8_t> packed(compressBound(uLong(wmf.size())));
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(wmf.data()), uLong(wmf.size())), Z_OK);
    packed.resize(packedSize);
    for (uint8_t compression : {uint8_t(0), uint8_t(0xFE)}) {
        SCOPED_TRACE(int(compression));
        std::vector<uint8_t> store;
        const uint32_t blipLength = uint32_t(16 + 34 + packed.size());
        PutHeader(store, TMSOHeader::Make(2, mbtWMF, 36 + 8 + blipLength, fbtFBSE));
        store.push_back(mbtWMF);
        store.push_back(mbtWMF);
        store.insert(store.end(), 18, 0);
        AppendU32LE(store, blipLength + 8);
        AppendU32LE(store, 1);
        store.insert(store.end(), 8, 0);
        PutHeader(store, TMSOHeader::Make(0, 0x216, blipLength, 0xF01B));
        store.insert(store.end(), 16, 0);
        AppendU32LE(store, uint32_t(wmf.size()));
        store.insert(store.end(), 24, 0);
        AppendU32LE(store, uint32_t(packed.size()));
        store.push_back(compression);
        store.push_back(0xFE);
        store.insert(store.end(), packed.begin(), packed.end());
        const std::vector<uint8_t> bytes = Group(store, 1);
        TEscherGroup group;
        group.Load(bytes.data(), bytes.size());
        ASSERT_EQ(group.Count(), 1);
        const std::vector<uint8_t>& data = group.Items(0).Data();
        if (compression == 0)
            EXPECT_EQ(std::string(data.begin(), data.end()), wmf);
        else
            EXPECT_EQ(data, packed);
    }
}

TEST(EscherGroup, BitmapFileImageHasItsFileHeader) {
    std::vector<uint8_t> store;
    PutPngEntry(store, std::vector<uint8_t>(100000, 7), 1);
    store[8] = store[9] = mbtDIB;
    const std::vector<uint8_t> bytes = Group(store, 1);
    TEscherGroup group;
    group.Load(bytes.data(), bytes.size());
    const std::vector<uint8_t> file = group.Items(0).FileImage();
    ASSERT_EQ(file.size(), 100014u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[2] | file[3] << 8 | file[4] << 16, 100014);
    EXPECT_EQ(file[10], 54);
}
