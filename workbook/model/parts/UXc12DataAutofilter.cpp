// UXc12DataAutofilter.cpp — autofilter and sort-state records.
#include "UXc12DataAutofilter.h"

TXc12DateGroupItem* TXc12DateGroupItems::Add() {
    items_.push_back(std::make_unique<TXc12DateGroupItem>());
    return items_.back().get();
}

void TXc12Filters::Clear() {
    Blank = false;
    CalendarType = 0;
    Values.clear();
    DateGroupItems.Clear();
}

void TXc12CustomFilters::Clear() {
    Assigned = false;
    Filter1.Clear();
    Filter2.Clear();
    And = false;
}

TXc12FilterColumn* TXc12FilterColumns::Add() {
    items_.push_back(CreateFactoryObject<TXc12FilterColumn>(factory_, xcfkAutofilterColumn, this));
    return items_.back().get();
}

void TXc12SortState::Clear() {
    ColumnSort = false;
    CaseSensitive = false;
    SortMethod = 2;
    Ref = TXLSCellArea();
    conditions_.clear();
}

TXc12SortCondition* TXc12SortState::AddCondition() {
    conditions_.push_back(std::make_unique<TXc12SortCondition>());
    return conditions_.back().get();
}

TXc12AutoFilter::TXc12AutoFilter(TXLSClassFactory* factory) : factory_(factory), columns_(factory) { Clear(); }

void TXc12AutoFilter::Clear() {
    columns_.Clear();
    sortState_.Clear();
    Ref = TXLSCellArea();
}
