// UXLSSheetData.h — the programmer-facing side of a loaded workbook: TXLSWorkbook with its
// worksheet wrappers, and TXLSWorksheet with the cell getters through which every value of a
// conversion leaves the model (GetAsString, GetAsVariant, GetAsFmtString). Columns and rows
// are 0-based here; the conversion's workbook objects subtract 1 from theirs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "UXLSMask.h"
#include "UXLSUtils.h"
#include "UXc12CellAreas.h"

class TXc12Manager;
class TXc12NumberFormat;
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
class TXLSCellMMU;
struct TXLSCellLocator;
class TXLSCell;
class TXLSCmdFormat;
class TXLSColumns;
class TXLSComments;
class TXLSRows;
class TXLSNames;
class TXLSWorkbook;
struct TXc12SheetView;

// A cell value as a variant: a missing or blank cell is the one-byte unsigned integer 0 (not
// empty); booleans, numbers and texts (error texts too) as themselves.
using TXLSVariant = std::variant<uint8_t, bool, double, std::string>;

// What a cell stores, for a reader that needs the value beside the text the cell shows: nothing
// (a missing or blank cell, or a formula whose file held no result), a number, a date (a number
// whose format shows dates or times), a boolean, a text or an error.
enum TXLSValueKind : uint8_t { xvkEmpty, xvkNumber, xvkDate, xvkBoolean, xvkText, xvkError };
struct TXLSCellValue {
    TXLSValueKind Kind = xvkEmpty;
    double Number = 0;      // the number, or the date serial in the workbook's date system
    bool Boolean = false;
    bool Date1904 = false;  // the workbook counts dates from 1904-01-01
    bool TextLeft = false;  // a number's text was not made (see TXLSNumberText)
};

// Which number cells GetValue gives their texts.
enum TXLSNumberText { xntAlways, xntNotForDates, xntNever };

// A number cell's text as its cell format shows it, made beforehand (by a stream's reader
// thread) so that ShowStored need not format the number again.
struct TXLSShownNumber {
    std::string_view Text;
    bool IsDate = false;  // the format shows dates or times
};

// A cell as the store holds it, read apart from any sheet: what GetValue formats. `Text` views
// the store's shared string or `FormulaText` (a formula's text result); it stays valid until
// the store changes or the cell is read again.
struct TXLSStoredCell {
    TXLSCellType Type = xctNone;  // xctNone: no cell there
    bool HasResult = true;        // false for a formula whose file held no result
    int Style = 0;
    double Number = 0;
    bool Boolean = false;
    TXc12CellError Error = errUnknown;
    std::string_view Text;
    std::string FormulaText;
};
// Reads the cell at (col, row) of `cells`; false (and Type xctNone) when there is none.
bool ReadStoredCell(TXLSCellMMU& cells, int col, int row, TXLSStoredCell& cell);
// Reads a cell already located in `cells`.
void ReadStoredCell(const TXLSCellMMU& cells, const TXLSCellLocator& at, TXLSStoredCell& cell);

// How the numbers of one cell format show: through `Mask`, or as the general number text when
// it is null; `IsDate` when they show as dates or times.
struct TXLSNumberShow {
    TExcelMask* Mask = nullptr;
    // Format 22: the mask of the date alone, for a number that is a whole day.
    TExcelMask* DayMask = nullptr;
    bool IsDate = false;
};

// The selected areas of a sheet: one area, cell A1, at creation.
class TXLSSelectedAreas : public TCellAreas {
public:
    TXLSSelectedAreas() { AddCell(0, 0); }
};


// A page break of the sheet API; made manual at creation.
class TXLSPagebreak {
public:
    explicit TXLSPagebreak(TXc12Break* brk);
    // Position, first and last cell of the break.
    void SetValues(int id, int min, int max);
    TXc12Break* Break() const { return brk_; }

private:
    TXc12Break* brk_;
};
class TXLSHorizPagebreak : public TXLSPagebreak {
public:
    using TXLSPagebreak::TXLSPagebreak;
};
class TXLSVertPagebreak : public TXLSPagebreak {
public:
    using TXLSPagebreak::TXLSPagebreak;
};

// One wrapper per break of a break list, made at creation.
template <class T>
class TXLSPagebreaks {
public:
    explicit TXLSPagebreaks(TXc12PageBreaks* breaks);
    int Count() const { return int(items_.size()); }
    T& GetItems(int i) const { return *items_.at(size_t(i)); }

private:
    std::vector<std::unique_ptr<T>> items_;
};
using TXLSHorizPagebreaks = TXLSPagebreaks<TXLSHorizPagebreak>;
using TXLSVertPagebreaks = TXLSPagebreaks<TXLSVertPagebreak>;

// Thin wrappers over model records.
template <class R>
class TXLSRecordWrapper {
public:
    explicit TXLSRecordWrapper(R* record) : record_(record) {}
    R* Record() const { return record_; }

private:
    R* record_;
};
using TXLSPane = TXLSRecordWrapper<TXc12Pane>;
using TXLSHeaderFooter = TXLSRecordWrapper<TXc12HeaderFooter>;
using TXLSSheetProtection = TXLSRecordWrapper<TXc12SheetProtection>;
using TXLSWorkbookData = TXLSRecordWrapper<TXc12BookViews>;

class TXLSPrintSettings {
public:
    // Over the data worksheet's page setup, header and footer, and breaks.
    explicit TXLSPrintSettings(TXc12DataWorksheet* data);
    ~TXLSPrintSettings();
    uint8_t PaperSize() const;
    // Keeps the low 7 bits.
    void SetPaperSize(uint8_t v);
    TXLSHeaderFooter& HeaderFooter() { return *headerFooter_; }
    TXLSHorizPagebreaks& HorizPagebreaks() { return *horiz_; }
    TXLSVertPagebreaks& VertPagebreaks() { return *vert_; }

private:
    TXc12PageSetup* setup_;
    std::unique_ptr<TXLSHeaderFooter> headerFooter_;
    std::unique_ptr<TXLSHorizPagebreaks> horiz_;
    std::unique_ptr<TXLSVertPagebreaks> vert_;
};

class TXLSOptionsDialog {
public:
    void Clear() { Option1 = Option2 = Option3 = false; }
    bool Option1 = false, Option2 = false, Option3 = false;
};

class TXLSWorksheet : public TIndexObject {
public:
    TXLSWorksheet(TXc12Manager* manager, TXc12DataWorksheet* data, TXLSWorkbook* workbook);
    ~TXLSWorksheet() override;
    TXLSWorksheet(const TXLSWorksheet&) = delete;
    TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;

    const std::string& GetName() const;
    // Renames the sheet. EXLSError when the name is empty, longer than 31 characters, holds one
    // of : \\ / ? * [ ], starts or ends with an apostrophe, or is another sheet's name (case
    // ignored).
    void SetName(const std::string& name);
    // Walks every non-blank cell and stores the used area in the data worksheet; a sheet
    // without one gets first 2147483647 and last -2147483646.
    void CalcDimensions();
    // The last row and column of the stored dimension (current after CalcDimensions).
    int GetLastRow() const;
    int GetLastCol() const;
    // True when the first row that has a record holds no cell.
    bool IsEmpty();

    // The cell as text: the shared string, the general number text, "TRUE"/"FALSE", the error
    // text; "" for a missing or blank cell.
    std::string GetAsString(int col, int row);
    TXLSVariant GetAsVariant(int col, int row);
    // As GetAsString, numbers through their cell format's number format. A formula whose file
    // held no result is empty for every getter.
    std::string GetAsFmtString(int col, int row);
    // The cell's stored value, and into `text` what GetAsFmtString gives, in one look-up
    // (`text` keeps its capacity, so a reader that reuses it allocates nothing per cell).
    TXLSCellValue GetValue(int col, int row, std::string& text, TXLSNumberText numberText = xntAlways);
    // GetValue of a cell read from a store holding this workbook's cell formats (this sheet's
    // or another read of the same file). `shown`, given for a number cell, is its text made
    // beforehand by FormatNumber, taken instead of formatting the number again.
    TXLSCellValue ShowStored(const TXLSStoredCell& cell, std::string& text, TXLSNumberText numberText,
                             const TXLSShownNumber* shown = nullptr);
    // GetAsString and GetAsVariant of such a cell.
    std::string StoredAsString(const TXLSStoredCell& cell) const;
    TXLSVariant StoredAsVariant(const TXLSStoredCell& cell) const;
    // The formula cells whose file held no result.
    int CountFormulasWithoutResult();
    // The formula of a formula cell; EXLSError("Cell is missing/is of wrong type") otherwise.
    std::string GetAsFormula(int col, int row);
    // A number as the cell format `xf` shows it.
    std::string FormatNumber(double value, int xf);
    // The same into `text`; true when the format shows dates or times.
    bool FormatNumber(double value, int xf, std::string& text);

    TXc12DataWorksheet* Data() const { return data_; }
    TXLSComments& Comments() { return *comments_; }
    // The format of a cell, a row or a column, to read or change.
    TXLSCell Cell(int col, int row);
    TXLSRows& Rows() { return *rows_; }
    TXLSColumns& Columns() { return *columns_; }
    TXLSPrintSettings& PrintSettings() { return *printSettings_; }
    TXc12SheetView& SheetView() { return *sheetView_; }
    TXLSSelectedAreas& SelectedAreas() { return selectedAreas_; }
    TCellAreas& CellAreas() { return cellAreas_; }
    // The drawing objects of the sheet, made by the class factory after the sheet's rows and
    // columns; null when the factory makes none (see SheetDrawing in the drawing library).
    TXc12Data* DrawingObjects() const { return drawing_.get(); }
    TXLSPane& Pane() { return *pane_; }
    TXLSSheetProtection& Protection() { return *protection_; }

private:
    std::string ErrorText(int e) const;
    std::unique_ptr<TXLSPane> pane_;
    std::unique_ptr<TXLSSheetProtection> protection_;

    TXc12Manager* manager_;
    TXLSWorkbook* workbook_;
    TXc12DataWorksheet* data_;
    TXc12SheetView* sheetView_;
    std::unique_ptr<TXc12SheetView> ownSheetView_;
    TXLSCellMMU* cells_;
    std::unique_ptr<TXLSComments> comments_;
    std::unique_ptr<TXLSRows> rows_;
    std::unique_ptr<TXLSColumns> columns_;
    TXLSSelectedAreas selectedAreas_;
    TCellAreas cellAreas_;
    std::unique_ptr<TXc12Data> drawing_;
    std::unique_ptr<TXLSPrintSettings> printSettings_;
};

class TXLSWorkbook {
public:
    // `manager` belongs to the workbook component and outlives the workbook object.
    explicit TXLSWorkbook(TXc12Manager* manager);
    virtual ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    // Prefix "Sheet", the names list, the default paper size (9 unless the locale tells).
    void CreateMembers();
    // No wrappers, calculation options off, active sheet 0.
    void Clear();
    // One wrapper per data worksheet; every defined name compiled.
    void AfterLoad();
    // A new data worksheet with a unique name at the end, and its wrapper.
    TXLSWorksheet* Add();
    // Prefix + the first free number from the sheet count on; EXLSError("Can not create unique
    // worksheet name") when 1001 numbers are taken.
    std::string GetUniqueSheetName() const;
    // The wrapper of that name (ASCII case ignored); null when none.
    TXLSWorksheet* FindSheet(std::string_view name) const;
    TXLSWorksheet* GetItems(int index) const { return static_cast<TXLSWorksheet*>(wrappers_.Get(index)); }
    TXLSWorksheet* operator[](int index) const { return GetItems(index); }
    int GetCount() const { return wrappers_.Count(); }
    // Adds a picture to an .xls sheet; false here (no .xls container).
    virtual bool InsertBiffPicture(const std::string& /*image*/, int /*sheetIndex*/, double /*offsets*/[4]) {
        return false;
    }

    TXc12Manager* Manager() const { return manager_; }
    TXLSNames* Names() const { return names_; }
    uint8_t DefaultPaperSize() const { return defaultPaperSize_; }
    TXLSOptionsDialog& OptionsDialog() { return options_; }
    TXLSWorkbookData& WorkbookData() { return *bookViews_; }
    // The format builder of the API (made by CreateMembers, reset by Clear).
    TXLSCmdFormat& CmdFormat() { return *cmdFormat_; }
    int ActiveSheet = 0;
    // Formula cells give their formulas instead of their results (nothing turns it on).
    bool ShowFormulas = false;

    // The parsed mask of a format text, kept for the next cell of the same format.
    TExcelMask& MaskFor(const std::string& format);
    // How numbers of the cell format `xf` show (General for an index no cell format has): the
    // format's text, or the locale's code for the built-in ids whose look is the locale's.
    // Kept per cell format and made again when the format's text changes.
    const TXLSNumberShow& NumberShowFor(int xf);
    // A number as the cell format `xf` shows it, into `text`; true when the format shows dates
    // or times. Not thread-safe: the masks and shows are kept for the next call.
    bool FormatNumber(double value, int xf, std::string& text);

protected:
    void AddWrapper(TXc12DataWorksheet* data);

private:
    TXc12Manager* manager_;
    TIndexObjectList wrappers_;
    std::string prefix_ = "Sheet";
    TXLSNames* names_ = nullptr;
    TXLSOptionsDialog options_;
    std::unique_ptr<TXLSWorkbookData> bookViews_;
    std::unique_ptr<TXLSCmdFormat> cmdFormat_;
    uint8_t defaultPaperSize_ = 9;
    std::unordered_map<std::string, std::unique_ptr<TExcelMask>> masks_;
    // NumberShowFor by cell format, with the number format and text it was made from.
    struct TShowEntry {
        const TXc12NumberFormat* Format = nullptr;
        std::string Text;
        TXLSNumberShow Show;
    };
    std::vector<TShowEntry> shows_;
};
