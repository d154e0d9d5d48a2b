// UXc12DataWorkbook.h — what the workbook part says about the workbook as a whole: file
// version, sharing, protection, properties (the 1904 date system among them), calculation
// settings, windows, the sheet list and the defined names. Both readers fill it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UXLSClassFactory.h"
#include "UXc12Lists.h"
#include "UXc12Utils.h"

class TXLSNames;
class TXLSPivotCacheDefinitions;
class TXpgSimpleDOM;

class TXc12FileVersion {
public:
    void Reset();
    // An empty value keeps the current one (attributes missing from a file keep the defaults).
    void SetAppName(const std::string& v) { if (!v.empty()) appName_ = v; }
    void SetLastEdited(const std::string& v) { if (!v.empty()) lastEdited_ = v; }
    void SetLowestEdited(const std::string& v) { if (!v.empty()) lowestEdited_ = v; }
    void SetRupBuild(const std::string& v) { if (!v.empty()) rupBuild_ = v; }
    void SetCodeName(const std::string& v) { if (!v.empty()) codeName_ = v; }
    const std::string& AppName() const { return appName_; }
    const std::string& LastEdited() const { return lastEdited_; }
    const std::string& LowestEdited() const { return lowestEdited_; }
    const std::string& RupBuild() const { return rupBuild_; }
    const std::string& CodeName() const { return codeName_; }

private:
    std::string appName_ = "xl";
    std::string lastEdited_ = "4";
    std::string lowestEdited_ = "4";
    std::string rupBuild_ = "5246";
    std::string codeName_;
};

struct TXc12FileSharing {
    bool ReadOnlyRecommended = false;
    std::string UserName;
    uint32_t ReservationPassword = 0;
    void Reset() { *this = TXc12FileSharing(); }
};

struct TXc12WorkbookPr {
    // Serials count days from 1 January 1904 instead of 1900: the getters shift dates by 1,462.
    bool Date1904 = false;
    uint8_t ShowObjects = 0;
    bool ShowBorderUnselectedTables = true, FilterPrivacy = false, PromptedSolutions = false,
         ShowInkAnnotation = true, BackupFile = false, SaveExternalLinkValues = true;
    uint8_t UpdateLinks = 0;
    std::string CodeName;
    bool HidePivotFieldList = false, ShowPivotChartFilter = false, AllowRefreshQuery = false, PublishItems = false,
         CheckCompatibility = false, AutoCompressPictures = true, RefreshAllConnections = false;
    uint32_t DefaultThemeVersion = 124226;
    // Everything but Date1904 and ShowObjects to the defaults.
    void Reset();
};

struct TXc12WorkbookProtection {
    uint32_t WorkbookPassword = 0, RevisionsPassword = 0;
    bool LockStructure = false, LockWindows = false, LockRevision = false;
    void Reset() { *this = TXc12WorkbookProtection(); }
};

struct TXc12BookView {
    uint8_t Visibility = 0;
    bool Minimized = false, ShowHorizontalScroll = true, ShowVerticalScroll = true, ShowSheetTabs = true;
    int32_t XWindow = 0, YWindow = 0, WindowWidth = 0, WindowHeight = 0, TabRatio = 600, FirstSheet = 0,
            ActiveTab = 0;
    bool AutoFilterDateGrouping = true;
};

class TXc12BookViews : public TXc12OwnList<TXc12BookView> {
public:
    // A new list holds one default view.
    TXc12BookViews() { Add(); }
    // Empties the list; with `addDefault` one default view is added.
    void Reset(bool addDefault) {
        Clear();
        if (addDefault) Add();
    }
};

struct TXc12Sheet {
    std::string Name;
    int32_t SheetId = -1;
    uint8_t State = 0;
    std::string RId;
};
using TXc12Sheets = TXc12OwnList<TXc12Sheet>;

class TXc12FunctionGroups {
public:
    void Add(const std::string& name) { names_.push_back(name); }
    void Reset() {
        names_.clear();
        BuiltInGroupCount = 16;
    }
    int Count() const { return int(names_.size()); }
    const std::string& GetItems(int i) const { return names_.at(size_t(i)); }
    int32_t BuiltInGroupCount = 16;

private:
    std::vector<std::string> names_;
};

struct TXc12CalcPr {
    int32_t CalcId = 125725;
    uint8_t CalcMode = 1;
    bool FullCalcOnLoad = false;
    uint8_t RefMode = 0;
    bool Iterate = false;
    int32_t IterateCount = 100;
    double IterateDelta = 0.001;
    bool FullPrecision = true, CalcCompleted = true, CalcOnSave = true, ConcurrentCalc = true;
    int32_t ConcurrentManualCount = 0;
    bool ForceFullCalc = false;
    void Reset() { *this = TXc12CalcPr(); }
};

struct TXc12CustomWorkbookView {
    std::string Name, Guid;
    bool AutoUpdate = false;
    int32_t MergeInterval = 0;
    bool ChangesSavedWin = false, OnlySync = false, PersonalView = false, IncludePrintSettings = true,
         IncludeHiddenRowCol = true, Maximized = false, Minimized = false, ShowHorizontalScroll = true,
         ShowVerticalScroll = true, ShowSheetTabs = true;
    int32_t XWindow = 0, YWindow = 0, WindowWidth = 0, WindowHeight = 0, TabRatio = 600, ActiveSheetId = 0;
    bool ShowFormulaBar = true, ShowStatusbar = true;
    uint8_t ShowComments = 1, ShowObjects = 0;
};

struct TXc12SmartTagPr {
    bool Embed = false;
    uint8_t Show = 0;
    void Reset() { *this = TXc12SmartTagPr(); }
};

struct TXc12SmartTagType {
    std::string NamespaceUri, Name, Url;
};

struct TXc12WebPublishing {
    bool Css = true, Thicket = true, LongFileNames = true, Vml = false, AllowPng = false;
    uint8_t TargetScreenSize = 3;
    int32_t Dpi = 96, CodePage = 0;
    void Reset() { *this = TXc12WebPublishing(); }
};

struct TXc12FileRecoveryPr {
    bool AutoRecover = true, CrashSave = false, DataExtractLoad = false, RepairLoad = false;
};

struct TXc12WebPublishObject {
    int32_t Id = 0;
    std::string DivId, SourceObject, DestinationFile, Title;
    bool AutoRepublish = false;
};

class TXc12DataWorkbook : public TXc12Data {
public:
    // The defined names come from the class factory (object kind 0).
    explicit TXc12DataWorkbook(TXLSClassFactory* factory);
    ~TXc12DataWorkbook() override;
    // Back to a new workbook part: defaults, one book view, no sheets, no names. The 1904 flag
    // goes back to off; OleSize keeps its values.
    void Clear();

    TXc12FileVersion FileVersion;
    TXc12FileSharing FileSharing;
    TXc12WorkbookPr WorkbookPr;
    TXc12WorkbookProtection WorkbookProtection;
    TXc12BookViews BookViews;
    TXc12Sheets Sheets;
    TXc12FunctionGroups FunctionGroups;
    TXLSNames& DefinedNames() { return *definedNames_; }
    TXc12CalcPr CalcPr;
    TXLSCellArea OleSize;
    TXc12OwnList<TXc12CustomWorkbookView> CustomWorkbookViews;
    TXLSPivotCacheDefinitions& PivotCaches() { return *pivotCaches_; }
    TXc12SmartTagPr SmartTagPr;
    TXc12OwnList<TXc12SmartTagType> SmartTagTypes;
    TXc12WebPublishing WebPublishing;
    TXc12OwnList<TXc12FileRecoveryPr> FileRecoveryPrs;
    TXc12OwnList<TXc12WebPublishObject> WebPublishObjects;
    TXpgSimpleDOM& ExtLst() { return *extLst_; }
    std::string Text;
    TXLSClassFactory* ClassFactory() const { return factory_; }

private:
    TXLSClassFactory* factory_;
    std::unique_ptr<TXLSNames> definedNames_;
    std::unique_ptr<TXLSPivotCacheDefinitions> pivotCaches_;
    std::unique_ptr<TXpgSimpleDOM> extLst_;
};
