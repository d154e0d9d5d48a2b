// UXc12DataWorkbook.cpp — the workbook part.
#include "UXc12DataWorkbook.h"

#include "UXc12DefinedNames.h"
#include "UXc12FileData.h"
#include "UXpgSimpleDOM.h"

void TXc12FileVersion::Reset() { *this = TXc12FileVersion(); }

void TXc12WorkbookPr::Reset() {
    const bool date1904 = Date1904;
    const uint8_t showObjects = ShowObjects;
    *this = TXc12WorkbookPr();
    Date1904 = date1904;
    ShowObjects = showObjects;
}

TXc12DataWorkbook::TXc12DataWorkbook(TXLSClassFactory* factory)
    : factory_(factory),
      definedNames_(CreateFactoryObject<TXLSNames>(factory, xcfkNames, nullptr)),
      pivotCaches_(std::make_unique<TXLSPivotCacheDefinitions>()),
      extLst_(std::make_unique<TXpgSimpleDOM>()) {}

TXc12DataWorkbook::~TXc12DataWorkbook() = default;

void TXc12DataWorkbook::Clear() {
    Text.clear();
    FileVersion.Reset();
    FileSharing.Reset();
    WorkbookPr.Reset();
    // A cleared workbook counts dates from 1900 again, whatever the last file said.
    WorkbookPr.Date1904 = false;
    WorkbookProtection.Reset();
    BookViews.Reset(true);
    Sheets.Clear();
    FunctionGroups.Reset();
    definedNames_->Clear();
    CalcPr.Reset();
    CustomWorkbookViews.Clear();
    pivotCaches_->Clear();
    SmartTagTypes.Clear();
    FileRecoveryPrs.Clear();
    WebPublishObjects.Clear();
    SmartTagPr.Reset();
    WebPublishing.Reset();
    extLst_->Clear();
}
