// UXc12Manager.cpp — the model manager, the event cell and the locale's paper size.
#include "UXc12Manager.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>

#include "UEnvironmentLocale.h"
#include "UXc12Graphics.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12FileData.h"
#include "UXpgSimpleDOM.h"

TXLSEventCell::TXLSEventCell() { Area = MakeCellArea(0, 0, 255, 65535); }

void TXLSEventCell::Reset() {
    col_ = Area.Col1 - 1;
    row_ = Area.Row1;
    type_ = xctNone;
    formula_.clear();
    isFormula_ = false;
}

void TXLSEventCell::SetFormula(const std::string& text) {
    formula_ = text;
    isFormula_ = true;
}

void TXLSEventCell::SetAsBoolean(bool v) {
    boolean_ = v;
    type_ = isFormula_ ? xctBooleanFormula : xctBoolean;
}

void TXLSEventCell::SetAsError(TXc12CellError v) {
    error_ = v;
    type_ = isFormula_ ? xctErrorFormula : xctError;
}

void TXLSEventCell::SetAsFloat(double v) {
    number_ = v;
    type_ = isFormula_ ? xctFloatFormula : xctFloat;
}

void TXLSEventCell::SetAsString(const std::string& v) {
    text_ = v;
    type_ = isFormula_ ? xctStringFormula : xctString;
}

uint8_t PaperSizeFromDimensions(int h, int w) {
    if (w > h) std::swap(w, h);
    auto near = [&](int hh, int ww) { return std::abs(h - hh) <= 2 && std::abs(w - ww) <= 2; };
    if (near(279, 216)) return 1;  // Letter
    if (near(356, 216)) return 5;  // Legal
    if (near(420, 297)) return 8;  // A3
    return 9;
}

uint8_t ReadDefaultPaperSize() {
#if defined(__GLIBC__)
    // The environment's LC_PAPER, whether or not the program has called setlocale; glibc
    // answers the two items with an int in the pointer's place.
    locale_t loc = NewEnvironmentLocale(LC_PAPER);
    if (!loc) return 0;
    const auto h = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
    const auto w = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
    freelocale(loc);
    if (h <= 0 || w <= 0) return 0;
    return PaperSizeFromDimensions(h, w);
#else
    return 0;
#endif
}

TXc12Manager::TXc12Manager(TXLSClassFactory* factory, TXLSErrorManager* errors, const TFormatSettings& fs)
    : factory_(factory), errors_(errors), fs_(fs) {
    defaultPaperSize_ = ReadDefaultPaperSize();
    arrayColSeparator_ = fs.DecimalSeparator == ',' ? '\\' : ',';
    listSeparator_ = fs.ListSeparator;
}

TXc12Manager::~TXc12Manager() {
    xlinks_.reset();
    worksheets_.reset();
    workbook_.reset();
    sst_.reset();
    styleSheet_.reset();
    fileData_.reset();
    graphics_.reset();
    docProps_.reset();
}

void TXc12Manager::CreateMembers() {
    fileData_ = std::make_unique<TXc12FileData>();
    styleSheet_ = std::make_unique<TXc12DataStyleSheet>();
    styleSheet_->SetErrors(errors_);
    sst_ = std::make_unique<TXc12DataSST>(styleSheet_.get());
    workbook_ = std::make_unique<TXc12DataWorkbook>(factory_);
    worksheets_ = std::make_unique<TXc12DataWorksheets>(factory_, styleSheet_.get(), sst_.get());
    xlinks_ = std::make_unique<TXc12DataXLinks>();
    graphics_ = std::make_unique<TXc12GraphicManager>(errors_);
    docProps_ = std::make_unique<TXc12DocProps>(&fileData_->CoreProps());
}

void TXc12Manager::Clear() {
    xlinks_->Clear();
    worksheets_->ClearAll();
    workbook_->Clear();
    sst_->Clear();
    styleSheet_->Clear();
    fileData_->Clear();
    graphics_->Clear();
    BiffExternalNames = nullptr;
}

void TXc12Manager::AfterLoad() {
    loading_ = false;
    styleSheet_->UpdateIndexColors();
    if (OnAfterLoad) OnAfterLoad(*this);
}

bool TXc12Manager::Date1904() const { return workbook_ && workbook_->WorkbookPr.Date1904; }

int TXc12Manager::FindTable(std::string_view name, TXc12Tables*& list, int& sheetIndex) const {
    list = nullptr;
    sheetIndex = -1;
    for (int s = 0; s < worksheets_->Count(); ++s) {
        TXc12Tables& tables = worksheets_->GetItems(s)->Tables();
        const int i = tables.Find(name);
        if (i >= 0) {
            list = &tables;
            sheetIndex = s;
            return i;
        }
    }
    return -1;
}
