// UXc12FormulaServices.cpp — the model's formula hook over the formula handler.
#include "UXc12FormulaServices.h"

#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"

TXc12FormulaServices::TXc12FormulaServices(TXc12Manager& manager)
    : manager_(manager), names_(manager), handler_(*manager.Errors(), &names_, manager.FormatSettings()) {}

bool TXc12FormulaServices::EncodeFormula(const std::string& text, int sheetIndex, std::vector<uint8_t>& ptgs) {
    return handler_.EncodeFormula(text, ptgs, sheetIndex) > 0;
}

std::string TXc12FormulaServices::DecodeFormula(const uint8_t* ptgs, int size, int sheetIndex) {
    TXLSCellMMU* cells = nullptr;
    if (sheetIndex >= 0 && sheetIndex < manager_.Worksheets().Count())
        cells = &manager_.Worksheets().GetItems(sheetIndex)->Cells();
    return handler_.DecodeFormula(cells, sheetIndex, 0, ptgs, size_t(size < 0 ? 0 : size));
}

TXLSNameRefKind TXc12FormulaServices::GetFormulaRefArea(const uint8_t* ptgs, int size, TXLSNameRef& ref) {
    ref = TXLSNameRef();
    TXLSFormulaRefArea area;
    const int kind = handler_.FormulaRefArea(ptgs, size_t(size < 0 ? 0 : size), area);
    if (kind == 0) return xnrkFormula;
    ref.SheetIndex = area.SheetIndex;
    ref.Row1 = int(uint32_t(area.Row1) & 0x7FFFFFFF);
    ref.Row2 = int(uint32_t(area.Row2) & 0x7FFFFFFF);
    ref.Col1 = area.Col1 & 0x7FFF;
    ref.Col2 = area.Col2 & 0x7FFF;
    ref.Row1Abs = uint32_t(area.Row1) & 0x80000000u;
    ref.Row2Abs = uint32_t(area.Row2) & 0x80000000u;
    ref.Col1Abs = area.Col1 & 0x8000;
    ref.Col2Abs = area.Col2 & 0x8000;
    return kind == 1 ? xnrkCell : kind == 2 ? xnrkArea : xnrkExternal;
}
