// The cell store: number encoding, cell kinds, formulas, formats, iteration and a randomised
// comparison against a plain map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <variant>

#include "UXLSCellMMU.h"
#include "UXLSErrorManager.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

struct TSheet {
    TXc12DataStyleSheet ss;
    TXc12DataSST sst{&ss};
    TXLSCellMMU cells{0, &sst, &ss};
    TSheet() {
        for (int i = 0; i < 8; ++i) {
            TXc12XF* xf = ss.XFs().Add();
            ss.AssignDefaultParts(*xf);
        }
    }
    TXLSCellLocator At(int col, int row) {
        TXLSCellLocator l;
        cells.LocateCell(col, row, l);
        return l;
    }
};

}  // namespace

TEST(CellStore, StorageKindOfNumbers) {
    const struct { double x; uint8_t kind; int64_t stored; } cases[] = {
        {0, XLS_MMU_DOUBLE, 0},
        {-0.0, XLS_MMU_DOUBLE, 0},
        {-0.5, XLS_MMU_DOUBLE, 0},
        {1e-9, XLS_MMU_DOUBLE, 0},
        {5, XLS_MMU_INT8, 5},
        {-128, XLS_MMU_INT8, -128},
        {300, XLS_MMU_INT16, 300},
        {-32768, XLS_MMU_INT16, -32768},
        {100000, XLS_MMU_INT32, 100000},
        {2147483647, XLS_MMU_INT32, 2147483647},
        {-2147483646, XLS_MMU_INT32, -2147483646},
        {-2147483647, XLS_MMU_DOUBLE, 0},
        {3000000000.0, XLS_MMU_DOUBLE, 0},
        {0.5, XLS_MMU_INT32_100, 50},
        {12.34, XLS_MMU_INT32_100, 1234},
        {-12.34, XLS_MMU_INT32_100, -1234},
        {2.7183, XLS_MMU_INT32_10000, 27183},
        {3.14159, XLS_MMU_DOUBLE, 0},
        {20000000.5, XLS_MMU_INT32_100, 2000000050},
        {30000000.5, XLS_MMU_DOUBLE, 0},
        {21474836.47, XLS_MMU_DOUBLE, 0},
        {0.00001, XLS_MMU_DOUBLE, 0},
        {1.000000000001, XLS_MMU_DOUBLE, 0},  // near an integer: the full double keeps it
        {0.1 + 0.2, XLS_MMU_DOUBLE, 0},       // 0.30000000000000004 is not 0.3
        {1e300, XLS_MMU_DOUBLE, 0},
        {INFINITY, XLS_MMU_DOUBLE, 0},
        {NAN, XLS_MMU_DOUBLE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        uint8_t bytes[8] = {};
        const uint8_t kind = TXLSCellMMU::EncodeFloat(c.x, bytes);
        EXPECT_EQ(kind, c.kind);
        if (kind != XLS_MMU_DOUBLE) {
            int32_t v = 0;
            if (kind == XLS_MMU_INT8) v = int8_t(bytes[0]);
            else if (kind == XLS_MMU_INT16) v = int16_t(GetU16LE(bytes));
            else v = GetI32LE(bytes);
            EXPECT_EQ(v, c.stored);
        }
        EXPECT_EQ(Bits(TXLSCellMMU::DecodeFloat(kind, bytes)), Bits(c.x));
    }
}

TEST(CellStore, EveryStoredNumberReadsBackBitForBit) {
    std::mt19937_64 rng(20261212);
    TSheet s;
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        double v;
        switch (i % 5) {
        case 0: v = double(int64_t(rng() % 20000000001ull) - 10000000000ll) / 100; break;  // two decimals
        case 1: v = double(int64_t(rng() % 2000000001ull) - 1000000000ll) / 10000; break;  // four decimals
        case 2: v = std::ldexp(double(rng() >> 11), int(rng() % 80) - 60) * (rng() & 1 ? -1 : 1); break;
        case 3: {
            const uint64_t b = rng();
            std::memcpy(&v, &b, 8);  // any bit pattern, NaNs and infinities included
            break;
        }
        default: v = double(int64_t(rng() % 5000000000ull) - 2500000000ll); break;
        }
        values.push_back(v);
        s.cells.StoreFloat(i % 100, i / 100, v, int(i % 3));
    }
    for (int i = 0; i < 20000; ++i) {
        const TXLSCellLocator l = s.At(i % 100, i / 100);
        ASSERT_TRUE(l);
        ASSERT_EQ(Bits(s.cells.GetFloat(l)), Bits(values[size_t(i)])) << values[size_t(i)];
        EXPECT_EQ(s.cells.GetStyle(l), i % 3);
    }
}

TEST(CellStore, CellKindsAndTheirFields) {
    TSheet s;
    s.cells.StoreBlank(0, 0, 0);
    s.cells.StoreBoolean(1, 0, true, 0);
    s.cells.StoreBoolean(2, 0, false, 3);
    s.cells.StoreError(3, 0, errNA, 0);
    s.cells.StoreString(4, 0, "text", 2);
    s.cells.StoreFloat(5, 0, 1.25, 0);
    const TXLSCellLocator blank = s.At(0, 0);
    EXPECT_EQ(blank.Type, XLS_MMU_BLANK | XLS_MMU_XF);  // a blank always carries its XF
    EXPECT_EQ(GetU16LE(blank.Data), 0);
    EXPECT_EQ(s.cells.GetCellType(blank), xctBlank);
    EXPECT_TRUE(s.cells.GetBoolean(s.At(1, 0)));
    EXPECT_FALSE(s.cells.GetBoolean(s.At(2, 0)));
    EXPECT_EQ(s.cells.GetStyle(s.At(2, 0)), 3);
    EXPECT_EQ(s.cells.GetError(s.At(3, 0)), errNA);
    EXPECT_EQ(s.cells.GetCellType(s.At(3, 0)), xctError);
    EXPECT_EQ(s.cells.GetString(s.At(4, 0)), "text");
    EXPECT_EQ(s.cells.GetSSTIndex(s.At(4, 0)), 0);
    EXPECT_EQ(s.cells.GetSSTIndex(s.At(5, 0)), -1);
    EXPECT_EQ(s.cells.GetFloat(s.At(5, 0)), 1.25);
    EXPECT_EQ(s.cells.GetCellType(s.At(6, 0)), xctNone);
    EXPECT_THROW(TXLSCellMMU::XLateCellType(13), EXLSError);
    // Use counts: XF 0 once for the new row record, then once per cell stored with it.
    EXPECT_EQ(s.ss.XFs().Items(0)->RefCount(), 5);
    EXPECT_EQ(s.ss.XFs().Items(3)->RefCount(), 1);
    EXPECT_EQ(s.sst.RefCount(0), 1);
}

TEST(CellStore, SharedStringIndexWidth) {
    TSheet s;
    for (int i = 0; i < 65537; ++i) s.sst.AppendString(std::to_string(i));
    s.cells.StoreSSTIndex(0, 0, 65535, 0);
    s.cells.StoreSSTIndex(1, 0, 65536, 0);
    EXPECT_EQ(s.At(0, 0).Type, XLS_MMU_SST16);
    EXPECT_EQ(s.At(1, 0).Type, XLS_MMU_SST32);
    EXPECT_EQ(s.cells.GetString(s.At(0, 0)), "65535");
    EXPECT_EQ(s.cells.GetString(s.At(1, 0)), "65536");
    EXPECT_EQ(s.cells.GetSSTIndex(s.At(1, 0)), 65536);
}

TEST(CellStore, IndexesFromFilesAreChecked) {
    TSheet s;
    s.cells.StoreFloat(2, 2, 7, 0);
    const size_t blocks = s.cells.BlockCount();
    const struct { int col, row, xf, sst; } bad[] = {
        {16384, 0, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1048576, 0, 0}, {2, 2, 9, 0}, {2, 2, -1, 0},
        {2, 2, 0, 5}, {2, 2, 0, -1},
    };
    s.sst.AppendString("only");
    for (const auto& b : bad) {
        SCOPED_TRACE(b.col * 100000 + b.row);
        EXPECT_THROW(s.cells.StoreSSTIndex(b.col, b.row, b.sst, b.xf), EXLSError);
        if (b.sst == 0) {
            EXPECT_THROW(s.cells.StoreFloat(b.col, b.row, 1, b.xf), EXLSError);
            EXPECT_THROW(s.cells.StoreBlank(b.col, b.row, b.xf), EXLSError);
            EXPECT_THROW(s.cells.StoreString(b.col, b.row, "new", b.xf), EXLSError);
        }
    }
    EXPECT_EQ(s.sst.Count(), 1);  // nothing was added for the failed stores
    EXPECT_EQ(s.cells.BlockCount(), blocks);
    EXPECT_EQ(s.cells.GetFloat(s.At(2, 2)), 7);
    try {
        s.cells.StoreBlank(16384, 3, 0);
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "Cell column 16384, row 3 is outside the sheet (columns 0..16383, rows 0..1048575)");
    }
    EXPECT_THROW(s.cells.AddRow(5, 100), EXLSError);
    EXPECT_THROW(s.cells.AddRow(-5, 0), EXLSError);
}

TEST(CellStore, ReadingNeverGrowsTheStore) {
    TSheet s;
    EXPECT_EQ(s.cells.GetLastRow(), -1);
    s.cells.StoreFloat(0, 300, 1, 0);
    EXPECT_EQ(s.cells.GetLastRow(), 300);
    const size_t blocks = s.cells.BlockCount();
    EXPECT_FALSE(s.cells.FindCell(0, 900000));
    EXPECT_FALSE(s.cells.FindCell(0, -1));
    EXPECT_FALSE(s.cells.FindCell(20000, 300));
    EXPECT_FALSE(s.cells.FindCell(0, 100));
    EXPECT_FALSE(bool(s.cells.FindRow(900000)));
    EXPECT_EQ(s.cells.BlockCount(), blocks);
    s.cells.SelectRowBlock(600);  // block 2 exists now, without rows
    EXPECT_EQ(s.cells.GetLastRow(), 511);
    s.cells.Clear();
    EXPECT_EQ(s.cells.GetLastRow(), -1);
    EXPECT_EQ(s.cells.BlockCount(), 0u);  // no storage until the next cell
    EXPECT_EQ(s.cells.Dimension(), TXLSCellArea());
}

TEST(CellStore, RowRecords) {
    TSheet s;
    TXLSRowRecord rec = s.cells.AddRow(10, 4);
    EXPECT_EQ(rec.XF(), 4);
    EXPECT_EQ(rec.Height(), 300);
    rec.SetHeight(500);
    EXPECT_EQ(s.ss.XFs().Items(4)->RefCount(), 1);
    s.cells.AddRow(10, 5);
    EXPECT_EQ(s.ss.XFs().Items(4)->RefCount(), 0);
    EXPECT_EQ(s.ss.XFs().Items(5)->RefCount(), 1);
    EXPECT_EQ(s.cells.FindRow(10).Height(), 300);  // overwritten from the template
    s.cells.StoreFloat(3, 10, 1, 0);
    EXPECT_EQ(s.cells.FindRow(10).XF(), 5);
    EXPECT_EQ(s.ss.XFs().Items(0)->RefCount(), 1);  // no new row record: only the cell's use
    TXLSMMUBlockManager& mgr = s.cells.SelectRowBlock(700);
    mgr.FindOrAddRow(700 & 255).SetFlags(1);
    EXPECT_EQ(s.cells.FindRow(700).Flags(), 1);
}

TEST(CellStore, Formulas) {
    TSheet s;
    TXLSFormulaHelper& f = s.cells.FormulaHelper();
    const struct { const char* text; uint8_t form; } texts[] = {
        {"SUM(A1:B2)&\"caf\xC3\xA9\"", 1},
        {"\"\xD0\x9C\"&A1", 0},
        {"", 1},
    };
    int col = 0;
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        f.Clear();
        f.Col = col, f.Row = 4;
        f.Formula = t.text;
        f.SetAsFloat(2.5);
        s.cells.StoreFormula();
        const TXLSCellLocator l = s.At(col++, 4);
        ASSERT_TRUE(l);
        EXPECT_EQ(s.cells.GetCellType(l), xctFloatFormula);
        EXPECT_EQ(s.cells.GetFormulaFloat(l), 2.5);
        EXPECT_EQ(s.cells.GetFloat(l), 2.5);
        EXPECT_EQ(s.cells.GetFormulaText(l), t.text);
        EXPECT_FALSE(s.cells.IsFormulaCompiled(l));
        EXPECT_EQ(l.Data[2 + 1 + 8 + 2], t.form);  // length, flags, result, L, form
    }

    f.Clear();
    f.Col = 0, f.Row = 5, f.XF = 3;
    const uint8_t tokens[] = {0x1E, 0x05, 0x00};
    f.SetPtgs(tokens, 3);
    f.SetAsString("r\xC3\xA9sult");
    f.SetRefArea(0, 5, 2, 9);
    f.FormulaType = xcftArray;
    s.cells.StoreFormula();
    TXLSCellLocator l = s.At(0, 5);
    EXPECT_EQ(s.cells.GetStyle(l), 3);
    EXPECT_EQ(s.cells.GetFormulaString(l), "r\xC3\xA9sult");
    EXPECT_TRUE(s.cells.IsFormulaCompiled(l));
    int size = 0;
    const uint8_t* block = s.cells.GetFormulaPtgs(l, size);
    EXPECT_EQ(std::vector<uint8_t>(block, block + size), (std::vector<uint8_t>{0xFF, 0x1E, 0x05, 0x00}));
    EXPECT_THROW(s.cells.GetFormulaText(l), EXLSError);
    s.cells.LoadFormula(l);
    EXPECT_EQ(f.FormulaType, xcftArray);
    EXPECT_TRUE(f.HasRef);
    EXPECT_EQ(f.RefRow2, 9);
    EXPECT_EQ(f.XF, 3);
    EXPECT_EQ(f.StrResult, "r\xC3\xA9sult");
    EXPECT_EQ(f.PtgsSize(), 4);

    f.Clear();
    f.Col = 1, f.Row = 5;
    f.FormulaType = xcftDataTable;
    f.TableOptions = 3;
    f.SetR1("B2");
    f.SetR2("C3");
    f.SetAsBoolean(true);
    s.cells.StoreFormula();
    l = s.At(1, 5);
    EXPECT_TRUE(s.cells.GetFormulaBoolean(l));
    try {
        s.cells.GetFormulaText(l);
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "Formula is compiled");
    }
    s.cells.LoadFormula(l);
    EXPECT_EQ(f.FormulaType, xcftDataTable);
    EXPECT_EQ(f.R1Col, 1);
    EXPECT_EQ(f.R2Row, 2);
    EXPECT_TRUE(f.IsTable);

    f.Clear();
    f.Col = 2, f.Row = 5;
    f.FormulaType = xcftArrayChild;
    f.ParentCol = 0, f.ParentRow = 5;
    f.SetErrorValue(errDiv0);
    s.cells.StoreFormula();
    l = s.At(2, 5);
    EXPECT_EQ(s.cells.GetFormulaError(l), errDiv0);
    EXPECT_THROW(s.cells.GetFormulaText(l), EXLSError);
    s.cells.LoadFormula(l);
    EXPECT_EQ(f.ParentRow, 5);
    EXPECT_TRUE(s.cells.FormulaHasResult(l));

    // A formula whose file held no result keeps that through a store and a reload; the newer
    // error values are results of their own.
    f.Clear();
    f.Col = 5, f.Row = 5;
    f.FormulaType = xcftArrayChild;
    f.ParentCol = 0, f.ParentRow = 5;
    f.SetAsFloat(0);
    f.NoResult = true;
    s.cells.StoreFormula();
    l = s.At(5, 5);
    EXPECT_FALSE(s.cells.FormulaHasResult(l));
    s.cells.LoadFormula(l);
    EXPECT_TRUE(f.NoResult);
    EXPECT_EQ(f.FormulaType, xcftArrayChild);
    EXPECT_FALSE(s.cells.FormulaHasResult(s.At(0, 0)));  // no formula, no result
    f.Clear();
    f.Col = 6, f.Row = 5;
    f.SetErrorValue(errSpill);
    s.cells.StoreFormula();
    EXPECT_EQ(s.cells.GetFormulaError(s.At(6, 5)), errSpill);
    EXPECT_THROW(f.SetErrorValue(TXc12CellError(9)), EXLSError);
    EXPECT_THROW(f.SetErrorValue(TXc12CellError(errPython + 1)), EXLSError);

    // A text result as long as a cell may hold (32,767 characters, here not Latin-1).
    std::string longText;
    for (int i = 0; i < 32767; ++i) longText += "\xD0\x96";
    f.Clear();
    f.Col = 4, f.Row = 5, f.XF = 1;
    f.Formula = "REPT(\"\xD0\x96\",32767)";
    f.SetAsString(longText);
    f.SetRefArea(4, 5, 4, 5);
    s.cells.StoreFormula();
    l = s.At(4, 5);
    EXPECT_EQ(s.cells.GetFormulaString(l), longText);
    EXPECT_EQ(s.cells.GetFormulaText(l), f.Formula);
    EXPECT_EQ(s.cells.GetStyle(l), 1);
    s.cells.SetStyle(4, 5, 0, l);  // stored again, the text result with it
    l = s.At(4, 5);
    s.cells.LoadFormula(l);
    EXPECT_EQ(f.StrResult, longText);
    EXPECT_TRUE(f.HasRef);
    EXPECT_EQ(s.cells.GetStyle(l), 0);

    f.Clear();
    EXPECT_THROW(f.SetErrorValue(errUnknown), EXLSError);
    f.Col = 3, f.Row = 5;
    EXPECT_THROW(s.cells.StoreFormula(), EXLSError);  // no result kind
    f.SetAsFloat(1);
    f.Formula = std::string(70000, 'A');
    EXPECT_THROW(s.cells.StoreFormula(), EXLSError);  // too large for one item
    EXPECT_FALSE(s.cells.FindCell(3, 5));
}

TEST(CellStore, ChangingTheFormatOfACell) {
    TSheet s;
    s.cells.StoreFloat(0, 0, 12.5, 5);
    TXLSCellLocator l = s.At(0, 0);
    const uint8_t type = l.Type;
    s.cells.SetStyle(0, 0, 7, l);  // both non-zero: patched in place
    l = s.At(0, 0);
    EXPECT_EQ(l.Type, type);
    EXPECT_EQ(s.cells.GetStyle(l), 7);
    EXPECT_EQ(s.ss.XFs().Items(5)->RefCount(), 0);
    EXPECT_EQ(s.ss.XFs().Items(7)->RefCount(), 1);
    s.cells.SetStyle(0, 0, 0, l);  // to no format: stored again without the XF field
    l = s.At(0, 0);
    EXPECT_EQ(l.Type, XLS_MMU_INT32_100);
    EXPECT_EQ(s.cells.GetFloat(l), 12.5);
    s.cells.SetStyle(0, 0, 6, l);
    l = s.At(0, 0);
    EXPECT_EQ(l.Type, XLS_MMU_INT32_100 | XLS_MMU_XF);
    EXPECT_EQ(s.cells.GetStyle(l), 6);

    TXLSFormulaHelper& f = s.cells.FormulaHelper();
    f.Clear();
    f.Col = 1, f.Row = 0;
    f.Formula = "A1*2";
    f.SetAsFloat(25);
    s.cells.StoreFormula();
    s.cells.SetStyle(1, 0, 4, s.At(1, 0));
    l = s.At(1, 0);
    EXPECT_EQ(s.cells.GetStyle(l), 4);
    EXPECT_EQ(s.cells.GetFormulaText(l), "A1*2");
    EXPECT_EQ(s.cells.GetFormulaFloat(l), 25);
    s.cells.SetStyle(1, 0, 2, l);
    EXPECT_EQ(s.cells.GetStyle(s.At(1, 0)), 2);
}

TEST(CellStore, NeighboursShareRunHeaders) {
    TSheet s;
    // Small integers without a format: one run per row, one byte per number.
    for (int row = 0; row < 10240; ++row)
        for (int col = 0; col < 10; ++col) s.cells.StoreFloat(col, row, (row + col) % 100, 0);
    const double perCell = double(s.cells.MemoryUsed()) / 102400;
    EXPECT_LT(perCell, 3.5);  // 12 bytes of row head, a 2-byte run header, 10 values; 1 KB per 256 rows
    EXPECT_EQ(s.cells.BlockCount(), 40u);
    EXPECT_EQ(s.cells.GetFloat(s.At(9, 10239)), (10239 + 9) % 100);
}

namespace {

// What the model expects at one cell.
struct TModelCell {
    TXLSCellType type;
    uint64_t bits = 0;  // number bits, boolean, error
    std::string text;
    int xf = 0;
};

void CheckAgainstModel(TSheet& s, const std::map<std::pair<int, int>, TModelCell>& model, std::mt19937& rng) {
    for (const auto& [key, m] : model) {
        const auto [row, col] = key;
        SCOPED_TRACE(ColRowToRefStr(col, row));
        const TXLSCellLocator l = s.At(col, row);
        ASSERT_TRUE(l);
        ASSERT_EQ(s.cells.GetCellType(l), m.type);
        EXPECT_EQ(s.cells.GetStyle(l), m.xf);
        switch (m.type) {
        case xctFloat: EXPECT_EQ(Bits(s.cells.GetFloat(l)), m.bits); break;
        case xctBoolean: EXPECT_EQ(s.cells.GetBoolean(l), m.bits == 1); break;
        case xctError: EXPECT_EQ(uint64_t(s.cells.GetError(l)), m.bits); break;
        case xctString: EXPECT_EQ(s.cells.GetString(l), m.text); break;
        case xctFloatFormula:
            EXPECT_EQ(Bits(s.cells.GetFormulaFloat(l)), m.bits);
            EXPECT_EQ(s.cells.GetFormulaText(l), m.text);
            break;
        default: break;
        }
    }
    // Cells the model does not have are absent.
    for (int i = 0; i < 2000; ++i) {
        const int row = int(rng() % 800), col = int(rng() % 400);
        if (!model.count({row, col})) {
            ASSERT_FALSE(s.cells.FindCell(col, row)) << row << "," << col;
        }
    }
    // Iteration gives the model's cells in row order, then column order.
    std::vector<std::pair<int, int>> seen;
    s.cells.BeginIterate(0);
    if (s.cells.IterRow() >= 0) {
        do {
            while (s.cells.IterateNextCell()) {
                seen.emplace_back(s.cells.IterRow(), s.cells.IterCol());
                EXPECT_EQ(s.cells.GetCellType(s.cells.IterCell()), model.at(seen.back()).type);
            }
        } while (s.cells.IterateNextRow());
    }
    std::vector<std::pair<int, int>> want;
    for (const auto& kv : model) want.push_back(kv.first);
    EXPECT_EQ(seen, want);
    const int lastRow = model.empty() ? -1 : model.rbegin()->first.first;
    EXPECT_EQ(s.cells.GetLastRow(), lastRow);
}

}  // namespace

TEST(CellStore, RandomisedAgainstAMap) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        TSheet s;
        std::map<std::pair<int, int>, TModelCell> model;  // (row, col)
        const char* words[] = {"", "a", "caf\xC3\xA9", "\xD0\x9C\xD0\xB8\xD1\x80", "word", "longer text here"};
        const double numbers[] = {0, -0.0, 1, -1, 127, 128, 32768, 2147483647, 0.5, 12.34, 2.7183, 3.14159, 1e-20,
                                  1e20, -2147483647, 21474836.47};
        const auto store = [&](int row, int col) {
            TModelCell m;
            m.xf = rng() % 3 == 0 ? int(rng() % 8) : 0;
            switch (rng() % 7) {
            case 0:
                m.type = xctBlank;
                s.cells.StoreBlank(col, row, m.xf);
                break;
            case 1:
                m.type = xctBoolean;
                m.bits = rng() % 2;
                s.cells.StoreBoolean(col, row, m.bits == 1, m.xf);
                break;
            case 2:
                m.type = xctError;
                m.bits = 1 + rng() % 7;
                s.cells.StoreError(col, row, TXc12CellError(m.bits), m.xf);
                break;
            case 3:
                m.type = xctString;
                m.text = words[rng() % 6];
                s.cells.StoreString(col, row, m.text, m.xf);
                break;
            case 4: {
                m.type = xctFloatFormula;
                const double v = numbers[rng() % 16];
                m.bits = Bits(v);
                m.text = "A" + std::to_string(rng() % 100) + (rng() % 2 ? "+\xD0\x9C" : "+1");
                TXLSFormulaHelper& f = s.cells.FormulaHelper();
                f.Clear();
                f.Col = col, f.Row = row, f.XF = m.xf;
                f.Formula = m.text;
                f.SetAsFloat(v);
                s.cells.StoreFormula();
                break;
            }
            default: {
                m.type = xctFloat;
                const double v = rng() % 2 ? numbers[rng() % 16] : double(int(rng() % 2000000) - 1000000) / 100;
                m.bits = Bits(v);
                s.cells.StoreFloat(col, row, v, m.xf);
                break;
            }
            }
            model[{row, col}] = m;
        };
        // In order: rows top to bottom, columns left to right, some left empty.
        for (int row = 0; row < 300; row += 1 + int(rng() % 3))
            for (int col = 0; col < 40; ++col)
                if (rng() % 4) store(row, col);
        CheckAgainstModel(s, model, rng);
        // Out of order, repeated cells, wide rows and rows in other blocks.
        for (int i = 0; i < 6000; ++i) {
            const int row = int(rng() % 800);
            const int col = rng() % 10 == 0 ? int(rng() % 400) : int(rng() % 50);
            store(row, col);
        }
        CheckAgainstModel(s, model, rng);
    }
}
