// Fuzz target of the .xlsx reader: loads the bytes as a workbook through the workbook component
// (package, styles, shared strings, workbook part, external links, sheets with their tables,
// comments and other parts) and reads every stored cell back through the getters; then loads
// them again in direct-read mode, where the cells go to the read-cell event.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UCorvasse5.h"
#include "UException.h"
#include "UStreams.h"
#include "UXc12DataWorksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        TMemoryStream s(bytes);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        book.LoadFromStream(s, true);
        for (int i = 0; i < book.GetCount(); ++i) {
            TXLSCellMMU& c = book[i]->Data()->Cells();
            c.BeginIterate(0);
            if (c.IterRow() < 0) continue;
            std::vector<std::pair<int, int>> at;
            do {
                while (c.IterateNextCell() && at.size() < 100000) at.emplace_back(c.IterCol(), c.IterRow());
            } while (c.IterateNextRow());
            for (const auto& [col, row] : at) {
                book[i]->GetAsString(col, row);
                book[i]->GetAsFmtString(col, row);
            }
        }
    } catch (const Exception&) {
    }
    try {
        TMemoryStream s(bytes);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        size_t seen = 0;
        book.SetDirectRead(true);
        book.Manager()->OnReadCell = [&](TXLSEventCell& c) { seen += c.AsString().size() + c.Formula().size(); };
        book.LoadFromStream(s, true);
        if (seen == size_t(-1)) return 1;
    } catch (const Exception&) {
    }
    return 0;
}
