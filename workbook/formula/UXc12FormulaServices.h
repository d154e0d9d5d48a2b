// UXc12FormulaServices.h — the formula compiler installed in a workbook model: compiles,
// decodes and classifies formulas for the manager through TXLSFormulaServices, with the
// model's sheets, names, links and tables as lookups. Install with
// manager.SetFormulaServices(&services); the services must outlive that use.
#pragma once
#include "UXLSFormulaHandler.h"
#include "UXLSFormulaServices.h"
#include "UXc12FormulaNames.h"

class TXc12Manager;

class TXc12FormulaServices : public TXLSFormulaServices {
public:
    // The manager is borrowed; its error manager receives compile errors and its format
    // settings give the separators of decoded text.
    explicit TXc12FormulaServices(TXc12Manager& manager);

    bool EncodeFormula(const std::string& text, int sheetIndex, std::vector<uint8_t>& ptgs) override;
    // Child tokens of a shared or array formula are resolved in the cells of `sheetIndex`.
    std::string DecodeFormula(const uint8_t* ptgs, int size, int sheetIndex) override;
    TXLSNameRefKind GetFormulaRefArea(const uint8_t* ptgs, int size, TXLSNameRef& ref) override;

    TXLSFormulaHandler& Handler() { return handler_; }

private:
    TXc12Manager& manager_;
    TXc12FormulaNames names_;
    TXLSFormulaHandler handler_;
};
