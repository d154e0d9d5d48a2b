// OfficeArt record layer of .xls drawings: raw records and shape property tables, over tables
// made here byte by byte and over the property tables of the .xls drawing fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "UEscherOPT.h"
#include "UException.h"
#include "UMSORecords.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> b;
    for (int v : list) b.push_back(uint8_t(v));
    return b;
}

void Entry(std::vector<uint8_t>& b, uint16_t opid, uint32_t value) {
    AppendU16LE(b, opid);
    AppendU32LE(b, value);
}

TOPT LoadOPT(const std::vector<uint8_t>& data, int count) {
    TEscherCursor in(data.data(), data.size(), "FOPT");
    TOPT opt;
    opt.Load(in, uint32_t(data.size()), count);
    return opt;
}

}  // namespace

TEST(EscherRecords, RawListKeepsAtomsAndContainerHeadersAsRead) {
    TMSORecords list;
    const std::vector<uint8_t> atom = Bytes({1, 2, 3});
    list.Add(TMSOHeader::Make(0xF, 0, 5000, 0xF00C), nullptr);  // a container says 5,000 bytes
    list.Add(TMSOHeader::Make(1, 0x123, 3, 0xF150), atom.data());
    EXPECT_EQ(list.DataSize(), 8u + 11u);
    EXPECT_EQ(list.Instance(1), 0x123);
    EXPECT_EQ(list.Version(1), 1);
    std::vector<uint8_t> out;
    list.WriteTo(out);
    EXPECT_EQ(out, Bytes({0x0F, 0x00, 0x0C, 0xF0, 0x88, 0x13, 0, 0, 0x31, 0x12, 0x50, 0xF1, 3, 0, 0, 0, 1, 2, 3}));
    TMSORecords copy;
    list.CopyTo(copy);
    std::vector<uint8_t> again;
    copy.WriteTo(again);
    EXPECT_EQ(again, out);
}

TEST(EscherRecords, PropertyTableReadsSimpleAndComplexEntries) {
    std::vector<uint8_t> data;
    Entry(data, 0x4104, 3);           // pib: picture 3
    Entry(data, 0xC380, 8);           // wzName: 8 bytes of extra data
    Entry(data, 0x8181, 0);           // complex flag with value 0: no extra data
    for (uint8_t c : Bytes({'B', 0, 'o', 0, 'x', 0, 0, 0})) data.push_back(c);
    const TOPT opt = LoadOPT(data, 3);
    ASSERT_EQ(opt.Count(), 3);
    EXPECT_EQ(opt.GetBlipId(), 3);
    EXPECT_EQ(opt.GetStringById(opShapeName), "Box");
    EXPECT_TRUE(opt.Extra(2).empty());
    EXPECT_EQ(opt.GetValueById(opFillColor), 0);
    EXPECT_EQ(opt.GetValueById(opLineColor), -1);
    EXPECT_EQ(opt.GetTextId(), 0);
    EXPECT_EQ(opt.DataSize(), data.size());
    std::vector<uint8_t> out;
    opt.WriteTo(out, false);
    EXPECT_EQ(out, data);
    TOPT copy;
    opt.CopyTo(copy);
    EXPECT_EQ(copy.ItemCount(), 3);
    EXPECT_EQ(copy.GetStringById(opShapeName), "Box");
}

TEST(EscherRecords, PropertyTableRefusesLengthsThatDoNotAddUp) {
    const struct { const char* what; std::vector<uint8_t> data; uint32_t length; } cases[] = {
        {"entry cut in half", Bytes({0x81, 0x01, 0, 0}), 4},
        {"extra data longer than the record", Bytes({0x80, 0xC3, 0x10, 0, 0, 0, 'a', 0}), 8},
        {"length beyond the bytes", Bytes({0x81, 0x01, 0, 0, 0, 0}), 12},
        {"more entries declared than the length holds", Bytes({0x81, 0x01, 0, 0, 0, 0}), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEscherCursor in(c.data.data(), c.data.size(), "FOPT");
        TOPT opt;
        EXPECT_THROW(opt.Load(in, c.length, c.length == 6 ? 2 : 1), EFormatError);
    }
    // A complex entry with a negative value is a simple entry and reads.
    const TOPT negative = LoadOPT(Bytes({0x80, 0xC3, 0xFF, 0xFF, 0xFF, 0xFF}), 1);
    EXPECT_EQ(negative.Value(0), -1);
    try {
        const std::vector<uint8_t> b = Bytes({0x80, 0xC3, 0x10, 0, 0, 0, 'a', 0});
        LoadOPT(b, 1);
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "Error when reading OPT items, Length <> 0");
    }
}

// The declared count says where the entries end; an array whose value leaves out its 6-byte
// header (as LibreOffice writes vertices) keeps the header, and bytes after the extra data stay.
TEST(EscherRecords, PropertyTableKeepsArrayHeadersAndTrailingBytes) {
    std::vector<uint8_t> data;
    Entry(data, 0xC145, 8);  // vertices: 2 points of 4 bytes, header not counted
    Entry(data, 0xC380, 4);  // a name, "A"
    for (uint8_t c : Bytes({2, 0, 2, 0, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8})) data.push_back(c);
    for (uint8_t c : Bytes({'A', 0, 0, 0, 0xEE, 0xFF})) data.push_back(c);
    const TOPT opt = LoadOPT(data, 2);
    EXPECT_EQ(opt.Count(), 2);
    EXPECT_EQ(opt.Extra(0).size(), 14u);
    EXPECT_EQ(opt.GetStringById(opShapeName), "A");
    std::vector<uint8_t> out;
    opt.WriteTo(out, false);
    EXPECT_EQ(out, data);
    EXPECT_TRUE(LoadOPT({}, 0).Count() == 0);
}

TEST(EscherRecords, PropertyTableEdits) {
    TOPT opt;
    opt.Add(opFillColor, 0x08000041);
    opt.Add(opPib, 1, true);
    opt.Add(opRotation, 90);  // rotation always goes first
    opt.AddString(opShapeName, "");
    opt.FixCount();
    EXPECT_EQ(opt.Id(0), opRotation);
    EXPECT_EQ(opt.ItemCount(), 4);
    EXPECT_EQ(opt.Value(3), 2);
    EXPECT_EQ(opt.Extra(3), Bytes({0, 0}));
    EXPECT_EQ(opt.Opid(3), 0xC000 | opShapeName);
    EXPECT_THROW(opt.SetValue(3, 1), EFormatError);
    opt.SetBlipId(7);
    EXPECT_EQ(opt.GetBlipId(), 7);
    opt.SetStringById(opShapeName, "Ω");
    EXPECT_EQ(opt.GetStringById(opShapeName), "Ω");
    EXPECT_EQ(opt.Value(3), 4);
    opt.SetStringById(opPibName, "absent");
    EXPECT_EQ(opt.IndexOfId(opPibName), -1);
    std::vector<uint8_t> out;
    opt.WriteTo(out);
    EXPECT_EQ(out[0] | out[1] << 8, 0x43);  // version 3, instance 4
    EXPECT_EQ(out.size(), 8u + opt.DataSize());
    TOPT noPicture;
    EXPECT_THROW(noPicture.SetBlipId(1), EFormatError);
}

// The property tables of the LibreOffice fixtures read and write back byte for byte.
TEST(EscherRecords, FixturePropertyTablesRoundTrip) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "../../../fuzz/seeds/escher")) {
        if (entry.path().filename().string().find("_f00b_") == std::string::npos) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
        TEscherCursor in(bytes.data(), bytes.size(), "FOPT");
        const TMSOHeader h = in.Header();
        TOPT opt;
        opt.Load(in, h.length, h.Instance());
        EXPECT_EQ(in.Remaining(), 0u);
        std::vector<uint8_t> out;
        opt.WriteTo(out);
        EXPECT_EQ(out, bytes);
        ++seen;
    }
    EXPECT_GE(seen, 10);
}
