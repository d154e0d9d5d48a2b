// The formula services over the real workbook model: sheets, names, tables and links come
// from the manager, and defined names compile through the installed hook.
#include <gtest/gtest.h>

#include "PtgHex.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXc12DataTable.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12DefinedNames.h"
#include "UXc12FormulaServices.h"
#include "UXc12Manager.h"

namespace {

struct TModel {
    TXLSErrorManager errors;
    TXLSClassFactoryImpl factory;
    std::unique_ptr<TXc12Manager> manager;
    std::unique_ptr<TXc12FormulaServices> services;

    TModel() {
        manager = std::make_unique<TXc12Manager>(&factory, &errors, TFormatSettings::UsEnglish());
        factory.SetManager(manager.get());
        manager->CreateMembers();
        for (const char* name : {"Sheet1", "Data Sheet"}) manager->Worksheets().Add(-1)->SetName(name);
        TXc12Table* t = manager->Worksheets().GetItems(1)->Tables().Add();
        t->Name = "Sales";
        t->Ref = MakeCellArea(0, 0, 1, 4);  // A1:B5, header on row 1
        for (const char* c : {"Item", "Amount"}) t->Columns().Add()->Name = c;
        TXc12ExternalLink* link = manager->XLinks().Add();
        link->Book.Target = "Other.xlsx";
        link->Book.SheetNames = {"Jan", "Feb"};
        services = std::make_unique<TXc12FormulaServices>(*manager);
        manager->SetFormulaServices(services.get());
    }
};

}  // namespace

TEST(ModelFormulas, CompileAndDecodeAgainstTheModel) {
    TModel m;
    TXLSName* price = static_cast<TXLSName*>(m.manager->Workbook().DefinedNames().Add("Price", -1));
    price->SetContent("'Data Sheet'!$B$2");
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"SUM('Data Sheet'!A1:B2)*Price", "SUM('Data Sheet'!A1:B2)*Price"},
        {"SUM(Sales[Amount])", "SUM(Sales[Amount])"},
        {"[1]Feb!A1+'[Other.xlsx]Jan'!B2", "[Other.xlsx]Feb!A1+[Other.xlsx]Jan!B2"},
        {"_xlfn.STDEV.S(Sheet1!A:A)", "STDEV.S(Sheet1!A:A)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> ptgs;
        ASSERT_TRUE(m.services->EncodeFormula(c.text, 0, ptgs));
        EXPECT_EQ(m.services->DecodeFormula(ptgs.data(), int(ptgs.size()), 0), c.decoded);
    }
    std::vector<uint8_t> ptgs;
    EXPECT_FALSE(m.services->EncodeFormula("Nowhere!A1", 0, ptgs));
    EXPECT_TRUE(ptgs.empty());
}

TEST(ModelFormulas, DefinedNamesCompileThroughTheHook) {
    TModel m;
    TXLSNames& names = m.manager->Workbook().DefinedNames();
    static_cast<TXLSName*>(names.Add("Cell", -1))->SetContent("'Data Sheet'!$B$2");
    static_cast<TXLSName*>(names.Add("Block", -1))->SetContent("Sheet1!$A$1:$C$3");
    static_cast<TXLSName*>(names.Add("Twice", -1))->SetContent("Cell*2");
    names.CompileAll();
    EXPECT_EQ(names.GetItems(0).RefKind, xnrkCell);
    EXPECT_EQ(names.GetItems(0).Ref.SheetIndex, 1);
    EXPECT_EQ(names.GetItems(0).Ref.Col1, 1);
    EXPECT_TRUE(names.GetItems(0).Ref.Row1Abs);
    EXPECT_EQ(names.GetItems(1).RefKind, xnrkArea);
    EXPECT_EQ(names.GetItems(1).Ref.Row2, 2);
    EXPECT_EQ(names.GetItems(2).RefKind, xnrkFormula);
    EXPECT_EQ(names.GetItems(2).GetContent(), "Cell*2");
    EXPECT_EQ(PtgHex(names.GetItems(2).Ptgs), "830000 8902000000 05");
}

TEST(ModelFormulas, ChildCellsDecodeTheirMastersFormula) {
    TModel m;
    TXLSCellMMU& cells = m.manager->Worksheets().GetItems(0)->Cells();
    std::vector<uint8_t> master;
    ASSERT_TRUE(m.services->EncodeFormula("SUM(B1:B3)*2", 0, master));
    TXLSFormulaHelper& f = cells.FormulaHelper();
    f.Clear();
    f.Col = 0, f.Row = 0;
    f.SetPtgsPtr(master.data(), master.size());
    f.SetAsFloat(12);
    cells.StoreFormula();
    f.Clear();
    f.Col = 0, f.Row = 1;
    f.FormulaType = xcftArrayChild97;  // stored as one 0xB9 token naming A1
    f.ParentCol = 0, f.ParentRow = 0;
    f.SetAsFloat(12);
    cells.StoreFormula();
    TXLSCellLocator child;
    ASSERT_TRUE(cells.LocateCell(0, 1, child));
    int size = 0;
    const uint8_t* ptgs = cells.GetFormulaPtgs(child, size);
    ASSERT_EQ(ptgs[0], 0xB9);
    EXPECT_EQ(m.services->DecodeFormula(ptgs, size, 0), "SUM(B1:B3)*2");
    EXPECT_THROW(m.services->Handler().DecodeFormula(nullptr, 0, 0, ptgs, size_t(size)), EXLSError);
}
