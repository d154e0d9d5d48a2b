// UXc12Utils.h — the model's enumerations and plain routines: A1 cell references both ways,
// cell-area records, cell error texts, colours (palette, RGB, theme with tint) and the boolean
// texts. Columns and rows are 0-based: columns 0..16383 (A..XFD), rows 0..1048575.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum TExcelVersion : uint8_t {
    xvNone, xvExcelUnknown, xvExcel21, xvExcel30, xvExcel40, xvExcel50, xvExcel97, xvExcel2007
};

enum TXLSCellType : uint8_t {
    xctNone, xctBlank, xctBoolean, xctError, xctString, xctFloat,
    xctFloatFormula, xctStringFormula, xctBooleanFormula, xctErrorFormula
};

enum TXc12CellError : uint8_t {
    errUnknown, errNull, errDiv0, errValue, errRef, errName, errNum, errNA, errGettingData,
    // Errors of newer spreadsheet versions (dynamic arrays, data types, external services);
    // ordinal 9 stays free for the "Undefined" text.
    errSpill = 10, errCalc, errField, errBlocked, errConnect, errBusy, errUnknownValue, errExternal, errPython
};

// One cell of a row handed on unstored (TXc12Manager::OnRowPassed): its column and its value
// as the store would read it back (Type xctBlank, xctBoolean, xctError, xctFloat or
// xctString). `Text` is valid during the call only.
struct TXLSPassedCell {
    uint16_t Col = 0;
    TXLSCellType Type = xctBlank;
    bool Boolean = false;
    TXc12CellError Error = errUnknown;
    uint16_t Style = 0;
    double Number = 0;
    std::string_view Text;
};

constexpr int XLS_MAXCOL = 16383;
constexpr int XLS_MAXROW = 1048575;

// Texts of TXc12CellError by ordinal, and "Undefined" at 9.
extern const std::array<const char*, 10> CellErrorTexts;
// The text of any error ordinal: the table above, "#SPILL!" … "#PYTHON!" for the newer ones,
// "_ERROR_ERROR_" for ordinals no error has.
const char* CellErrorText(int error);
// The error whose text equals `text` exactly (case-sensitive), newer ones included; errUnknown
// when none does.
TXc12CellError ErrorTextToCellError(std::string_view text);

// Process-wide boolean texts ("TRUE" and "FALSE" at start-up); the .xls layer may set them.
extern std::string TrueText;
extern std::string FalseText;

// A rectangle of cells; -1 in all four fields means no area.
struct TXLSCellArea {
    int32_t Row1 = -1;
    int32_t Row2 = -1;
    int32_t Col1 = -1;
    int32_t Col2 = -1;
    bool operator==(const TXLSCellArea&) const = default;
};

void ClearCellArea(TXLSCellArea& area);
void SetCellArea(TXLSCellArea& area, int col1, int row1, int col2, int row2);
void SetCellAreaCell(TXLSCellArea& area, int col, int row);
TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2);
TXLSCellArea MakeCellAreaCell(int col, int row);

bool ValidColRow(int col, int row);
bool ValidArea(int col1, int row1, int col2, int row2);
bool AreaInSheet(int col1, int row1, int col2, int row2);

// Column letters (A = 0, Z = 25, AA = 26, XFD = 16383); a negative column gives "".
std::string ColToStr(int col);
// "A1" texts; (27, 9) gives AB10.
std::string ColRowToRefStr(int col, int row);
std::string ColRowToRefStrAbs(int col, int row, bool colAbs, bool rowAbs);
std::string AreaToRefStrAbs(int col1, int row1, int col2, int row2, bool c1Abs, bool r1Abs, bool c2Abs,
                            bool r2Abs);
// Absolute marks packed into the values: bit 15 of a column, bit 31 of a row.
std::string PackedAreaToRefStr(int col1, int row1, int col2, int row2);

// [$]letters[$]digits, upper-case letters only; false unless it parses into a valid cell.
bool RefStrToColRow(std::string_view text, int& col, int& row);
// As RefStrToColRow, reporting the "$" marks; a row part that is no number throws EConvertError.
bool RefStrToColRowAbs(std::string_view text, int& col, int& row, bool& colAbs, bool& rowAbs);
bool ColStrToCol(std::string_view text, int& col);
bool RowStrToRow(std::string_view text, int& row);
// A1:B2, B:D (whole columns), 2:4 (whole rows) or one cell; "Sheet!" in front is dropped.
bool AreaStrToColRow(std::string_view text, int& col1, int& row1, int& col2, int& row2);
bool AreaStrToColRowAbs(std::string_view text, int& col1, int& row1, int& col2, int& row2, bool& c1Abs,
                        bool& r1Abs, bool& c2Abs, bool& r2Abs);
// "" gives no area; otherwise through AreaStrToColRow or RefStrToColRow.
bool RefStrToCellArea(std::string_view text, TXLSCellArea& area);

// A formula token id reduced to its reference class.
uint8_t PtgToRefClass(uint8_t id);

// Colours. Resolved values are 0x00BBGGRR; ARGB values as read, 0xAARRGGBB.
enum TXc12ColorType : uint8_t { exctAuto, exctIndexed, exctRgb, exctTheme, exctUnassigned };

struct TXc12Color {
    uint32_t RGB = 0;      // resolved value, 0x00BBGGRR
    double Tint = 0;       // -1..1
    TXc12ColorType ColorType = exctAuto;
    uint8_t Index = 0;     // palette or theme index
    uint32_t ARGB = 0;     // RGB kind
};

// Palette indexes of note; 64 is the automatic colour.
enum TXc12IndexColor : uint8_t { xcBlack = 8, xcWhite = 9, xcAutomatic = 64 };

enum TXc12ClrSchemeColor : uint8_t {
    cscLt1, cscDk1, cscLt2, cscDk2, cscAccent1, cscAccent2, cscAccent3, cscAccent4, cscAccent5,
    cscAccent6, cscHLink, cscFolHLink, cscExtList
};

// The process-wide palette (66 entries) and the default it is reset from.
extern std::array<uint32_t, 66> Xc12IndexColorPalette;
extern const std::array<uint32_t, 66> Xc12DefaultIndexColorPalette;
extern const std::array<uint32_t, 13> Xc12DefaultTheme;
// Entries 9..65 of the default into the palette (done at start-up).
void ResetPaletteFromDefault();
// All 66 entries (a new BIFF container does this).
void ResetPaletteFull();

void IndexToXc12Color(int index, TXc12Color& color);
void RGBToXc12Color(uint32_t argb, TXc12Color& color);
void SetXc12ColorAuto(uint32_t rgb, TXc12Color& color);
uint32_t Xc12ColorToRGB(const TXc12Color& color);
bool Xc12ColorEqual(const TXc12Color& a, const TXc12Color& b);
int32_t Xc12ColorHash(const TXc12Color& color);

struct THLS {
    uint8_t H, L, S;
};
THLS RGBToHLS(uint32_t rgb);
uint32_t HLSToRGB(int h, int l, int s);
