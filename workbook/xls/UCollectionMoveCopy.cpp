// UCollectionMoveCopy.cpp — the formula text of an object that applies to ranges.
#include "UCollectionMoveCopy.h"

#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"

std::string TCollectionItemMoveCopy::FormulaText(const TFormulaHandler* formulas, int sheetIndex,
                                                 const std::vector<uint8_t>& tokens) const {
    if (tokens.empty()) return std::string();
    if (!formulas) throw EXLSError("The formula cannot be read without the workbook's names");
    const TCellArea* first = Areas.Count() ? Areas.GetItems(0) : nullptr;
    return formulas->DecodeFormula(tokens.data(), tokens.size(), sheetIndex, first ? first->GetCol1() : 0,
                                   first ? first->GetRow1() : 0);
}
