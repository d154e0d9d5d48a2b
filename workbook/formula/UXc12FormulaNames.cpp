// UXc12FormulaNames.cpp — lookups in the workbook model.
#include "UXc12FormulaNames.h"

#include "UXc12DataTable.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12DefinedNames.h"
#include "UXc12Manager.h"

int TXc12FormulaNames::FindSheet(std::string_view name) const { return manager_.Worksheets().Find(name); }

std::string TXc12FormulaNames::SheetName(int index) const {
    return manager_.Worksheets().GetItems(index)->Name();
}

int TXc12FormulaNames::FindName(std::string_view name, int sheetIndex) const {
    return manager_.Workbook().DefinedNames().Find(name, sheetIndex);
}

int TXc12FormulaNames::FindLocalName(std::string_view name, int sheetIndex) const {
    return manager_.Workbook().DefinedNames().FindLocal(name, sheetIndex);
}

std::string TXc12FormulaNames::NameText(int index) const {
    return manager_.Workbook().DefinedNames().GetItems(index).Name;
}

int TXc12FormulaNames::NameSheet(int index) const {
    return manager_.Workbook().DefinedNames().GetItems(index).LocalSheetId;
}

int TXc12FormulaNames::FindXLink(std::string_view text) const { return manager_.XLinks().Find(text); }

std::string TXc12FormulaNames::XLinkFileName(int link) const { return manager_.XLinks().GetItems(link).Book.Target; }

int TXc12FormulaNames::FindXLinkSheet(int link, std::string_view name) const {
    return manager_.XLinks().GetItems(link).Book.FindSheet(name);
}

std::string TXc12FormulaNames::XLinkSheetName(int link, int sheet) const {
    const std::vector<std::string>& names = manager_.XLinks().GetItems(link).Book.SheetNames;
    return sheet >= 0 && sheet < int(names.size()) ? names[size_t(sheet)] : std::string();
}

int TXc12FormulaNames::FindTable(std::string_view name, int& sheetIndex) const {
    TXc12Tables* list = nullptr;
    return manager_.FindTable(name, list, sheetIndex);
}

int TXc12FormulaNames::FindTableByCell(int sheetIndex, int col, int row) const {
    if (sheetIndex < 0 || sheetIndex >= manager_.Worksheets().Count()) return -1;
    return manager_.Worksheets().GetItems(sheetIndex)->Tables().FindByCell(col, row);
}

const TXLSFormulaTable* TXc12FormulaNames::Table(int sheetIndex, int index) const {
    if (sheetIndex < 0 || sheetIndex >= manager_.Worksheets().Count()) return nullptr;
    const TXc12Tables& tables = manager_.Worksheets().GetItems(sheetIndex)->Tables();
    if (index < 0 || index >= tables.Count()) return nullptr;
    const TXc12Table& t = tables.GetItems(index);
    table_.Name = t.Name;  // the name TXc12Tables::Find knows
    table_.Col1 = t.Ref.Col1;
    table_.Row1 = t.Ref.Row1;
    table_.Col2 = t.Ref.Col2;
    table_.Row2 = t.Ref.Row2;
    table_.HeaderRows = t.HeaderRowCount;
    table_.TotalsRows = t.TotalsRowCount;
    table_.Columns.clear();
    for (int c = 0; c < t.Columns().Count(); ++c) table_.Columns.push_back(t.Columns().GetItems(c).Name);
    return &table_;
}
