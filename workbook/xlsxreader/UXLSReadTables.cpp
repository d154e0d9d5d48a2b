#include "UXLSReadTables.h"

#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSReadStyles.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataTable.h"

TXLSReadTables::TXLSReadTables(TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors)
    : styleSheet_(styleSheet), errors_(errors) {}

void TXLSReadTables::Warn(const std::string& text) {
    if (errors_) errors_->Warning(text, XLSWARN_PART_VALUE);
}

bool TXLSReadTables::Area(const std::string& text, TXLSCellArea& area, const char* what) {
    if (text.empty()) return false;
    TXLSCellArea a;
    if (RefStrToCellArea(text, a) && a.Col1 >= 0) {
        area = a;
        return true;
    }
    Warn(Format("%s \"%s\" is not a valid range and is left out", what, text.c_str()));
    return false;
}

TXc12DXF* TXLSReadTables::DXF(int id, const char* what) {
    if (id < 0) return nullptr;
    if (id < styleSheet_.DXFs().Count()) return styleSheet_.DXFs().Items(id);
    Warn(Format("%s names differential format %d, which does not exist", what, id));
    return nullptr;
}

void TXLSReadTables::ReadSortState(const TCT_SortState& src, TXc12SortState& dst) {
    dst.ColumnSort = src.columnSort;
    dst.CaseSensitive = src.caseSensitive;
    dst.SortMethod = src.sortMethod;
    Area(src.ref, dst.Ref, "Sort range");
    for (const auto& c : src.sortCondition) {
        TXc12SortCondition* d = dst.AddCondition();
        d->Descending = c->descending;
        d->SortBy = c->sortBy;
        Area(c->ref, d->Ref, "Sort condition range");
        d->CustomList = c->customList;
        // Only the id is kept: the condition's format is looked up when it is used.
        d->DxfId = c->dxfId;
        d->IconSet = TXLSReadStyles::DefaultIfUnset(c->iconSet, 0);
        d->IconId = c->iconId;
    }
}

namespace {

void ReadFilters(const TCT_Filters& src, TXc12Filters& dst) {
    dst.Blank = src.blank;
    dst.CalendarType = src.calendarType;
    for (const auto& f : src.filter) dst.Values.push_back(f->val);
    for (const auto& g : src.dateGroupItem) {
        TXc12DateGroupItem* d = dst.DateGroupItems.Add();
        d->Year = g->year;
        d->Month = g->month;
        d->Day = g->day;
        d->Hour = g->hour;
        d->Minute = g->minute;
        d->Second = g->second;
        d->DateTimeGrouping = TXLSReadStyles::DefaultIfUnset(g->dateTimeGrouping, 0);
    }
}

void ReadCustomFilters(const TCT_CustomFilters& src, TXc12CustomFilters& dst) {
    if (src.customFilter.Count() == 0) return;
    dst.Assigned = true;
    dst.And = src.and_;
    // The format holds at most two; further ones are not kept.
    TXc12CustomFilter* const targets[] = {&dst.Filter1, &dst.Filter2};
    for (int i = 0; i < 2 && i < src.customFilter.Count(); ++i) {
        targets[i]->Operator = src.customFilter[i].operator_;
        targets[i]->Val = src.customFilter[i].val;
    }
}

}  // namespace

void TXLSReadTables::ReadAutoFilter(const TCT_AutoFilter& src, TXc12AutoFilter& dst) {
    Area(src.ref, dst.Ref, "Autofilter range");
    for (const auto& fc : src.filterColumn) {
        TXc12FilterColumn* c = dst.Columns().Add();
        c->ColId = fc->colId;
        c->HiddenButton = fc->hiddenButton;
        c->ShowButton = fc->showButton;
        if (fc->filters->Available()) ReadFilters(*fc->filters, c->Filters);
        if (fc->top10->Available()) {
            c->Top10.Assigned = true;
            c->Top10.Top = fc->top10->top;
            c->Top10.Percent = fc->top10->percent;
            c->Top10.Val = fc->top10->val;
            c->Top10.FilterVal = fc->top10->filterVal;
        }
        if (fc->customFilters->Available()) ReadCustomFilters(*fc->customFilters, c->CustomFilters);
        if (fc->dynamicFilter->Available()) {
            c->DynamicFilter.Type = fc->dynamicFilter->type;
            c->DynamicFilter.Val = fc->dynamicFilter->val;
            c->DynamicFilter.MaxVal = fc->dynamicFilter->maxVal;
        }
        if (fc->colorFilter->Available()) {
            c->ColorFilter.DXF = DXF(fc->colorFilter->dxfId, "A colour filter");
            c->ColorFilter.CellColor = fc->colorFilter->cellColor;
        }
        if (fc->iconFilter->Available()) {
            c->IconFilter.IconSet = TXLSReadStyles::DefaultIfUnset(fc->iconFilter->iconSet, 0);
            c->IconFilter.IconId = fc->iconFilter->iconId;
        }
    }
    if (src.sortState->Available()) ReadSortState(*src.sortState, dst.SortState());
}

void TXLSReadTables::ReadTable(const TCT_Table& src, TXc12Table& dst) {
    dst.Id = src.id;
    dst.Name = src.name;
    dst.DisplayName = src.displayName;
    dst.Comment = src.comment;
    Area(src.ref, dst.Ref, "Table range");
    dst.TableType = src.tableType;
    dst.HeaderRowCount = src.headerRowCount;
    dst.InsertRow = src.insertRow;
    dst.InsertRowShift = src.insertRowShift;
    dst.TotalsRowCount = src.totalsRowCount;
    dst.TotalsRowShown = src.totalsRowShown;
    dst.Published = src.published;
    dst.HeaderRowDxfId = src.headerRowDxfId;
    dst.DataDxfId = src.dataDxfId;
    dst.TotalsRowDxfId = src.totalsRowDxfId;
    dst.HeaderRowBorderDxfId = src.headerRowBorderDxfId;
    dst.TableBorderDxfId = src.tableBorderDxfId;
    dst.TotalsRowBorderDxfId = src.totalsRowBorderDxfId;
    dst.HeaderRowCellStyle = src.headerRowCellStyle;
    dst.DataCellStyle = src.dataCellStyle;
    dst.TotalsRowCellStyle = src.totalsRowCellStyle;
    dst.ConnectionId = src.connectionId;
    if (src.autoFilter->Available()) ReadAutoFilter(*src.autoFilter, dst.AutoFilter());
    if (src.sortState->Available()) ReadSortState(*src.sortState, dst.SortState());
    for (const auto& s : src.tableColumns->tableColumn) {
        TXc12TableColumn* c = dst.Columns().Add();
        c->Id = s->id;
        c->UniqueName = s->uniqueName;
        c->Name = s->name;
        c->TotalsRowFunction = s->totalsRowFunction;
        c->TotalsRowLabel = s->totalsRowLabel;
        c->QueryTableFieldId = s->queryTableFieldId;
        c->HeaderRowDxfId = s->headerRowDxfId;
        c->DataDxfId = s->dataDxfId;
        c->TotalsRowDxfId = s->totalsRowDxfId;
        c->HeaderRowCellStyle = s->headerRowCellStyle;
        c->DataCellStyle = s->dataCellStyle;
        c->TotalsRowCellStyle = s->totalsRowCellStyle;
        if (s->calculatedColumnFormula->Available())
            c->CalculatedColumnFormula = {s->calculatedColumnFormula->array, s->calculatedColumnFormula->Text};
        if (s->totalsRowFormula->Available())
            c->TotalsRowFormula = {s->totalsRowFormula->array, s->totalsRowFormula->Text};
        if (s->xmlColumnPr->Available()) {
            c->XmlColumnPr.MapId = s->xmlColumnPr->mapId;
            c->XmlColumnPr.XPath = s->xmlColumnPr->xpath;
            c->XmlColumnPr.Denormalized = s->xmlColumnPr->denormalized;
            c->XmlColumnPr.XmlDataType = TXLSReadStyles::DefaultIfUnset(s->xmlColumnPr->xmlDataType, 0);
        }
    }
    if (src.tableStyleInfo->Available()) {
        TXc12TableStyleInfo& i = dst.StyleInfo();
        i.Name = src.tableStyleInfo->name;
        i.ShowFirstColumn = src.tableStyleInfo->showFirstColumn;
        i.ShowLastColumn = src.tableStyleInfo->showLastColumn;
        i.ShowRowStripes = src.tableStyleInfo->showRowStripes;
        i.ShowColumnStripes = src.tableStyleInfo->showColumnStripes;
    }
}
