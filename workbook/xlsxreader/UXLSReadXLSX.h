// UXLSReadXLSX.h — fills the workbook model from an .xlsx package, part by part in a fixed
// order: styles, shared strings, workbook part, then each sheet (worksheet parts stream through
// the cell reader and are never held whole), comments, and the parts nobody read are kept.
// One reader serves one load; the workbook component creates it, clears the model and calls
// LoadFromStream. Chartsheets, dialog sheets and macro sheets keep their place without cells.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSReadCells.h"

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
    void ReadStyles();
    void ReadSharedStrings();
    void ReadWorkbook();
    // One pivot cache definition (kept as a node tree) and its records (kept as bytes).
    void ReadPivotCache(int cacheId, const std::string& rId);
    void ReadSheets();
    void ReadWorksheet(TXc12DataWorksheet& ws, int index);
    void ReadComments(TXc12DataWorksheet& ws);
    // Warnings of the element classes (unknown names) go to the error manager as code 2001.
    void XMLWarning(const std::string& text);

    TXc12Manager& manager_;
    TXLSFormulaHandler* formulas_;
    TXLSReadCells cells_;
    TOPC_XLSX* opc_ = nullptr;
};

// True when the stream begins with a zip signature ("PK" 3 4); the position is kept.
bool IsZipStream(TStream& stream);
// True when it begins with the signature of a compound document (an .xls workbook).
bool IsCompoundStream(TStream& stream);
