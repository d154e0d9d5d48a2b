// UXLSSheetData.cpp — worksheet wrappers and the cell getters.
#include "UXLSSheetData.h"

#include <climits>
#include <cmath>

#include "UDateTime.h"
#include "UXLSLocaleFormats.h"
#include "UStrUtils.h"
#include "UXLSCmdFormat.h"
#include "UXLSSheetObjects.h"
#include "UUnicode.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12DefinedNames.h"
#include "UXc12Manager.h"


TXLSPagebreak::TXLSPagebreak(TXc12Break* brk) : brk_(brk) { brk_->Man = true; }

void TXLSPagebreak::SetValues(int id, int min, int max) {
    brk_->Id = id;
    brk_->Min = min;
    brk_->Max = max;
}

template <class T>
TXLSPagebreaks<T>::TXLSPagebreaks(TXc12PageBreaks* breaks) {
    for (int i = 0; i < breaks->Count(); ++i) items_.push_back(std::make_unique<T>(&breaks->GetItems(i)));
}

TXLSPrintSettings::TXLSPrintSettings(TXc12DataWorksheet* data)
    : setup_(&data->PageSetup()),
      headerFooter_(std::make_unique<TXLSHeaderFooter>(&data->HeaderFooter())),
      horiz_(std::make_unique<TXLSHorizPagebreaks>(&data->RowBreaks())),
      vert_(std::make_unique<TXLSVertPagebreaks>(&data->ColBreaks())) {}

TXLSPrintSettings::~TXLSPrintSettings() = default;

uint8_t TXLSPrintSettings::PaperSize() const { return setup_->PaperSize; }

void TXLSPrintSettings::SetPaperSize(uint8_t v) { setup_->PaperSize = v & 0x7F; }

TXLSWorksheet::TXLSWorksheet(TXc12Manager* manager, TXc12DataWorksheet* data, TXLSWorkbook* workbook)
    : manager_(manager), workbook_(workbook), data_(data), cells_(&data->Cells()) {
    comments_ = std::make_unique<TXLSComments>(manager, &data->Comments());
    rows_ = std::make_unique<TXLSRows>(cells_, data->StyleSheet());
    columns_ = std::make_unique<TXLSColumns>(&data->Columns(), data->StyleSheet(), this);
    printSettings_ = std::make_unique<TXLSPrintSettings>(data);
    if (data->PageSetup().PaperSize == 0) printSettings_->SetPaperSize(manager->DefaultPaperSize());
    if (data->SheetViews().Count() > 0) {
        sheetView_ = &data->SheetViews().GetItems(0);
    } else {
        ownSheetView_ = std::make_unique<TXc12SheetView>();
        sheetView_ = ownSheetView_.get();
    }
    pane_ = std::make_unique<TXLSPane>(&sheetView_->Pane);
    protection_ = std::make_unique<TXLSSheetProtection>(&data->SheetProtection());
    SetIndex(data->Index());
    if (TXLSClassFactory* factory = manager->ClassFactory()) drawing_ = factory->CreateObject(xcfkSheetDrawing, this);
}

TXLSWorksheet::~TXLSWorksheet() = default;

const std::string& TXLSWorksheet::GetName() const { return data_->Name(); }

void TXLSWorksheet::SetName(const std::string& name) {
    if (name.empty() || Utf8Length(name) > 31 || name.find_first_of(":\\/?*[]") != std::string::npos ||
        name.front() == '\'' || name.back() == '\'')
        throw EXLSError(Format("Invalid worksheet name \"%s\"", name.c_str()));
    TXLSWorksheet* other = workbook_ ? workbook_->FindSheet(name) : nullptr;
    if (other && other != this) throw EXLSError(Format("A worksheet named \"%s\" exists", name.c_str()));
    data_->SetName(name);
}

TXLSCell TXLSWorksheet::Cell(int col, int row) { return TXLSCell(data_->StyleSheet(), cells_, col, row); }

void TXLSWorksheet::CalcDimensions() {
    int c1 = INT_MAX, r1 = INT_MAX, c2 = -INT_MAX + 1, r2 = -INT_MAX + 1;
    cells_->SetIterateRow(-1);
    while (cells_->IterateNextRow()) {
        while (cells_->IterateNextCell()) {
            if (cells_->GetCellType(cells_->IterCell()) == xctBlank) continue;
            const int c = cells_->IterCol(), r = cells_->IterRow();
            c1 = std::min(c1, c);
            c2 = std::max(c2, c);
            r1 = std::min(r1, r);
            r2 = std::max(r2, r);
        }
    }
    data_->SetDimension(MakeCellArea(c1, r1, c2, r2));
}

int TXLSWorksheet::GetLastRow() const { return data_->GetDimension().Row2; }

int TXLSWorksheet::GetLastCol() const { return data_->GetDimension().Col2; }

bool TXLSWorksheet::IsEmpty() {
    cells_->SetIterateRow(-1);
    if (!cells_->IterateNextRow()) return true;
    return !cells_->IterateNextCell();
}

std::string TXLSWorksheet::ErrorText(int e) const { return CellErrorText(e); }

std::string TXLSWorksheet::GetAsString(int col, int row) {
    TXLSCellLocator l;
    if (!cells_->LocateCell(col, row, l)) return std::string();
    if (workbook_ && workbook_->ShowFormulas && cells_->GetCellType(l) >= xctFloatFormula) return GetAsFormula(col, row);
    TXLSStoredCell cell;
    ReadStoredCell(*cells_, l, cell);
    return StoredAsString(cell);
}

std::string TXLSWorksheet::StoredAsString(const TXLSStoredCell& cell) const {
    if (!cell.HasResult) return std::string();
    switch (cell.Type) {
        case xctBoolean:
        case xctBooleanFormula: return cell.Boolean ? TrueText : FalseText;
        case xctError:
        case xctErrorFormula: return ErrorText(cell.Error);
        case xctString:
        case xctStringFormula: return std::string(cell.Text);
        case xctFloat:
        case xctFloatFormula: return XLSFloatToGeneralText(cell.Number, manager_->FormatSettings());
        default: return std::string();
    }
}

TXLSVariant TXLSWorksheet::GetAsVariant(int col, int row) {
    TXLSStoredCell cell;
    ReadStoredCell(*cells_, col, row, cell);
    return StoredAsVariant(cell);
}

TXLSVariant TXLSWorksheet::StoredAsVariant(const TXLSStoredCell& cell) const {
    if (!cell.HasResult) return uint8_t(0);
    switch (cell.Type) {
        case xctBoolean:
        case xctBooleanFormula: return cell.Boolean;
        case xctError:
        case xctErrorFormula: return ErrorText(cell.Error);
        case xctString:
        case xctStringFormula: return std::string(cell.Text);
        case xctFloat:
        case xctFloatFormula: return cell.Number;
        default: return uint8_t(0);
    }
}

std::string TXLSWorksheet::FormatNumber(double value, int xf) {
    std::string text;
    FormatNumber(value, xf, text);
    return text;
}

bool TXLSWorksheet::FormatNumber(double value, int xf, std::string& text) {
    return workbook_->FormatNumber(value, xf, text);
}

std::string TXLSWorksheet::GetAsFmtString(int col, int row) {
    std::string text;
    GetValue(col, row, text);
    return text;
}

bool ReadStoredCell(TXLSCellMMU& cells, int col, int row, TXLSStoredCell& cell) {
    TXLSCellLocator l;
    if (cells.LocateCell(col, row, l)) {
        ReadStoredCell(cells, l, cell);
        return true;
    }
    cell.Type = xctNone;
    cell.Text = std::string_view();
    return false;
}

void ReadStoredCell(const TXLSCellMMU& cells, const TXLSCellLocator& l, TXLSStoredCell& cell) {
    cell.Text = std::string_view();
    cell.Type = cells.GetCellType(l);
    cell.Style = cells.GetStyle(l);
    cell.HasResult = cell.Type < xctFloatFormula || cells.FormulaHasResult(l);
    if (!cell.HasResult) return;
    switch (cell.Type) {
        case xctFloat: cell.Number = cells.GetFloat(l); break;
        case xctFloatFormula: cell.Number = cells.GetFormulaFloat(l); break;
        case xctBoolean: cell.Boolean = cells.GetBoolean(l); break;
        case xctBooleanFormula: cell.Boolean = cells.GetFormulaBoolean(l); break;
        case xctError: cell.Error = cells.GetError(l); break;
        case xctErrorFormula: cell.Error = cells.GetFormulaError(l); break;
        case xctString: cell.Text = cells.GetStringView(l); break;
        case xctStringFormula:
            cell.FormulaText = cells.GetFormulaString(l);
            cell.Text = cell.FormulaText;
            break;
        default: break;
    }
}

TXLSCellValue TXLSWorksheet::GetValue(int col, int row, std::string& text, TXLSNumberText numberText) {
    if (workbook_ && workbook_->ShowFormulas) {
        TXLSCellLocator l;
        if (cells_->LocateCell(col, row, l) && cells_->GetCellType(l) >= xctFloatFormula) {
            TXLSCellValue v;
            v.Date1904 = manager_->Date1904();
            text = GetAsFormula(col, row);
            v.Kind = xvkText;
            return v;
        }
    }
    TXLSStoredCell cell;
    ReadStoredCell(*cells_, col, row, cell);
    return ShowStored(cell, text, numberText);
}

TXLSCellValue TXLSWorksheet::ShowStored(const TXLSStoredCell& cell, std::string& text, TXLSNumberText numberText,
                                        const TXLSShownNumber* shown) {
    TXLSCellValue v;
    v.Date1904 = manager_->Date1904();
    text.clear();
    if (!cell.HasResult) return v;
    switch (cell.Type) {
        case xctFloat:
        case xctFloatFormula:
            v.Number = cell.Number;
            if (numberText != xntAlways) {
                const TXLSNumberShow& show = workbook_->NumberShowFor(cell.Style);
                const bool isDate = show.Mask && show.IsDate;
                if (numberText == xntNever || isDate) {
                    v.Kind = isDate ? xvkDate : xvkNumber;
                    v.TextLeft = true;
                    break;
                }
            }
            if (shown) {
                text.assign(shown->Text);
                v.Kind = shown->IsDate ? xvkDate : xvkNumber;
            } else {
                v.Kind = FormatNumber(v.Number, cell.Style, text) ? xvkDate : xvkNumber;
            }
            break;
        case xctBoolean:
        case xctBooleanFormula:
            v.Kind = xvkBoolean;
            v.Boolean = cell.Boolean;
            text = v.Boolean ? TrueText : FalseText;
            break;
        case xctError:
        case xctErrorFormula:
            v.Kind = xvkError;
            text = ErrorText(cell.Error);
            break;
        case xctString:
        case xctStringFormula:
            v.Kind = xvkText;
            text.assign(cell.Text);
            break;
        default: break;
    }
    return v;
}

int TXLSWorksheet::CountFormulasWithoutResult() {
    int count = 0;
    cells_->SetIterateRow(-1);
    while (cells_->IterateNextRow())
        while (cells_->IterateNextCell())
            if (cells_->GetCellType(cells_->IterCell()) >= xctFloatFormula && !cells_->FormulaHasResult(cells_->IterCell()))
                ++count;
    return count;
}

std::string TXLSWorksheet::GetAsFormula(int col, int row) {
    TXLSCellLocator l;
    if (!cells_->LocateCell(col, row, l) || cells_->GetCellType(l) < xctFloatFormula)
        throw EXLSError("Cell is missing/is of wrong type");
    if (cells_->IsFormulaCompiled(l)) {
        int size = 0;
        const uint8_t* p = cells_->GetFormulaPtgs(l, size);
        TXLSFormulaServices* services = manager_->FormulaServices();
        if (!services) throw EXLSError("Formula is compiled");
        return services->DecodeFormula(p, size, data_->Index());
    }
    const std::string text = cells_->GetFormulaText(l);
    if (text.empty() || text[0] != '[') return text;
    const size_t close = text.find(']');
    if (close == std::string::npos) return text;
    int n = 0;
    if (!TryStrToInt(std::string_view(text).substr(1, close - 1), n) || n <= 0) return text;
    return "[" + manager_->XLinks().GetItems(n - 1).Book.Target + "]" + text.substr(close + 1);
}

TXLSWorkbook::TXLSWorkbook(TXc12Manager* manager) : manager_(manager) {}

TXLSWorkbook::~TXLSWorkbook() { wrappers_.Clear(); }

void TXLSWorkbook::CreateMembers() {
    prefix_ = "Sheet";
    ShowFormulas = false;
    names_ = manager_->WorkbookPtr() ? &manager_->Workbook().DefinedNames() : nullptr;
    bookViews_ = std::make_unique<TXLSWorkbookData>(manager_->WorkbookPtr() ? &manager_->Workbook().BookViews : nullptr);
    const uint8_t paper = ReadDefaultPaperSize();
    defaultPaperSize_ = paper == 0 ? 9 : paper;
    cmdFormat_ = std::make_unique<TXLSCmdFormat>(manager_);
}

void TXLSWorkbook::Clear() {
    wrappers_.Clear();
    options_.Clear();
    ActiveSheet = 0;
    shows_.clear();
    masks_.clear();
    if (cmdFormat_) cmdFormat_->Clear();
}

void TXLSWorkbook::AddWrapper(TXc12DataWorksheet* data) {
    wrappers_.Add(std::make_unique<TXLSWorksheet>(manager_, data, this));
}

void TXLSWorkbook::AfterLoad() {
    ActiveSheet = 0;
    wrappers_.Clear();
    shows_.clear();
    masks_.clear();
    TXc12DataWorksheets& sheets = manager_->Worksheets();
    for (int i = 0; i < sheets.Count(); ++i) AddWrapper(sheets.GetItems(i));
    if (names_) names_->CompileAll();
}

TXLSWorksheet* TXLSWorkbook::Add() {
    TXc12DataWorksheet* data = manager_->Worksheets().Add(-1);
    data->SetName(GetUniqueSheetName());
    AddWrapper(data);
    return GetItems(GetCount() - 1);
}

std::string TXLSWorkbook::GetUniqueSheetName() const {
    const int count = manager_->Worksheets().Count();
    for (int n = count; n <= count + 1000; ++n) {
        const std::string name = prefix_ + std::to_string(n);
        if (!FindSheet(name)) return name;
    }
    throw EXLSError("Can not create unique worksheet name");
}

TXLSWorksheet* TXLSWorkbook::FindSheet(std::string_view name) const {
    const std::string u = UpperCase(name);
    for (int i = 0; i < GetCount(); ++i)
        if (UpperCase(GetItems(i)->GetName()) == u) return GetItems(i);
    return nullptr;
}

bool TXLSWorkbook::FormatNumber(double value, int xf, std::string& text) {
    const TXLSNumberShow& show = NumberShowFor(xf);
    if (!show.Mask) {
        text = XLSFloatToGeneralText(value, manager_->FormatSettings());
        return false;
    }
    // The date-and-time format leaves out the time of a whole day (to the second shown).
    const bool wholeDay = std::fabs(value) < 1e9 && std::llround(value * 86400.0) % 86400 == 0;
    TExcelMask& mask = show.DayMask && wholeDay ? *show.DayMask : *show.Mask;
    mask.SetDate1904(manager_->Date1904());
    text = mask.Format(value);
    return show.IsDate;
}

TExcelMask& TXLSWorkbook::MaskFor(const std::string& format) {
    auto& slot = masks_[format];
    if (!slot) {
        auto mask = std::make_unique<TExcelMask>(manager_->FormatSettings());
        mask->Parse(format);
        slot = std::move(mask);
    }
    return *slot;
}

const TXLSNumberShow& TXLSWorkbook::NumberShowFor(int xf) {
    static const TXLSNumberShow kGeneral;
    TXc12XFs& xfs = manager_->StyleSheet().XFs();
    const TXc12NumberFormat* nf = xf >= 0 && xf < xfs.Count() ? xfs.Items(xf)->GetNumberFormat() : nullptr;
    if (!nf) return kGeneral;
    if (size_t(xf) >= shows_.size()) shows_.resize(size_t(xf) + 1);
    TShowEntry& entry = shows_[size_t(xf)];
    const std::string& text = nf->GetFormatString();
    if (entry.Format == nf && entry.Text == text) return entry.Show;
    entry.Format = nf;
    entry.Text = text;
    entry.Show = TXLSNumberShow();
    const int id = nf->Index();
    const TFormatSettings& fs = manager_->FormatSettings();
    // The locale decides dates, times and amounts of the built-in ids that a file left
    // without a text (and always the short date, the time and the date and time of 14, 20, 22).
    std::string code = IsLocaleDateTimeId(id) || text.empty() ? LocaleFormatCode(id, fs) : text;
    if (code.empty()) code = text;
    if (code.empty()) return entry.Show;
    entry.Show.Mask = &MaskFor(code);
    entry.Show.IsDate = entry.Show.Mask->IsDateFormat();
    if (id == kXLSDateTimeFormatId) entry.Show.DayMask = &MaskFor(LocaleFormatCode(14, fs));
    return entry.Show;
}
