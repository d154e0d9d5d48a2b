// UXc12DataTable.h — the tables (list objects) of a worksheet: a named range with typed
// columns, an autofilter, a sort state and a style. The formula layer finds tables and their
// columns by name for structured references; the conversion reads cells only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXc12DataAutofilter.h"

class TXpgSimpleDOM;

struct TXc12TableFormula {
    bool Array = false;
    std::string Formula;
    void Clear() { *this = TXc12TableFormula(); }
};

struct TXc12XmlColumnPr {
    int32_t MapId = 0;
    std::string XPath;
    bool Denormalized = false;
    uint8_t XmlDataType = 0;
    void Clear() { *this = TXc12XmlColumnPr(); }
};

struct TXc12TableStyleInfo {
    std::string Name;
    bool ShowFirstColumn = false, ShowLastColumn = false, ShowRowStripes = false, ShowColumnStripes = false;
    void Clear() { *this = TXc12TableStyleInfo(); }
};

class TXc12TableColumn : public TXc12Data {
public:
    int32_t Id = 0;
    std::string UniqueName;
    std::string Name;  // the key of TXc12Tables::FindColumn
    uint8_t TotalsRowFunction = 0;
    std::string TotalsRowLabel;
    int32_t QueryTableFieldId = 0;
    std::string HeaderRowDxfId, DataDxfId, TotalsRowDxfId, HeaderRowCellStyle, DataCellStyle, TotalsRowCellStyle;
    TXc12TableFormula CalculatedColumnFormula, TotalsRowFormula;
    TXc12XmlColumnPr XmlColumnPr;
    void Clear();
};

class TXc12TableColumns {
public:
    TXc12TableColumn* Add();
    int Count() const { return int(items_.size()); }
    TXc12TableColumn& GetItems(int i) const { return *items_.at(size_t(i)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXc12TableColumn>> items_;
};

class TXc12Table : public TXc12Data {
public:
    explicit TXc12Table(TXLSClassFactory* factory);
    ~TXc12Table() override;
    // Resets the settings, the autofilter, the sort state, the columns, the style info and the
    // extension and query-table DOMs; identity fields (id, names, ref, dxf ids, styles,
    // connection) stay.
    void Clear();
    // The ref holds the cell (borders included).
    bool Contains(int col, int row) const;

    int32_t Id = 0;
    std::string Name, DisplayName, Comment;
    TXLSCellArea Ref;
    uint8_t TableType = 0;
    int32_t HeaderRowCount = 1;
    bool InsertRow = false, InsertRowShift = false;
    int32_t TotalsRowCount = 0;
    bool TotalsRowShown = true, Published = false;
    std::string HeaderRowDxfId, DataDxfId, TotalsRowDxfId, HeaderRowBorderDxfId, TableBorderDxfId,
        TotalsRowBorderDxfId, HeaderRowCellStyle, DataCellStyle, TotalsRowCellStyle;
    int32_t ConnectionId = 0;

    TXc12AutoFilter& AutoFilter() { return autoFilter_; }
    TXc12SortState& SortState() { return sortState_; }
    TXc12TableColumns& Columns() { return columns_; }
    const TXc12TableColumns& Columns() const { return columns_; }
    TXc12TableStyleInfo& StyleInfo() { return styleInfo_; }
    TXpgSimpleDOM& ExtLst() { return *extLst_; }
    // The query-table part of a table fed by an external query, as XML.
    TXpgSimpleDOM& QueryTable() { return *queryTable_; }

private:
    TXc12AutoFilter autoFilter_;
    TXc12SortState sortState_;
    TXc12TableColumns columns_;
    TXc12TableStyleInfo styleInfo_;
    std::unique_ptr<TXpgSimpleDOM> extLst_;
    std::unique_ptr<TXpgSimpleDOM> queryTable_;
};

class TXc12Tables {
public:
    explicit TXc12Tables(TXLSClassFactory* factory) : factory_(factory) {}
    TXc12Table* Add();
    // The first table of that name, ignoring case; -1 when none.
    int Find(std::string_view name) const;
    // The first table whose ref holds the cell; -1 when none.
    int FindByCell(int col, int row) const;
    // The position within its table of the first column of that name (structured-reference
    // escapes removed: '' gives ', a lone ' is dropped), ignoring case; -1 when none.
    int FindColumn(std::string_view name) const;
    int Count() const { return int(items_.size()); }
    TXc12Table& GetItems(int i) const { return *items_.at(size_t(i)); }
    void Clear() { items_.clear(); }

private:
    TXLSClassFactory* factory_;
    std::vector<std::unique_ptr<TXc12Table>> items_;
};
