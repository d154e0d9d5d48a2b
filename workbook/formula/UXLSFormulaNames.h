// UXLSFormulaNames.h — what the formula encoder and decoder look up in the workbook: sheets,
// defined names, external links and tables. The workbook model implements this interface;
// every lookup answers "none" (-1, "" or nullptr) unless overridden. Indexes are 0-based.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A table (list object) as formulas see it: rows and columns are 0-based and inclusive,
// header and total rows included in the area.
struct TXLSFormulaTable {
    std::string Name;
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
    int HeaderRows = 1;
    int TotalsRows = 0;
    std::vector<std::string> Columns;  // in table order

    // Index of the column named `name` (case-insensitive; "'" escapes in `name` removed),
    // -1 when none.
    int FindColumn(std::string_view name) const;
};

class IFormulaNameResolver {
public:
    virtual ~IFormulaNameResolver() = default;

    // Worksheets of this workbook.
    virtual int FindSheet(std::string_view /*name*/) const { return -1; }
    virtual std::string SheetName(int /*index*/) const { return std::string(); }

    // Defined names: Find tries the name local to `sheetIndex` first, then the global one
    // (sheet -1: global only); FindLocal only the local one.
    virtual int FindName(std::string_view /*name*/, int /*sheetIndex*/) const { return -1; }
    virtual int FindLocalName(std::string_view /*name*/, int /*sheetIndex*/) const { return -1; }
    virtual std::string NameText(int /*index*/) const { return std::string(); }
    // Sheet a name is local to, -1 for a global name.
    virtual int NameSheet(int /*index*/) const { return -1; }

    // External links: `text` is a link number n (1-based, link n - 1) or a book's file name.
    virtual int FindXLink(std::string_view /*text*/) const { return -1; }
    virtual std::string XLinkFileName(int /*link*/) const { return std::string(); }
    virtual int FindXLinkSheet(int /*link*/, std::string_view /*name*/) const { return -1; }
    virtual std::string XLinkSheetName(int /*link*/, int /*sheet*/) const { return std::string(); }

    // Tables: the index within its sheet's table list and that sheet, -1 when none.
    virtual int FindTable(std::string_view /*name*/, int& /*sheetIndex*/) const { return -1; }
    // The first table of a sheet whose area holds the cell, -1 when none.
    virtual int FindTableByCell(int /*sheetIndex*/, int /*col*/, int /*row*/) const { return -1; }
    virtual const TXLSFormulaTable* Table(int /*sheetIndex*/, int /*index*/) const { return nullptr; }
};
