// UXLSReadXLSX.h — fills the workbook model from an .xlsx package, part by part in a fixed
// order: application properties, styles, shared strings, workbook part with its external
// links, then each sheet (worksheet parts stream through the cell reader and are never held
// whole; with the manager's DirectRead each cell goes to its read-cell event instead) with its
// sheet-level elements, tables, comment shapes and pivot tables, its comments, and the parts
// nobody read are kept. One reader serves one load; the workbook component creates it, clears
// the model and calls LoadFromStream. Chartsheets, dialog sheets and macro sheets keep their
// place without cells. A part that never reaches a cell value and fails to read is a warning.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSReadCells.h"
#include "UXLSReadCellsDirect.h"

class TStream;
class TOPC_XLSX;
class TXc12Manager;
class TXc12DataWorksheet;
class TXLSFormulaHandler;

class TXLSReadXLSX {
public:
    // Both are borrowed; `formulas` may be null (shared formulas then stay text).
    TXLSReadXLSX(TXc12Manager& manager, TXLSFormulaHandler* formulas);
    ~TXLSReadXLSX();
    TXLSReadXLSX(const TXLSReadXLSX&) = delete;
    TXLSReadXLSX& operator=(const TXLSReadXLSX&) = delete;

    // Reads the whole package from the stream (at its start) into the model. Raises the
    // package's and the XML reader's errors and "Can not find worksheet in OPC"; the model
    // then holds what was read before the failure.
    void LoadFromStream(TStream& stream);

    int CellCount() const { return cells_.CellCount(); }
    int RowCount() const { return cells_.RowCount(); }

private:
    void ReadAppProperties();
    void ReadStyles();
    void ReadSharedStrings();
    void ReadWorkbook();
    // The workbook part's records that no cell value depends on (custom views, smart tags,
    // web publishing).
    void ReadWorkbookSettings(const TCT_Workbook& wb);
    // One external link, numbered by its place in the workbook part (a link that fails to read
    // keeps its place, empty).
    void ReadExternalLink(const std::string& rId);
    // One pivot cache definition (kept as a node tree) and its records (kept as bytes).
    void ReadPivotCache(int cacheId, const std::string& rId);
    void ReadSheets();
    void ReadWorksheet(TXc12DataWorksheet& ws, int index);
    // The parts the open worksheet names: tables, drawing, comment shapes, pivot tables.
    void ReadSheetRelated(const TCT_Worksheet& root, TXc12DataWorksheet& ws);
    // The sheet's drawing part with its pictures; `sheet` names the sheet in warnings.
    void ReadDrawing(const std::string& rId, TXc12DataWorksheet& ws, const std::string& sheet);
    void ReadTable(const std::string& rId, TXc12DataWorksheet& ws);
    void ReadPivotTables(TXc12DataWorksheet& ws);
    void ReadChartsheet(TXc12DataWorksheet& ws);
    void ReadComments(TXc12DataWorksheet& ws);
    // Colour, anchor and VML of each comment from the sheet's legacy drawing.
    void ReadCommentShapes(TXc12DataWorksheet& ws);
    // Runs a step whose part never reaches a cell value: its failure is a warning that names
    // `what`, and the load goes on.
    template <class F>
    void Optional(const std::string& what, F step);
    // A part left out of the load.
    void Warn(const std::string& text);
    // Warnings of the element classes (unknown names) go to the error manager as code 2001.
    void XMLWarning(const std::string& text);

    TXc12Manager& manager_;
    TXLSFormulaHandler* formulas_;
    TXLSReadCells cells_;
    TXLSReadCellsDirect direct_;
    TOPC_XLSX* opc_ = nullptr;
};

// True when the stream begins with a zip signature ("PK" 3 4); the position is kept.
bool IsZipStream(TStream& stream);
// True when it begins with the signature of a compound document (an .xls workbook).
bool IsCompoundStream(TStream& stream);
// True when the stream starts with a BIFF BOF record (a plain BIFF2–BIFF8 file).
bool IsPlainBiffStream(TStream& stream);
