// UXLSReadSheetParts.h — copies what a parsed worksheet or chartsheet holds beside its cells
// (sheet properties, views, print settings, protection, scenarios, consolidation, conditional
// formats, validations, filters, smart tags, OLE objects, controls, web publishing) into the
// data worksheet, attribute by attribute. The parts a sheet names (tables, VML, pivot tables)
// are read by the package reader. Nothing here reaches a cell value: a reference that does not
// parse or an id past its list is left out with a warning.
#pragma once
#include <string>

#include "UXLSReadTables.h"
#include "UXPGSml.h"

class TBaseCellAreas;
class TXc12DataWorksheet;
class TXLSClassFactory;
class TXc12CfRule;
struct TXc12Pane;
struct TXc12Selection;
struct TXc12PageMargins;
struct TXc12HeaderFooter;
struct TXc12PrintOptions;
class TXc12PageSetup;
class TXc12PageBreaks;

class TXLSReadSheetParts {
public:
    // The style sheet resolves DXF ids; `factory` makes the autofilters of custom views.
    TXLSReadSheetParts(TXc12DataStyleSheet& styleSheet, TXLSClassFactory* factory, TXLSErrorManager* errors);

    // The elements of a worksheet root in schema order (the cells, columns, merged cells and
    // hyperlinks have gone through the cell reader already).
    void ReadWorksheet(const TCT_Worksheet& src, TXc12DataWorksheet& ws);
    // The few elements a chartsheet keeps: properties, views, protection, margins, header and
    // footer, web publish items.
    void ReadChartsheet(const TCT_Chartsheet& src, TXc12DataWorksheet& ws);

    // The filters of the sheet and its tables.
    TXLSReadTables& Tables() { return tables_; }

private:
    void ReadSheetPr(const TCT_SheetPr& src, TXc12DataWorksheet& ws);
    void ReadSheetViews(const TCT_SheetViews& src, TXc12DataWorksheet& ws);
    void ReadPane(const TCT_Pane& src, TXc12Pane& dst);
    void ReadSelection(const TCT_Selection& src, TXc12Selection& dst);
    void ReadProtection(const TCT_Worksheet& src, TXc12DataWorksheet& ws);
    void ReadScenarios(const TCT_Scenarios& src, TXc12DataWorksheet& ws);
    void ReadCustomSheetViews(const TCT_CustomSheetViews& src, TXc12DataWorksheet& ws);
    void ReadConditionalFormatting(const TCT_ConditionalFormatting& src, TXc12DataWorksheet& ws);
    void ReadCfRule(const TCT_CfRule& src, TXc12CfRule& dst);
    void ReadDataValidations(const TCT_DataValidations& src, TXc12DataWorksheet& ws);
    void ReadPrintSettings(const TCT_Worksheet& src, TXc12DataWorksheet& ws);
    void ReadFeatures(const TCT_Worksheet& src, TXc12DataWorksheet& ws);
    void ReadWebPublishItems(const TCT_WebPublishItems& src, TXc12DataWorksheet& ws);

    static void ReadPageMargins(const TCT_PageMargins& src, TXc12PageMargins& dst);
    static void ReadHeaderFooter(const TCT_HeaderFooter& src, TXc12HeaderFooter& dst);
    static void ReadPrintOptions(const TCT_PrintOptions& src, TXc12PrintOptions& dst);
    static void ReadPageSetup(const TCT_PageSetup& src, TXc12PageSetup& dst);
    static void ReadPageBreaks(const TCT_PageBreak& src, TXc12PageBreaks& dst);
    // The valid ranges of an sqref list into `areas` (replacing what it held); the others are
    // left out with a warning.
    void ReadSqref(const TStringXpgList& sqref, TBaseCellAreas& areas, const char* what);

    TXLSReadTables tables_;
    TXLSClassFactory* factory_;
};
