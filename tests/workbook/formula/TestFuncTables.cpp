#include <gtest/gtest.h>

#include "UXLSErrorManager.h"
#include "UXLSFuncTables.h"

TEST(FuncTables, NamesIdsAndArgumentCounts) {
    const TXLSExcelFuncNames& f = XLSExcelFuncNames();
    EXPECT_EQ(f.Find("SUM"), 4);
    EXPECT_EQ(f.Find("sum"), 4);  // any case
    EXPECT_FALSE(f.FixedArgs(4));
    EXPECT_EQ(f.Record(4)->MaxArgs, XC12_FUNC_MAX_ARGS);
    EXPECT_EQ(f.Find("PI"), 19);
    EXPECT_TRUE(f.FixedArgs(19));
    EXPECT_EQ(f.Record(19)->MinArgs, 0);
    EXPECT_EQ(f.Find("QUOTIENT"), 381);
    EXPECT_EQ(f.Find("STDEV.S"), 819);
    EXPECT_EQ(f.Find("EDATE"), 873);
    EXPECT_EQ(f.Find("NOSUCH"), -1);
    EXPECT_EQ(f.Name(23), "LOG10");
}

TEST(FuncTables, IdsWithoutAFunction) {
    const TXLSExcelFuncNames& f = XLSExcelFuncNames();
    for (int id : {53, 382, 500, 799, 874}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(f.Name(id), "");
        EXPECT_EQ(f.Record(id), nullptr);
        EXPECT_THROW(f.FixedArgs(id), EXLSError);
    }
    try {
        f.FixedArgs(400);
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Message(), "Unknown function id \"400\"");
    }
}

TEST(FuncTables, EachSideKeepsItsOwnCounts) {
    // INDEX: 2 to 4 arguments in the data model, 1 to 3 in the BIFF table.
    const TXc12FuncData* r = XLSExcelFuncNames().Record(29);
    EXPECT_EQ(r->MinArgs, 2);
    EXPECT_EQ(r->MaxArgs, 4);
    EXPECT_EQ(ExcelFunctions[29].Min, 1);
    EXPECT_EQ(ExcelFunctions[29].Max, 3);
    EXPECT_EQ(ExcelFunctions[29].Classes[0], 0x20);
    EXPECT_EQ(ExcelFunctions[29].Classes[1], 0x40);
    EXPECT_STREQ(ExcelFunctions[53].Name, "GOTO");
    EXPECT_EQ(ExcelFunctions[53].Min, 255);
    EXPECT_EQ(ExcelFunctions[4].Max, 99);
    EXPECT_EQ(Xc12FuncData.size(), 328u);
    for (size_t i = 1; i < Xc12FuncData.size(); ++i) EXPECT_LT(Xc12FuncData[i - 1].Id, Xc12FuncData[i].Id);
}
