// xlsx_load — loads a workbook into the model through the workbook component and prints the
// sheets, the cells read and the time; with --check, reads every cell back through
// GetAsString as well. Used by bench/xlsx_load.sh. Usage: xlsx_load BOOK [--check]
#include <chrono>
#include <cstdio>
#include <cstring>

#include "UCorvasse5.h"
#include "UException.h"
#include "UXc12DataWorksheet.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsx_load BOOK [--check]\n");
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    TCorvasse5 book(TFormatSettings::UsEnglish());
    try {
        book.LoadFromFile(argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsx_load: %s\n", e.what());
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    long cells = 0, chars = 0;
    for (int i = 0; i < book.GetCount(); ++i) {
        TXLSCellMMU& c = book[i]->Data()->Cells();
        c.BeginIterate(0);
        if (c.IterRow() < 0) continue;
        do {
            while (c.IterateNextCell()) {
                ++cells;
                if (argc > 2 && std::strcmp(argv[2], "--check") == 0)
                    chars += long(book[i]->GetAsString(c.IterCol(), c.IterRow()).size());
            }
        } while (c.IterateNextRow());
    }
    std::printf("sheets %d, cells %ld, text bytes %ld, load %.3f s\n", book.GetCount(), cells, chars,
                std::chrono::duration<double>(t1 - t0).count());
    return 0;
}
