// UXLSFormulaNames.cpp — table column lookup.
#include "UXLSFormulaNames.h"

#include "UStrUtils.h"

int TXLSFormulaTable::FindColumn(std::string_view name) const {
    std::string plain;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\'' && i + 1 < name.size()) ++i;
        plain.push_back(name[i]);
    }
    for (size_t i = 0; i < Columns.size(); ++i)
        if (SameText(Columns[i], plain)) return int(i);
    return -1;
}
