// UXLSReadXLSX.h — reads an .xlsx package part by part, in a fixed order (styles, shared
// strings, workbook part, then each sheet), into a loaded book: the style sheet, the shared
// strings and one cell store per sheet. Worksheet parts stream through the cell reader and are
// never held whole. One reader serves one load.
// Sheets are kept in the workbook's order; chartsheets, dialog sheets and macro sheets keep
// their place without cells.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSCellMMU.h"
#include "UXLSErrorManager.h"
#include "UXLSReadCells.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

class TStream;
class TOPC_XLSX;

// What kind of part a sheet entry names.
enum TXLSXSheetKind : uint8_t { xskWorksheet, xskChartsheet, xskOther };

struct TXLSXHyperlink {
    TXLSCellArea Area;
    std::string Address;  // the relationship's target, else the location
    std::string Location, Display, Tooltip;
};

struct TXLSXDefinedName {
    std::string Name;
    int LocalSheetId = -1;  // -1: workbook level
    bool Hidden = false;
    std::string Content;    // the formula text as written
};

// One sheet of a loaded book. Rows and columns of its store are 0-based.
struct TXLSXSheet {
    std::string Name;
    int SheetId = 0;
    uint8_t State = 0;  // 0 visible, 1 hidden, 2 very hidden
    std::string RId;
    TXLSXSheetKind Kind = xskWorksheet;
    std::unique_ptr<TXLSCellMMU> Cells;
    std::vector<TXLSCellArea> MergedCells;
    std::vector<TXLSXHyperlink> Hyperlinks;
};

// A loaded workbook as the reader leaves it: tables shared by all sheets, then the sheets.
class TXLSXBook {
public:
    TXLSXBook();
    TXLSXBook(const TXLSXBook&) = delete;
    TXLSXBook& operator=(const TXLSXBook&) = delete;
    // Back to an empty book: default styles, no strings, no sheets.
    void Clear();

    TXLSErrorManager Errors;
    TXc12DataStyleSheet StyleSheet;
    TXc12DataSST SST;
    bool Date1904 = false;
    std::vector<std::unique_ptr<TXLSXSheet>> Sheets;
    std::vector<TXLSXDefinedName> Names;
};

class TXLSReadXLSX {
public:
    explicit TXLSReadXLSX(TXLSXBook& book);
    ~TXLSReadXLSX();
    TXLSReadXLSX(const TXLSReadXLSX&) = delete;
    TXLSReadXLSX& operator=(const TXLSReadXLSX&) = delete;

    // The formula compiler for shared formulas; empty hooks keep them as text.
    TXLSCellFormulaHooks& Hooks() { return cells_.Hooks(); }

    // Reads the whole package from the stream (at its start) into the book, which is cleared
    // first. Raises the package's and the XML reader's errors; the book then holds what was
    // read before the failure.
    void LoadFromStream(TStream& stream);

private:
    void ReadStyles();
    void ReadSharedStrings();
    void ReadWorkbook();
    void ReadSheets();
    void ReadWorksheet(TXLSXSheet& sheet, int index);
    // Warnings of the element classes (unknown names) go to the error manager as code 2001.
    void XMLWarning(const std::string& text);

    TXLSXBook& book_;
    TXLSReadCells cells_;
    std::unique_ptr<TOPC_XLSX> opc_;
    struct TSheetEntry {
        std::string Name;
        int SheetId;
        uint8_t State;
        std::string RId;
    };
    std::vector<TSheetEntry> entries_;
};

// True when the stream begins with a zip signature ("PK" 3 4); the position is kept.
bool IsZipStream(TStream& stream);
// True when it begins with the signature of a compound document (an .xls workbook).
bool IsCompoundStream(TStream& stream);

// Loads a workbook file by its content, whatever its name says: a zip package is read as
// .xlsx; a compound document raises "Reading .xls workbooks is not available in this build";
// anything else raises "File is not an Excel workbook".
void LoadWorkbookFile(TXLSXBook& book, const std::string& path);
