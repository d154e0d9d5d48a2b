// UXc12DataTable.cpp — tables and their lookups.
#include "UXc12DataTable.h"

#include "UStrUtils.h"
#include "UXpgSimpleDOM.h"

void TXc12TableColumn::Clear() {
    CalculatedColumnFormula.Clear();
    TotalsRowFormula.Clear();
    XmlColumnPr.Clear();
    Id = 0;
    UniqueName.clear();
    Name.clear();
    TotalsRowFunction = 0;
    TotalsRowLabel.clear();
    QueryTableFieldId = 0;
    HeaderRowDxfId.clear();
    DataDxfId.clear();
    TotalsRowDxfId.clear();
    HeaderRowCellStyle.clear();
    DataCellStyle.clear();
    TotalsRowCellStyle.clear();
}

TXc12TableColumn* TXc12TableColumns::Add() {
    items_.push_back(std::make_unique<TXc12TableColumn>());
    return items_.back().get();
}

TXc12Table::TXc12Table(TXLSClassFactory* factory)
    : autoFilter_(factory), extLst_(std::make_unique<TXpgSimpleDOM>()), queryTable_(std::make_unique<TXpgSimpleDOM>()) {
    Clear();
}

TXc12Table::~TXc12Table() = default;

void TXc12Table::Clear() {
    TableType = 0;
    HeaderRowCount = 1;
    InsertRow = InsertRowShift = false;
    TotalsRowCount = 0;
    TotalsRowShown = true;
    Published = false;
    autoFilter_.Clear();
    sortState_.Clear();
    columns_.Clear();
    styleInfo_.Clear();
    extLst_->Clear();
    queryTable_->Clear();
}

bool TXc12Table::Contains(int col, int row) const {
    return Ref.Col1 <= col && col <= Ref.Col2 && Ref.Row1 <= row && row <= Ref.Row2;
}

TXc12Table* TXc12Tables::Add() {
    items_.push_back(std::make_unique<TXc12Table>(factory_));
    return items_.back().get();
}

int TXc12Tables::Find(std::string_view name) const {
    const std::string u = AnsiUpperCase(name);
    for (size_t i = 0; i < items_.size(); ++i)
        if (AnsiUpperCase(items_[i]->Name) == u) return int(i);
    return -1;
}

int TXc12Tables::FindByCell(int col, int row) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Contains(col, row)) return int(i);
    return -1;
}

int TXc12Tables::FindColumn(std::string_view name) const {
    std::string plain;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\'') {
            if (i + 1 < name.size() && name[i + 1] == '\'') {
                plain += '\'';
                ++i;
            }
            continue;
        }
        plain += name[i];
    }
    const std::string u = AnsiUpperCase(plain);
    for (const auto& t : items_)
        for (int c = 0; c < t->Columns().Count(); ++c)
            if (AnsiUpperCase(t->Columns().GetItems(c).Name) == u) return c;
    return -1;
}
