// xls_load: loads an .xls workbook into the workbook model and prints what it holds (sheets,
// cells by kind, the sum of the numbers), so a timing run can be checked against another
// reader. Usage: xls_load BOOK.xls [REPEAT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UBIFF5.h"
#include "UException.h"
#include "UFormatSettings.h"
#include "UXLSCellMMU.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xls_load BOOK.xls [REPEAT]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
    TXLSClassFactoryImpl factory;
    TXLSErrorManager errors;
    TXc12Manager manager(&factory, &errors, TFormatSettings::UsEnglish());
    factory.SetManager(&manager);
    manager.CreateMembers();
    double best = 1e30;
    try {
        for (int i = 0; i < repeat; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            manager.Clear();
            TBIFF5 biff(&manager);
            biff.SetFilename(argv[1]);
            biff.LoadFromFile();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (s < best) best = s;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    long counts[16] = {};
    double sum = 0;
    TXc12DataWorksheets& sheets = manager.Worksheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        TXLSCellMMU& cells = sheets.GetItems(s)->Cells();
        cells.BeginIterate(0);
        if (cells.IterRow() < 0) continue;
        do {
            while (cells.IterateNextCell()) {
                const TXLSCellType t = cells.GetCellType(cells.IterCell());
                ++counts[t];
                if (t == xctFloat) sum += cells.GetFloat(cells.IterCell());
            }
        } while (cells.IterateNextRow());
    }
    std::printf("sheets %d  numbers %ld  texts %ld  booleans %ld  blanks %ld  formulas %ld  sum %.6f  best load %.3f s\n",
                sheets.Count(), counts[xctFloat], counts[xctString], counts[xctBoolean], counts[xctBlank],
                counts[xctFloatFormula] + counts[xctStringFormula] + counts[xctBooleanFormula] + counts[xctErrorFormula],
                sum, best);
    return 0;
}
