// The cell ranges of the BIFF sheet objects: areas that may be cut, clipped and moved, merged
// areas that must stay whole, and the BIFF8 sheet's limits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UCellAreas97.h"
#include "UXLSErrorManager.h"

namespace {

// "A1:D1 A4:D4": the areas in list order.
std::string Text(const TBaseCellAreas& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        const TCellArea* a = list.GetItems(i);
        out += (i ? " " : "") + ColRowToRefStr(a->GetCol1(), a->GetRow1()) + ":" +
               ColRowToRefStr(a->GetCol2(), a->GetRow2());
    }
    return out;
}

// Fills a list from "A1:C3 E5:F6".
template <class L>
void Fill(L& list, const std::string& areas) {
    list.Clear();
    size_t at = 0;
    while (at < areas.size()) {
        const size_t end = std::min(areas.find(' ', at), areas.size());
        int c1, r1, c2, r2;
        ASSERT_TRUE(AreaStrToColRow(areas.substr(at, end - at), c1, r1, c2, r2)) << areas;
        list.AddArea(c1, r1, c2, r2);
        at = end + 1;
    }
}

}  // namespace

// Areas that may overlap are cut, clipped to the 256 x 65536 sheet and extended.
TEST(CellAreas97, FreeAreasFollowTheirOperations) {
    const struct {
        const char* what;
        const char* before;
        std::function<void(TCellAreas97&)> operation;
        const char* after;
    } cases[] = {
        {"deleting the middle leaves the frame", "A1:D4", [](TCellAreas97& l) { l.DeleteArea(1, 1, 2, 2); },
         "A1:D1 A4:D4 A2:A3 D2:D3"},
        {"including keeps the intersections", "A1:C3 E5:F6", [](TCellAreas97& l) { l.IncludeArea(0, 0, 1, 1); },
         "A1:B2"},
        {"a move is clipped at the first column", "A1:C1", [](TCellAreas97& l) { l.Move(-2, 0); }, "A1:A1"},
        {"an area moved off the sheet goes", "A1:C1", [](TCellAreas97& l) { l.Move(-5, 0); }, ""},
        {"a move is clipped at column IV", "IT1:IU2", [](TCellAreas97& l) { l.Move(2, 0); }, "IV1:IV2"},
        {"a move is clipped at row 65536", "A65535:A65536", [](TCellAreas97& l) { l.Move(0, 1); },
         "A65536:A65536"},
        {"a copy next to the area widens it", "A1:A1", [](TCellAreas97& l) { l.CopyArea(0, 0, 0, 0, 1, 0); },
         "A1:B1"},
        {"a copy inside an area changes nothing", "A1:A1 C1:C3",
         [](TCellAreas97& l) { l.CopyArea(0, 0, 0, 0, 2, 1); }, "A1:A1 C1:C3"},
        {"a copy over another area cuts it", "A1:B1 D1:D3",
         [](TCellAreas97& l) { l.CopyArea(0, 0, 1, 0, 2, 1); }, "A1:B1 D1:D1 D3:D3 C2:D2"},
        {"moving part of an area", "A1:A4", [](TCellAreas97& l) { l.MoveArea(0, 2, 0, 3, 2, 0); },
         "A1:A2 C3:C4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCellAreas97 list;
        Fill(list, c.before);
        c.operation(list);
        EXPECT_EQ(Text(list), c.after);
    }
}

// A merged area is never cut into pieces, and a rectangle whose corner lies strictly inside one
// cannot move.
TEST(CellAreas97, MergedAreasStayWhole) {
    TSolidCellAreas97 list;
    Fill(list, "A1:C1");
    try {
        list.DeleteArea(1, 0, 1, 65535);  // column B
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_STREQ(e.what(), "Can not change part of a merged cell");
    }
    Fill(list, "A1:C1");
    list.DeleteArea(2, 0, 2, 65535);  // column C
    EXPECT_EQ(Text(list), "A1:B1");
    list.DeleteArea(0, 0, 2, 0);
    EXPECT_EQ(list.Count(), 0);

    Fill(list, "A1:C3");
    EXPECT_THROW(list.MoveArea(1, 1, 5, 5, 1, 0), EXLSError);  // B2 lies inside
    EXPECT_EQ(Text(list), "A1:C3");
    Fill(list, "A1:B2");
    list.MoveArea(1, 1, 5, 5, 1, 0);  // B2 is on the border: the last column moves
    EXPECT_EQ(Text(list), "A1:C2");
    Fill(list, "A1:C1");
    list.MoveArea(1, 0, 2, 0, -3, 0);  // only its last column moves, before the first: deleted
    EXPECT_EQ(list.Count(), 0);

    EXPECT_THROW(list.Move(1, 1), EXLSError);
    Fill(list, "A1:B2");
    list.CopyArea(0, 0, 1, 1, 5, 5);
    EXPECT_EQ(list.IncludeArea(0, 0, 0, 0), nullptr);
    EXPECT_EQ(Text(list), "A1:B2");
}

// Copying a cell of a merged area copies the whole area, without looking at what it covers.
TEST(CellAreas97, CopiedMergedAreasAreAppended) {
    TMergedCells list;
    Fill(list, "A1:B2 D4:D5");
    list.CopyArea(0, 0, 0, 0, 1, 0);
    EXPECT_EQ(Text(list), "A1:B2 D4:D5 B1:C2");
    list.CopyArea(0, 0, 0, 0, 255, 0);  // clipped at the last column
    EXPECT_EQ(Text(list), "A1:B2 D4:D5 B1:C2 IV1:IV2");
    list.CopyArea(3, 3, 3, 3, 300, 0);  // wholly outside: nothing
    EXPECT_EQ(list.Count(), 4);
}

// Areas come from the 8-byte ranges of records, carry running numbers and are copied corner by
// corner; the intersection of two areas is given even when it is empty.
TEST(CellAreas97, RangesNumbersAndCopies) {
    TCellAreas97 list;
    const uint8_t ref[8] = {4, 0, 9, 0, 1, 0, 2, 0};  // rows 5-10, columns B-C
    AddRef8(list, ref);
    list.AddArea(0, 0, 0, 0);
    EXPECT_EQ(Text(list), "B5:C10 A1:A1");
    EXPECT_EQ(list.Items(0)->Id, 0);
    EXPECT_EQ(list.Items(1)->Id, 1);
    EXPECT_TRUE(list.Intersect(2, 9, 5, 20));
    EXPECT_FALSE(list.Intersect(3, 0, 5, 20));

    TCellAreas97 copy;
    copy.AddArea(7, 7, 7, 7);
    AssignAreas(copy, list);
    EXPECT_EQ(Text(copy), "B5:C10 A1:A1");
    EXPECT_EQ(copy.Items(1)->Id, 2);  // new numbers

    TCellArea97 a;
    a.CopyCorners(*list.Items(0));
    EXPECT_FALSE(a.CellInside(2, 5));  // C6: on the last column
    a.SetCorners(0, 0, 4, 4);
    EXPECT_TRUE(a.CellInside(2, 2));
    EXPECT_FALSE(a.CellInside(0, 2));

    TXLSCellArea r;
    EXPECT_TRUE(IntersectCellAreas(MakeCellArea(0, 0, 3, 3), MakeCellArea(2, 1, 5, 5), r));
    EXPECT_EQ(ColRowToRefStr(r.Col1, r.Row1) + ":" + ColRowToRefStr(r.Col2, r.Row2), "C2:D4");
    EXPECT_FALSE(IntersectCellAreas(MakeCellArea(0, 0, 1, 1), MakeCellArea(3, 3, 4, 4), r));
    EXPECT_EQ(r.Col1, 3);
    EXPECT_EQ(r.Col2, 1);
}
