// UXc12DataAutofilter.h — the autofilter of a worksheet or table: the filtered range, one
// record per filtered column and the sort state. Held as read, never applied to the cells.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UXLSClassFactory.h"
#include "UXc12Utils.h"

class TXc12DXF;
class TXLSNames;

struct TXc12DateGroupItem {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint8_t DateTimeGrouping = 0;
    void Clear() { *this = TXc12DateGroupItem(); }
};

class TXc12DateGroupItems {
public:
    TXc12DateGroupItem* Add();
    int Count() const { return int(items_.size()); }
    TXc12DateGroupItem& GetItems(int i) { return *items_.at(size_t(i)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXc12DateGroupItem>> items_;
};

struct TXc12Filters {
    bool Blank = false;
    uint8_t CalendarType = 0;
    std::vector<std::string> Values;
    TXc12DateGroupItems DateGroupItems;
    void Clear();
};

struct TXc12Top10 {
    bool Assigned = false, Top = true, Percent = false;
    double Val = 0, FilterVal = 0;
    void Clear() { *this = TXc12Top10(); }
};

struct TXc12CustomFilter {
    uint8_t Operator = 0;
    std::string Val;
    void Clear() { *this = TXc12CustomFilter(); }
};

struct TXc12CustomFilters {
    bool Assigned = false;
    TXc12CustomFilter Filter1, Filter2;
    bool And = false;
    void Clear();
};

struct TXc12DynamicFilter {
    uint8_t Type = 255;  // 255: no dynamic filter
    double Val = 0, MaxVal = 0;
    void Clear() { *this = TXc12DynamicFilter(); }
};

struct TXc12ColorFilter {
    TXc12DXF* DXF = nullptr;  // the style sheet's, not owned
    bool CellColor = true;
    void Clear() { *this = TXc12ColorFilter(); }
};

struct TXc12IconFilter {
    uint8_t IconSet = 0;
    int32_t IconId = -1;
    void Clear() { *this = TXc12IconFilter(); }
};

class TXc12FilterColumn : public TXc12Data {
public:
    int32_t ColId = 0;
    bool HiddenButton = false, ShowButton = false;
    TXc12Filters Filters;
    TXc12Top10 Top10;
    TXc12CustomFilters CustomFilters;
    TXc12DynamicFilter DynamicFilter;
    TXc12ColorFilter ColorFilter;
    TXc12IconFilter IconFilter;
};

// Made by the class factory (object kind 11).
class TXLSAutofilterColumn : public TXc12FilterColumn {};

class TXc12FilterColumns {
public:
    explicit TXc12FilterColumns(TXLSClassFactory* factory) : factory_(factory) {}
    // A new column from the class factory (object kind 11), appended.
    TXc12FilterColumn* Add();
    int Count() const { return int(items_.size()); }
    TXc12FilterColumn& GetItems(int i) { return *items_.at(size_t(i)); }
    void Clear() { items_.clear(); }

private:
    TXLSClassFactory* factory_;
    std::vector<std::unique_ptr<TXc12FilterColumn>> items_;
};

struct TXc12SortCondition {
    bool Descending = false;
    uint8_t SortBy = 0;
    TXLSCellArea Ref{0, 0, 0, 0};
    std::string CustomList;
    int32_t DxfId = -1;
    uint8_t IconSet = 0;
    int32_t IconId = 0;
    void Clear() { *this = TXc12SortCondition(); }
};

class TXc12SortState {
public:
    // Fields stay 0 until the owner calls Clear, as every owner does at once.
    bool ColumnSort = false, CaseSensitive = false;
    uint8_t SortMethod = 0;
    TXLSCellArea Ref{0, 0, 0, 0};
    // Sort method 2 (none), Ref all -1, no conditions.
    void Clear();
    TXc12SortCondition* AddCondition();
    int ConditionCount() const { return int(conditions_.size()); }
    TXc12SortCondition& Conditions(int i) { return *conditions_.at(size_t(i)); }

private:
    std::vector<std::unique_ptr<TXc12SortCondition>> conditions_;
};

class TXc12AutoFilter : public TXc12Data {
public:
    explicit TXc12AutoFilter(TXLSClassFactory* factory);
    // No columns, sort state reset, Ref all -1.
    void Clear();
    TXc12FilterColumns& Columns() { return columns_; }
    TXc12SortState& SortState() { return sortState_; }
    TXLSCellArea Ref;

private:
    TXLSClassFactory* factory_;
    TXc12FilterColumns columns_;
    TXc12SortState sortState_;
};

// A worksheet's autofilter, made by the class factory (object kind 10) with the sheet as owner.
class TXLSAutofilter : public TXc12AutoFilter {
public:
    TXLSAutofilter(TXLSClassFactory* factory, TXLSNames* names, void* owner)
        : TXc12AutoFilter(factory), names_(names), owner_(owner) {}
    TXLSNames* Names() const { return names_; }
    void* Owner() const { return owner_; }

private:
    TXLSNames* names_;
    void* owner_;
};
