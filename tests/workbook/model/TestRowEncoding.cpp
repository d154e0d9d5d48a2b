// The byte-level row encoding beneath the cell store: gaps, runs, variable items, rebuilds.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "UXLSMMUBlockManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TRow {
    TXLSMMUBlock block;
    TXLSMMUBlockManager mgr;
    TRow() { mgr.SetBlock(&block); }
    // The item bytes of a row's vector (after header and row record).
    Bytes Items(int row) {
        const uint8_t* v = mgr.Vector(row);
        return Bytes(v + MMU_FIRST_ITEM, v + MMUVectorSize(v));
    }
    int ColCount(int row) { return GetU16LE(mgr.Vector(row)); }
    void Int8(int row, int col, uint8_t value) { *mgr.AddCell(row, col, 2) = value; }
};

}  // namespace

TEST(RowEncoding, GapBytesOfTheFirstCell) {
    const struct { int col; Bytes gap; } cases[] = {
        {0, {}}, {1, {0x81}}, {126, {0xFE}}, {127, {0xFF}}, {128, {0xFF, 0x81}}, {254, {0xFF, 0xFF}},
        {255, {0xFF, 0xFF, 0x81}}, {16383, Bytes(129, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        TRow r;
        r.Int8(7, c.col, 42);
        Bytes want = c.gap;
        want.insert(want.end(), {1, 2, 42});
        EXPECT_EQ(r.Items(7), want);
        EXPECT_EQ(r.ColCount(7), c.col + 1);
        EXPECT_EQ(GetI32LE(r.mgr.Vector(7) + 2), MMU_FIRST_ITEM + int(c.gap.size()));
        const uint8_t* data = nullptr;
        uint8_t type = 0;
        ASSERT_TRUE(r.mgr.FindCell(7, c.col, data, type));
        EXPECT_EQ(*data, 42);
        EXPECT_FALSE(r.mgr.FindCell(7, c.col + 1, data, type));
        if (c.col > 0) {
            EXPECT_FALSE(r.mgr.FindCell(7, c.col - 1, data, type));
        }
    }
}

TEST(RowEncoding, RunsSplitAt127) {
    TRow r;
    for (int c = 0; c < 128; ++c) r.Int8(0, c, uint8_t(c));
    const Bytes items = r.Items(0);
    ASSERT_EQ(items.size(), size_t(2 + 127 + 2 + 1));
    EXPECT_EQ(items[0], 127);
    EXPECT_EQ(items[1], 2);
    EXPECT_EQ(items[129], 1);
    EXPECT_EQ(items[130], 2);
    EXPECT_EQ(items[131], 127);
    EXPECT_EQ(GetI32LE(r.mgr.Vector(0) + 2), MMU_FIRST_ITEM + 129);
    for (int c = 0; c < 128; ++c) {
        const uint8_t* data;
        uint8_t type;
        ASSERT_TRUE(r.mgr.FindCell(0, c, data, type));
        EXPECT_EQ(*data, c);
    }
}

TEST(RowEncoding, WritingInsideARunSplitsIt) {
    TRow r;
    for (int c = 0; c < 10; ++c) r.Int8(0, c, uint8_t(c));
    PutU16LE(r.mgr.AddCell(0, 5, 3), 0x1234);
    EXPECT_EQ(r.Items(0), (Bytes{5, 2, 0, 1, 2, 3, 4, 1, 3, 0x34, 0x12, 4, 2, 6, 7, 8, 9}));
    EXPECT_EQ(r.ColCount(0), 10);
    // The same column again, same type: replaced in place, count unchanged.
    PutU16LE(r.mgr.AddCell(0, 5, 3), 0x5678);
    EXPECT_EQ(r.Items(0), (Bytes{5, 2, 0, 1, 2, 3, 4, 1, 3, 0x78, 0x56, 4, 2, 6, 7, 8, 9}));
    // Back to the first type: the three items merge into one run.
    *r.mgr.AddCell(0, 5, 2) = 55;
    EXPECT_EQ(r.Items(0), (Bytes{10, 2, 0, 1, 2, 3, 4, 55, 6, 7, 8, 9}));
    EXPECT_EQ(r.ColCount(0), 10);
    EXPECT_EQ(GetI32LE(r.mgr.Vector(0) + 2), MMU_FIRST_ITEM);
}

TEST(RowEncoding, RebuildKeepsGapLengths) {
    const struct { int gap; Bytes bytes; } cases[] = {
        {126, {0xFE}}, {127, {0xFF}}, {128, {0xFF, 0x81}}, {254, {0xFF, 0xFF}}, {255, {0xFF, 0xFF, 0x81}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        TRow r;
        r.Int8(0, 0, 1);
        r.Int8(0, c.gap + 1, 2);
        PutU16LE(r.mgr.AddCell(0, 0, 3), 7);  // another type left of the end: rebuild
        Bytes want{1, 3, 7, 0};
        want.insert(want.end(), c.bytes.begin(), c.bytes.end());
        want.insert(want.end(), {1, 2, 2});
        EXPECT_EQ(r.Items(0), want);
        EXPECT_EQ(r.ColCount(0), c.gap + 2);
        EXPECT_EQ(GetI32LE(r.mgr.Vector(0) + 2), MMU_FIRST_ITEM + 4 + int(c.bytes.size()));
    }
}

TEST(RowEncoding, FillingAGapRebuildsTheRow) {
    TRow r;
    r.Int8(0, 0, 1);
    r.Int8(0, 300, 3);
    r.Int8(0, 150, 2);
    EXPECT_EQ(r.Items(0), (Bytes{1, 2, 1, 0xFF, 0x96, 1, 2, 2, 0xFF, 0x96, 1, 2, 3}));  // 149-column gaps
    EXPECT_EQ(r.ColCount(0), 301);
}

TEST(RowEncoding, SeekingInsideAGap) {
    TRow r;
    r.Int8(0, 0, 1);
    r.Int8(0, 200, 2);
    TXLSMMUVectorIterator it;
    it.SetVector(r.mgr.Vector(0));
    int col = 100;
    const uint8_t* data = nullptr;
    uint8_t type = 0;
    EXPECT_FALSE(it.Seek(col, data, type));
    EXPECT_EQ(col, 127);  // last column of the first gap byte (columns 1..127)
    col = 150;
    EXPECT_FALSE(it.Seek(col, data, type));
    EXPECT_EQ(col, 199);
    col = 100;
    ASSERT_TRUE(it.SeekNext(col, data, type));
    EXPECT_EQ(col, 200);
    EXPECT_EQ(*data, 2);
    col = 201;
    EXPECT_FALSE(it.SeekNext(col, data, type));
    col = 0;
    ASSERT_TRUE(it.Seek(col, data, type));  // before the current item: the walk restarts
    EXPECT_EQ(*data, 1);
}

TEST(RowEncoding, AbsentCellsAndRows) {
    TRow r;
    const uint8_t* data;
    uint8_t type;
    EXPECT_FALSE(r.mgr.FindCell(3, 0, data, type));  // no buffer at all
    r.Int8(3, 4, 9);
    EXPECT_FALSE(r.mgr.FindCell(2, 4, data, type));  // row never created
    EXPECT_FALSE(r.mgr.FindCell(3, 5, data, type));  // at the column count
    EXPECT_FALSE(r.mgr.FindCell(3, 9000, data, type));
    EXPECT_FALSE(r.mgr.FindCell(3, -1, data, type));
    EXPECT_FALSE(bool(r.mgr.FindRow(2)));
    EXPECT_EQ(r.mgr.NextRow(0), 3);
    EXPECT_EQ(r.mgr.NextRow(4), -1);
}

TEST(RowEncoding, VariableItemsAndRowRecords) {
    TRow r;
    TXLSRowRecord rec = r.mgr.FindOrAddRow(9);
    EXPECT_EQ(rec.Height(), 300);
    rec.SetHeight(450);
    rec.SetFlags(1);
    EXPECT_EQ(r.ColCount(9), 0);
    uint8_t* len = r.mgr.AddVarCell(9, 2, 20, 3);  // grows the empty vector in place
    EXPECT_EQ(GetU16LE(len), 3);
    len[2] = 0xA, len[3] = 0xB, len[4] = 0xC;
    r.Int8(9, 3, 5);
    r.Int8(9, 4, 6);
    EXPECT_EQ(r.Items(9), (Bytes{0x82, 1, 0x94, 3, 0, 0xA, 0xB, 0xC, 2, 2, 5, 6}));
    EXPECT_EQ(r.mgr.FindRow(9).Height(), 450);  // the record survives the first cell
    EXPECT_EQ(r.mgr.FindRow(9).Flags(), 1);
    // A fixed cell over the variable item.
    r.Int8(9, 2, 4);
    EXPECT_EQ(r.Items(9), (Bytes{0x82, 3, 2, 4, 5, 6}));
    // A variable item in the middle of a run.
    r.mgr.AddVarCell(9, 3, 21, 0);
    EXPECT_EQ(r.Items(9), (Bytes{0x82, 1, 2, 4, 1, 0x95, 0, 0, 1, 2, 6}));
    const uint8_t* data;
    uint8_t type;
    ASSERT_TRUE(r.mgr.FindCell(9, 3, data, type));
    EXPECT_EQ(type, 0x95);
    EXPECT_EQ(GetU16LE(data), 0);
}

TEST(RowEncoding, RowsOfABlockMoveTogether) {
    TRow r;
    std::map<std::pair<int, int>, std::pair<uint8_t, uint16_t>> model;  // (row, col) -> (type, value)
    // Rows created in the order 5, 3, 200; cells then added to each in turn, some of them
    // left of the row's end, so vectors in the middle of the buffer grow and shrink.
    for (int round = 0; round < 60; ++round)
        for (int row : {5, 3, 200}) {
            const int col = round % 5 == 3 ? round / 3 : round;
            const uint8_t type = round % 2 ? 3 : 2;
            const uint16_t value = uint16_t(row + round);
            uint8_t* p = r.mgr.AddCell(row, col, type);
            if (type == 2) *p = uint8_t(value);
            else PutU16LE(p, value);
            model[{row, col}] = {type, type == 2 ? uint16_t(uint8_t(value)) : value};
        }
    EXPECT_LT(r.block.Offsets[5], r.block.Offsets[3]);
    for (const auto& [key, cell] : model) {
        SCOPED_TRACE(key.first * 1000 + key.second);
        const uint8_t* data;
        uint8_t type;
        ASSERT_TRUE(r.mgr.FindCell(key.first, key.second, data, type));
        EXPECT_EQ(type, cell.first);
        EXPECT_EQ(type == 2 ? *data : GetU16LE(data), cell.second);
    }
    int used = 0;
    for (int row : {5, 3, 200}) used += MMUVectorSize(r.mgr.Vector(row));
    EXPECT_EQ(used, r.block.Size);
}
