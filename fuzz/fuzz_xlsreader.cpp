// fuzz_xlsreader.cpp — the whole .xls reader over arbitrary bytes: the record loop, the global
// and cell records into a workbook model, the sheet records beside the cells into the model and
// the container's sheets, and the text of every defined name, formula cell, validation and
// conditional format decoded with the names and link table that were read.
#include <cstdint>
#include <sstream>
#include <string>

#include "UBIFF5.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UXLSCellMMU.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DefinedNames.h"
#include "UFormatSettings.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXc12Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLSClassFactoryImpl factory;
    TXLSErrorManager errors;
    TXc12Manager manager(&factory, &errors, TFormatSettings::UsEnglish());
    factory.SetManager(&manager);
    manager.CreateMembers();
    TBIFF5 biff(&manager);
    try {
        std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
        biff.SetFilename("fuzz.xls");
        biff.LoadFromStream(&source);
    } catch (const Exception&) {
        return 0;
    }
    const TFormulaHandler& formulas = biff.Formulas();
    const auto decode = [&](const uint8_t* ptgs, size_t n, int sheet) {
        try {
            formulas.DecodeFormula(ptgs, n, sheet);
        } catch (const Exception&) {
        }
    };
    const auto text = [](const auto& read) {
        try {
            read();
        } catch (const Exception&) {
        }
    };
    for (int s = 0; s < biff.Sheets().Count(); ++s) {
        const TSheet& sheet = *biff.GetSheet(s);
        for (int i = 0; i < sheet.Validations.Count(); ++i) {
            const TDataValidation& v = sheet.Validations.Items(i);
            text([&] { v.Expression1(); });
            text([&] { v.Expression2(); });
        }
        for (int i = 0; i < sheet.ConditionalFormats.Count(); ++i)
            for (const TCondFmtData* c : {&sheet.ConditionalFormats.Items(i).Condition1,
                                          &sheet.ConditionalFormats.Items(i).Condition2,
                                          &sheet.ConditionalFormats.Items(i).Condition3}) {
                text([&] { c->Formula1(); });
                text([&] { c->Formula2(); });
            }
    }
    TXLSNames& names = manager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) decode(names.GetItems(i).Ptgs.data(), names.GetItems(i).Ptgs.size(), -1);
    for (int s = 0; s < manager.Worksheets().Count(); ++s) {
        TXLSCellMMU& cells = manager.Worksheets().GetItems(s)->Cells();
        cells.BeginIterate(0);
        if (cells.IterRow() < 0) continue;
        do {
            while (cells.IterateNextCell()) {
                TXLSCellLocator c;
                if (!cells.LocateCell(cells.IterCol(), cells.IterRow(), c) || cells.GetCellType(c) < xctFloatFormula)
                    continue;
                try {
                    if (!cells.IsFormulaCompiled(c)) continue;
                    int n = 0;
                    const uint8_t* ptgs = cells.GetFormulaPtgs(c, n);
                    decode(ptgs, size_t(n), s);
                } catch (const Exception&) {
                }
            }
        } while (cells.IterateNextRow());
    }
    return 0;
}
