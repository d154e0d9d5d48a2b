// UXc12Manager.h — the hub of a loaded workbook's model: package data, style sheet, shared
// strings, workbook part, worksheets, external links, picture store and document properties,
// with the load-wide settings and events the readers consult (file version, loading flag,
// direct read with its event cell, progress, default paper size, separators, formula hook).
// Threads: no lock; a model and everything in it is used by one thread at a time (a reader
// may read a package part ahead on a thread of its own, UXLSReadAheadStream.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "UFormatSettings.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaServices.h"
#include "UXc12Utils.h"

class TXc12FileData;
class TXc12DataStyleSheet;
class TXc12DataSST;
class TXc12LoadedStrings;
class TXc12DataWorkbook;
class TXc12DataWorksheets;
class TXc12DataXLinks;
class TXc12GraphicManager;
class TXc12Tables;
class TXpgSimpleDOM;

enum TXLSProgressType : uint8_t {
    xptReadFile, xptWriteFile, xptCompileFormulas, xptCalculateFormulas, xptExport, xptSortCells
};
enum TXLSProgressState : uint8_t { xpsBegin, xpsWork, xpsEnd };
using TXLSProgressEvent = std::function<void(TXLSProgressType, TXLSProgressState, double)>;

// The one cell record the readers fill and hand to OnReadCell in direct-read mode.
class TXLSEventCell {
public:
    // Area rows 0..65535, columns 0..255.
    TXLSEventCell();
    // Column one before the area's first, row the area's first; no value, no formula.
    void Reset();
    void SetCol(int v) { col_ = v; }
    void SetRow(int v) { row_ = v; }
    // Both from an A1 reference; false when it does not parse.
    bool SetRef(std::string_view ref) { return RefStrToColRow(ref, col_, row_); }
    // The formula text; call before the result.
    void SetFormula(const std::string& text);
    // The value; the type is 2, 3, 5, 4 (8, 9, 6, 7 with a formula).
    void SetAsBoolean(bool v);
    void SetAsError(TXc12CellError v);
    void SetAsFloat(double v);
    void SetAsString(const std::string& v);

    int Col() const { return col_; }
    int Row() const { return row_; }
    TXLSCellType ValueType() const { return type_; }
    bool IsFormula() const { return isFormula_; }
    bool AsBoolean() const { return boolean_; }
    TXc12CellError AsError() const { return error_; }
    double AsFloat() const { return number_; }
    const std::string& AsString() const { return text_; }
    const std::string& Formula() const { return formula_; }

    int SheetIndex = 0;
    std::string SheetName;
    TXLSCellArea Area;

private:
    int col_ = 0, row_ = 0;
    TXLSCellType type_ = xctNone;
    bool isFormula_ = false;
    bool boolean_ = false;
    TXc12CellError error_ = errUnknown;
    double number_ = 0;
    std::string text_;
    std::string formula_;
};

// Thrown by OnRowRead: the worksheet keeps the rows read so far and its other parts are not read.
struct TXLSStopSheet {};

using TCellReadWriteEvent = std::function<void(TXLSEventCell& cell)>;

// The document properties over the package's core-properties document.
class TXc12DocProps {
public:
    explicit TXc12DocProps(TXpgSimpleDOM* doc) : doc_(doc) {}
    TXpgSimpleDOM* Document() const { return doc_; }
    bool Created() const { return created_; }

private:
    TXpgSimpleDOM* doc_;
    bool created_ = true;
};

// Paper-size code of the page setup from paper dimensions in millimetres: Letter 1, Legal 5,
// A3 8, anything else 9 (A4).
uint8_t PaperSizeFromDimensions(int heightMM, int widthMM);
// The code of the environment's LC_PAPER dimensions ("C"'s, A4, when that locale is not
// installed); 0 when the locale does not tell.
uint8_t ReadDefaultPaperSize();

class TXc12Manager {
public:
    // `factory` and `errors` belong to the workbook component; `fs` gives the texts' formats
    // and the separators.
    TXc12Manager(TXLSClassFactory* factory, TXLSErrorManager* errors, const TFormatSettings& fs);
    ~TXc12Manager();
    TXc12Manager(const TXc12Manager&) = delete;
    TXc12Manager& operator=(const TXc12Manager&) = delete;

    // Package data, style sheet, shared strings, workbook part, worksheets, external links,
    // picture store and document properties, in this order.
    void CreateMembers();
    // Empties every member for the next load (the 1904 flag goes back to off).
    void Clear();
    void BeginLoad() { loading_ = true; }
    // Loading flag off; indexed colours resolved; shared-string hash rebuilt; OnAfterLoad.
    void AfterLoad();
    void DoReadCell() {
        if (OnReadCell) OnReadCell(eventCell_);
    }
    // The table of that name (case ignored) in its sheet's list; -1 (and no list) when none.
    int FindTable(std::string_view name, TXc12Tables*& list, int& sheetIndex) const;

    TExcelVersion Version() const { return version_; }
    void SetVersion(TExcelVersion v) { version_ = v; }
    const std::string& Filename() const { return filename_; }
    void SetFilename(const std::string& v) { filename_ = v; }
    bool Loading() const { return loading_; }
    // True when serials count from 1904 (the workbook part's flag).
    bool Date1904() const;

    TXc12FileData& FileData() { return *fileData_; }
    TXc12DataStyleSheet& StyleSheet() { return *styleSheet_; }
    TXc12DataSST& SST() { return *sst_; }
    TXc12DataWorkbook& Workbook() { return *workbook_; }
    const TXc12DataWorkbook& Workbook() const { return *workbook_; }
    TXc12DataWorksheets& Worksheets() { return *worksheets_; }
    // The members while they may not exist yet (the class factory asks during creation).
    TXc12DataWorkbook* WorkbookPtr() const { return workbook_.get(); }
    TXc12GraphicManager* GraphicManagerPtr() const { return graphics_.get(); }
    const TXc12DataWorksheets& Worksheets() const { return *worksheets_; }
    TXc12DataXLinks& XLinks() { return *xlinks_; }
    TXc12GraphicManager& GraphicManager() { return *graphics_; }
    TXc12DocProps& DocProps() { return *docProps_; }
    TXLSEventCell& EventCell() { return eventCell_; }
    TXLSErrorManager* Errors() const { return errors_; }
    TXLSClassFactory* ClassFactory() const { return factory_; }
    const TFormatSettings& FormatSettings() const { return fs_; }

    // The formula compiler installed by the workbook component; null: nothing compiles.
    TXLSFormulaServices* FormulaServices() const { return formulaServices_; }
    void SetFormulaServices(TXLSFormulaServices* s) { formulaServices_ = s; }

    char ArrayColSeparator() const { return arrayColSeparator_; }
    char ListSeparator() const { return listSeparator_; }
    uint8_t DefaultPaperSize() const { return defaultPaperSize_; }
    void SetDefaultPaperSize(uint8_t v) { defaultPaperSize_ = v; }
    const std::string& SeriesWord() const { return seriesWord_; }

    bool DirectRead = false;
    bool DirectWrite = false;
    TCellReadWriteEvent OnReadCell;
    // Called as an .xlsx worksheet's row is stored, with the sheet's index among the worksheets
    // and the row (0-based); it may throw TXLSStopSheet to leave the rest of that sheet unread.
    std::function<void(int sheetIndex, int row)> OnRowRead;
    // When set, an .xlsx worksheet's rows whose cells all hold plain values (no formula) are
    // not stored: each comes here instead, with its cells by column, once the row is read.
    // Other rows are stored and reported through OnRowRead.
    std::function<void(int sheetIndex, int row, std::span<const TXLSPassedCell> cells)> OnRowPassed;
    // Asked before an .xlsx shared-string part is read: the strings another model of the same
    // file loaded, to share instead of reading the part; null to read it.
    std::function<std::shared_ptr<const TXc12LoadedStrings>()> SharedStringsFrom;
    // Called once an .xlsx shared-string part is read: its strings when another model may share
    // them (no formatted text, no warning while reading), else null.
    std::function<void(std::shared_ptr<const TXc12LoadedStrings>)> OnSharedStringsRead;
    TCellReadWriteEvent OnWriteCell;
    TXLSProgressEvent OnProgress;
    std::function<void(TXc12Manager&)> OnAfterLoad;
    // The .xls formula handler's name lists while an .xls workbook is loaded (owned there).
    void* BiffInternalNames = nullptr;
    void* BiffExternalNames = nullptr;
    std::string Password;
    std::function<void(TXc12Manager& sender, std::string& password)> OnPassword;

private:
    TXLSClassFactory* factory_;
    TXLSErrorManager* errors_;
    TFormatSettings fs_;
    TExcelVersion version_ = xvExcel2007;
    std::string filename_;
    std::unique_ptr<TXc12FileData> fileData_;
    std::unique_ptr<TXc12DataStyleSheet> styleSheet_;
    std::unique_ptr<TXc12DataSST> sst_;
    std::unique_ptr<TXc12DataWorkbook> workbook_;
    std::unique_ptr<TXc12DataWorksheets> worksheets_;
    std::unique_ptr<TXc12DataXLinks> xlinks_;
    std::unique_ptr<TXc12GraphicManager> graphics_;
    std::unique_ptr<TXc12DocProps> docProps_;
    TXLSEventCell eventCell_;
    TXLSFormulaServices* formulaServices_ = nullptr;
    bool loading_ = false;
    char arrayColSeparator_ = ',';
    char listSeparator_ = ',';
    uint8_t defaultPaperSize_ = 0;
    std::string seriesWord_ = "Series";
};
