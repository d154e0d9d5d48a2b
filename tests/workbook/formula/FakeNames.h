// FakeNames.h — a small workbook for formula tests: three sheets, a few names, one external
// link and one table.
#pragma once
#include <string>
#include <vector>

#include "UStrUtils.h"
#include "UXLSFormulaNames.h"

class TFakeNames : public IFormulaNameResolver {
public:
    std::vector<std::string> sheets = {"Sheet1", "Sheet2", "My Sheet", "Bob's", "2019", "Лист"};
    struct TName {
        std::string name;
        int sheet;
    };
    std::vector<TName> names = {{"Price", -1}, {"Rate", 0}, {"Rate", -1}, {"Größe", -1}, {"Local", 1}};
    std::vector<std::string> xlinkSheets = {"Data", "Other Sheet"};
    TXLSFormulaTable table;

    TFakeNames() {
        table.Name = "Table1";
        table.Col1 = 1;   // B
        table.Row1 = 1;   // rows 2..11, header on row 2, totals on row 11
        table.Col2 = 3;
        table.Row2 = 10;
        table.HeaderRows = 1;
        table.TotalsRows = 1;
        table.Columns = {"Item", "Unit Price", "Qty [pcs]"};
    }

    int FindSheet(std::string_view name) const override {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (SameText(sheets[i], name)) return int(i);
        return -1;
    }
    std::string SheetName(int index) const override { return sheets.at(size_t(index)); }
    int FindName(std::string_view name, int sheetIndex) const override {
        const int local = FindLocalName(name, sheetIndex);
        if (local >= 0) return local;
        return FindLocalName(name, -1);
    }
    int FindLocalName(std::string_view name, int sheetIndex) const override {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].sheet == sheetIndex && SameText(names[i].name, name)) return int(i);
        return -1;
    }
    std::string NameText(int index) const override { return names.at(size_t(index)).name; }
    int NameSheet(int index) const override { return names.at(size_t(index)).sheet; }
    int FindXLink(std::string_view text) const override {
        if (text == "1" || SameText(text, "Book2.xlsx")) return 0;
        return -1;
    }
    std::string XLinkFileName(int) const override { return "Book2.xlsx"; }
    int FindXLinkSheet(int, std::string_view name) const override {
        for (size_t i = 0; i < xlinkSheets.size(); ++i)
            if (SameText(xlinkSheets[i], name)) return int(i);
        return -1;
    }
    std::string XLinkSheetName(int, int sheet) const override { return xlinkSheets.at(size_t(sheet)); }
    int FindTable(std::string_view name, int& sheetIndex) const override {
        if (!SameText(name, table.Name)) return -1;
        sheetIndex = 1;
        return 0;
    }
    const TXLSFormulaTable* Table(int sheetIndex, int index) const override {
        return sheetIndex == 1 && index == 0 ? &table : nullptr;
    }
};
