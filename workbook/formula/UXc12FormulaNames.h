// UXc12FormulaNames.h — the workbook model as the formula layer sees it: sheets, defined
// names, external links and tables of a TXc12Manager behind IFormulaNameResolver. The
// workbook's formula services are created over one of these.
#pragma once
#include "UXLSFormulaNames.h"

class TXc12Manager;

class TXc12FormulaNames : public IFormulaNameResolver {
public:
    // The manager is borrowed and must outlive this object.
    explicit TXc12FormulaNames(TXc12Manager& manager) : manager_(manager) {}

    int FindSheet(std::string_view name) const override;
    std::string SheetName(int index) const override;
    int FindName(std::string_view name, int sheetIndex) const override;
    int FindLocalName(std::string_view name, int sheetIndex) const override;
    std::string NameText(int index) const override;
    int NameSheet(int index) const override;
    int FindXLink(std::string_view text) const override;
    std::string XLinkFileName(int link) const override;
    int FindXLinkSheet(int link, std::string_view name) const override;
    std::string XLinkSheetName(int link, int sheet) const override;
    int FindTable(std::string_view name, int& sheetIndex) const override;
    int FindTableByCell(int sheetIndex, int col, int row) const override;
    // The table as formulas see it; valid until the next call.
    const TXLSFormulaTable* Table(int sheetIndex, int index) const override;

private:
    TXc12Manager& manager_;
    mutable TXLSFormulaTable table_;
};
