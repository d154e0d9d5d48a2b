// UXLSReadTables.h — copies the autofilters and sort states of a sheet or a table, and the
// table parts of a worksheet, from their element classes into the model. Nothing here reaches
// a cell value: a reference that does not parse or a style id past its list is left out with a
// warning, never an error.
#pragma once
#include <string>

#include "UXPGSml.h"

class TXc12AutoFilter;
class TXc12DataStyleSheet;
class TXc12DXF;
class TXc12SortState;
class TXc12Table;
class TXLSErrorManager;
struct TXLSCellArea;

class TXLSReadTables {
public:
    // The style sheet's DXFs serve colour filters and sort conditions; `errors` may be null.
    TXLSReadTables(TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors);

    // The range, one column per filterColumn with its filter (the first two custom filters
    // kept), then the autofilter's own sort state.
    void ReadAutoFilter(const TCT_AutoFilter& src, TXc12AutoFilter& dst);
    void ReadSortState(const TCT_SortState& src, TXc12SortState& dst);
    // A table part's table: attributes, autofilter, sort state, columns and style.
    void ReadTable(const TCT_Table& src, TXc12Table& dst);

    // The area of a reference text; false, with a warning naming `what`, when it is not one.
    // An empty text is no area and no warning (the area keeps -1 everywhere).
    bool Area(const std::string& text, TXLSCellArea& area, const char* what);
    // The DXF with that id; null for a negative id, and with a warning for one past the list.
    TXc12DXF* DXF(int id, const char* what);
    void Warn(const std::string& text);

private:
    TXc12DataStyleSheet& styleSheet_;
    TXLSErrorManager* errors_;
};
