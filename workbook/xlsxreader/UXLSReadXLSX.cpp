#include "UXLSReadXLSX.h"

#include <cstring>

#include "UException.h"
#include "UFormat.h"
#include "UOPCContainer.h"
#include "UStrUtils.h"
#include "UStreams.h"
#include "UXLSFormulaHandler.h"
#include "UXLSReadAheadStream.h"
#include "UXLSReadDrawing.h"
#include "UXLSReadSheetParts.h"
#include "UXLSReadStrings.h"
#include "UXLSReadStyles.h"
#include "UXLSReadXLinks.h"
#include "UXPGDocDocPropsApp.h"
#include "UXPGDocXLSX.h"
#include "UXPGDocXLink.h"
#include "UXc12DataComments.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12DefinedNames.h"
#include "UXc12FileData.h"
#include "UXLSXPackageData.h"
#include "UXpgSimpleDOM.h"
#include "UXpgXmlUtils.h"
#include "UXc12Manager.h"

// ---- signatures ----

namespace {

// The shared strings and worksheet parts are read ahead in chunks of 256 KB, at most four
// (one megabyte ahead of the parser keeps it fed; more only holds memory).
constexpr size_t kReadAheadChunk = size_t(256) << 10;
constexpr size_t kReadAheadDepth = 4;

// An optional part that stops inside an element was cut short: none of it is taken.
template <class TDoc>
void RequireComplete(const TDoc& doc) {
    if (!doc.Complete()) throw EFormatError("The part ends before its elements are closed");
}

bool StartsWith(TStream& stream, const uint8_t* sig, size_t n) {
    uint8_t buf[8] = {};
    const int64_t at = stream.Position();
    const size_t got = stream.Read(buf, n);
    stream.SetPosition(at);
    return got == n && std::memcmp(buf, sig, n) == 0;
}

}  // namespace

bool IsZipStream(TStream& stream) {
    static const uint8_t sig[4] = {'P', 'K', 3, 4};
    return StartsWith(stream, sig, 4);
}

bool IsCompoundStream(TStream& stream) {
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return StartsWith(stream, sig, 8);
}

bool IsPlainBiffStream(TStream& stream) {
    // A BOF record of BIFF2, 3, 4 or 5/8 at the start of a file outside a compound document.
    for (const uint8_t high : {0x00, 0x02, 0x04, 0x08}) {
        const uint8_t sig[2] = {0x09, high};
        if (StartsWith(stream, sig, 2)) return true;
    }
    return false;
}

// ---- the reader ----

TXLSReadXLSX::TXLSReadXLSX(TXc12Manager& manager, TXLSFormulaHandler* formulas)
    : manager_(manager),
      formulas_(formulas),
      cells_(manager.SST(), manager.StyleSheet(), manager.Errors()),
      direct_(manager) {
    if (formulas_) {
        TXLSCellFormulaHooks hooks;
        hooks.Encode = [this](const std::string& text, int sheet, std::vector<uint8_t>& ptgs) {
            return formulas_->EncodeFormula(text, ptgs, sheet) > 0;
        };
        hooks.Relocate = [](std::vector<uint8_t>& ptgs, int dc, int dr) {
            TXLSFormulaHandler::RelocateFormula(ptgs.data(), ptgs.size(), dc, dr);
        };
        cells_.Hooks() = hooks;
        direct_.Hooks() = hooks;
        direct_.Decode = [this](const std::vector<uint8_t>& ptgs, int sheet) {
            TXc12DataWorksheet* ws = manager_.Worksheets().GetItems(sheet);
            try {
                return formulas_->DecodeFormula(&ws->Cells(), sheet, 0, ptgs.data(), ptgs.size());
            } catch (const Exception& e) {
                if (manager_.Errors())
                    manager_.Errors()->Warning(
                        Format("A shared formula of sheet \"%s\" does not decode: %s", ws->Name().c_str(), e.what()),
                        XLSWARN_CELL_VALUE);
                return std::string();
            }
        };
    }
}

TXLSReadXLSX::~TXLSReadXLSX() = default;

void TXLSReadXLSX::XMLWarning(const std::string& text) {
    if (manager_.Errors()) manager_.Errors()->Warning(text, XLSERR_XML_READ);
}

void TXLSReadXLSX::Warn(const std::string& text) {
    if (manager_.Errors()) manager_.Errors()->Warning(text, XLSWARN_PART_LEFT_OUT);
}

template <class F>
void TXLSReadXLSX::Optional(const std::string& what, F step) {
    try {
        step();
    } catch (const Exception& e) {
        Warn(what + ": " + e.what());
    }
}

void TXLSReadXLSX::LoadFromStream(TStream& stream) {
    TXc12FileData& files = manager_.FileData();
    TXLSXPackageData& package = TXLSXPackageData::Of(files);
    // Every part read through the package is marked used; the rest is kept at the end.
    package.Package().SetMarkUsed(true);
    package.OpenPackage(files, stream, manager_.Errors());
    opc_ = &package.Package();
    struct TCloser {
        TOPC_XLSX* opc;
        ~TCloser() {
            try {
                if (opc->State() != TOPCContainer::ocsClosed) opc->Close();
            } catch (const Exception&) {
                // A package that failed half-way may not close cleanly; the load's own error counts.
            }
        }
    } closer{opc_};
    ReadAppProperties();
    ReadStyles();
    ReadSharedStrings();
    // The connections part is kept as it is, with the other parts nobody reads.
    ReadWorkbook();
    ReadSheets();
    package.CollectUnreadParts(files, manager_.Errors());
}

void TXLSReadXLSX::ReadAppProperties() {
    Optional("The application properties part", [this] {
        std::unique_ptr<TStream> s = opc_->OpenAppProperties();
        if (!s) return;
        docprops::TXPGDocDocPropsApp& doc = TXLSXPackageData::Of(manager_.FileData()).AppProps();
        doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
        struct TDetach {
            docprops::TXPGDocDocPropsApp& doc;
            ~TDetach() { doc.OnWarning = nullptr; }
        } detach{doc};
        try {
            doc.LoadFromStream(*s);
            RequireComplete(doc);
        } catch (const Exception&) {
            doc.Clear();  // half a part is no description of the workbook
            throw;
        }
    });
}

void TXLSReadXLSX::ReadStyles() {
    std::unique_ptr<TStream> s = opc_->OpenStyles();
    if (!s) return;
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.LoadFromStream(*s);
    if (doc.GetStylesheet()->Available())
        TXLSReadStyles(manager_.StyleSheet(), manager_.Errors()).ReadStyleSheet(*doc.GetStylesheet());
}

void TXLSReadXLSX::ReadSharedStrings() {
    std::unique_ptr<TStream> s = opc_->OpenSharedStrings();
    if (!s) return;
    TXc12DataSST& sst = manager_.SST();
    if (manager_.SharedStringsFrom) {
        if (std::shared_ptr<const TXc12LoadedStrings> loaded = manager_.SharedStringsFrom()) {
            sst.Share(std::move(loaded));
            return;
        }
    }
    TXLSReadStrings strings(sst, manager_.StyleSheet());
    TXPGDocXLSX doc;
    int warnings = 0;
    doc.OnWarning = [this, &warnings](const std::string& t) {
        ++warnings;
        XMLWarning(t);
    };
    doc.GetSst()->OnStringItem = [&strings](TCT_Rst& item) { strings.ReadSharedString(item); };
    // As a worksheet's, the part is inflated while its strings are parsed.
    TXLSReadAheadStream ahead(*s, kReadAheadChunk, kReadAheadDepth);
    doc.LoadFromStream(ahead);
    // Strings missing from a part cut short would read as empty texts.
    RequireComplete(doc);
    sst.Freeze();
    // A model that shares the strings would miss the warnings, and its style sheet has not the
    // fonts of formatted strings.
    if (manager_.OnSharedStringsRead) {
        std::shared_ptr<const TXc12LoadedStrings> loaded = sst.Loaded();
        manager_.OnSharedStringsRead(warnings == 0 && loaded && !loaded->HasFormatted() ? loaded : nullptr);
    }
}

void TXLSReadXLSX::ReadWorkbook() {
    std::unique_ptr<TStream> s = opc_->OpenWorkbook();
    if (!s) throw EFormatError("Can not find workbook in OPC");
    TXc12DataWorkbook& wbk = manager_.Workbook();
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.GetWorkbook()->definedNames->OnDefinedName = [&wbk](TCT_DefinedName& n) {
        TXc12DefinedName* dn = wbk.DefinedNames().Add(n.name, n.localSheetId);
        dn->SetContent(n.Text);
        dn->Comment = n.comment;
        dn->CustomMenu = n.customMenu;
        dn->Description = n.description;
        dn->Help = n.help;
        dn->StatusBar = n.statusBar;
        dn->LocalSheetId = n.localSheetId;
        dn->Hidden = n.hidden;
        dn->Function = n.function;
        dn->VbProcedure = n.vbProcedure;
        dn->Xlm = n.xlm;
        dn->FunctionGroupId = n.functionGroupId;
        dn->ShortcutKey = n.shortcutKey;
        dn->PublishToServer = n.publishToServer;
        dn->WorkbookParameter = n.workbookParameter;
    };
    doc.LoadFromStream(*s);
    TCT_Workbook& wb = *doc.GetWorkbook();
    if (!wb.Available()) throw EFormatError("The workbook part holds no workbook");
    if (wb.fileVersion->Available()) {
        wbk.FileVersion.SetAppName(wb.fileVersion->appName);
        wbk.FileVersion.SetLastEdited(wb.fileVersion->lastEdited);
        wbk.FileVersion.SetLowestEdited(wb.fileVersion->lowestEdited);
        wbk.FileVersion.SetRupBuild(wb.fileVersion->rupBuild);
        wbk.FileVersion.SetCodeName(wb.fileVersion->codeName);
    }
    if (wb.fileSharing->Available()) {
        wbk.FileSharing.ReadOnlyRecommended = wb.fileSharing->readOnlyRecommended;
        wbk.FileSharing.UserName = wb.fileSharing->userName;
        wbk.FileSharing.ReservationPassword = uint32_t(wb.fileSharing->reservationPassword);
    }
    if (wb.workbookPr->Available()) {
        const TCT_WorkbookPr& p = *wb.workbookPr;
        TXc12WorkbookPr& w = wbk.WorkbookPr;
        w.Date1904 = p.date1904;
        w.ShowObjects = p.showObjects;
        w.ShowBorderUnselectedTables = p.showBorderUnselectedTables;
        w.FilterPrivacy = p.filterPrivacy;
        w.PromptedSolutions = p.promptedSolutions;
        w.ShowInkAnnotation = p.showInkAnnotation;
        w.BackupFile = p.backupFile;
        w.SaveExternalLinkValues = p.saveExternalLinkValues;
        w.UpdateLinks = p.updateLinks;
        w.CodeName = p.codeName;
        w.HidePivotFieldList = p.hidePivotFieldList;
        w.ShowPivotChartFilter = p.showPivotChartFilter;
        w.AllowRefreshQuery = p.allowRefreshQuery;
        w.PublishItems = p.publishItems;
        w.CheckCompatibility = p.checkCompatibility;
        w.AutoCompressPictures = p.autoCompressPictures;
        w.RefreshAllConnections = p.refreshAllConnections;
        if (p.defaultThemeVersion > 0) w.DefaultThemeVersion = uint32_t(p.defaultThemeVersion);
    }
    if (wb.workbookProtection->Available()) {
        const TCT_WorkbookProtection& p = *wb.workbookProtection;
        wbk.WorkbookProtection.WorkbookPassword = uint32_t(p.workbookPassword);
        wbk.WorkbookProtection.RevisionsPassword = uint32_t(p.revisionsPassword);
        wbk.WorkbookProtection.LockStructure = p.lockStructure;
        wbk.WorkbookProtection.LockWindows = p.lockWindows;
        wbk.WorkbookProtection.LockRevision = p.lockRevision;
    }
    if (wb.bookViews->Available() && wb.bookViews->workbookView.Count() > 0) {
        wbk.BookViews.Reset(false);
        for (const auto& v : wb.bookViews->workbookView) {
            TXc12BookView* b = wbk.BookViews.Add();
            b->Visibility = v->visibility;
            b->Minimized = v->minimized;
            b->ShowHorizontalScroll = v->showHorizontalScroll;
            b->ShowVerticalScroll = v->showVerticalScroll;
            b->ShowSheetTabs = v->showSheetTabs;
            b->XWindow = v->xWindow;
            b->YWindow = v->yWindow;
            b->WindowWidth = v->windowWidth;
            b->WindowHeight = v->windowHeight;
            b->TabRatio = v->tabRatio;
            b->FirstSheet = v->firstSheet;
            b->ActiveTab = v->activeTab;
            b->AutoFilterDateGrouping = v->autoFilterDateGrouping;
        }
    }
    if (wb.functionGroups->Available()) {
        wbk.FunctionGroups.BuiltInGroupCount = wb.functionGroups->builtInGroupCount;
        for (const auto& g : wb.functionGroups->functionGroup) wbk.FunctionGroups.Add(g->name);
    }
    for (const auto& x : wb.externalReferences->externalReference) ReadExternalLink(x->r_id);
    if (wb.calcPr->Available()) {
        const TCT_CalcPr& p = *wb.calcPr;
        TXc12CalcPr& c = wbk.CalcPr;
        c.CalcId = p.calcId;
        c.CalcMode = p.calcMode;
        c.FullCalcOnLoad = p.fullCalcOnLoad;
        c.RefMode = p.refMode;
        c.Iterate = p.iterate;
        c.IterateCount = p.iterateCount;
        c.IterateDelta = p.iterateDelta;
        c.FullPrecision = p.fullPrecision;
        c.CalcCompleted = p.calcCompleted;
        c.CalcOnSave = p.calcOnSave;
        c.ConcurrentCalc = p.concurrentCalc;
        c.ConcurrentManualCount = p.concurrentManualCount;
        c.ForceFullCalc = p.forceFullCalc;
    }
    if (wb.oleSize->Available()) RefStrToCellArea(wb.oleSize->ref, wbk.OleSize);
    for (const auto& r : wb.fileRecoveryPr) {
        TXc12FileRecoveryPr* f = wbk.FileRecoveryPrs.Add();
        f->AutoRecover = r->autoRecover;
        f->CrashSave = r->crashSave;
        f->DataExtractLoad = r->dataExtractLoad;
        f->RepairLoad = r->repairLoad;
    }
    if (wb.pivotCaches->Available())
        for (const auto& pc : wb.pivotCaches->pivotCache) ReadPivotCache(pc->cacheId, pc->r_id);
    ReadWorkbookSettings(wb);
    if (wb.sheets->Available())
        for (const auto& sh : wb.sheets->sheet) {
            TXc12Sheet* e = wbk.Sheets.Add();
            e->Name = sh->name;
            e->SheetId = sh->sheetId;
            e->State = sh->state;
            e->RId = sh->r_id;
        }
}

void TXLSReadXLSX::ReadWorkbookSettings(const TCT_Workbook& wb) {
    TXc12DataWorkbook& wbk = manager_.Workbook();
    for (const auto& v : wb.customWorkbookViews->customWorkbookView) {
        TXc12CustomWorkbookView* d = wbk.CustomWorkbookViews.Add();
        d->Name = v->name;
        d->Guid = v->guid;
        d->AutoUpdate = v->autoUpdate;
        d->MergeInterval = v->mergeInterval;
        d->ChangesSavedWin = v->changesSavedWin;
        d->OnlySync = v->onlySync;
        d->PersonalView = v->personalView;
        d->IncludePrintSettings = v->includePrintSettings;
        d->IncludeHiddenRowCol = v->includeHiddenRowCol;
        d->Maximized = v->maximized;
        d->Minimized = v->minimized;
        d->ShowHorizontalScroll = v->showHorizontalScroll;
        d->ShowVerticalScroll = v->showVerticalScroll;
        d->ShowSheetTabs = v->showSheetTabs;
        d->XWindow = v->xWindow;
        d->YWindow = v->yWindow;
        d->WindowWidth = v->windowWidth;
        d->WindowHeight = v->windowHeight;
        d->TabRatio = v->tabRatio;
        d->ActiveSheetId = v->activeSheetId;
        d->ShowFormulaBar = v->showFormulaBar;
        d->ShowStatusbar = v->showStatusbar;
        d->ShowComments = v->showComments;
        d->ShowObjects = v->showObjects;
    }
    if (wb.smartTagPr->Available()) {
        wbk.SmartTagPr.Embed = wb.smartTagPr->embed;
        wbk.SmartTagPr.Show = wb.smartTagPr->show;
    }
    for (const auto& t : wb.smartTagTypes->smartTagType) {
        TXc12SmartTagType* d = wbk.SmartTagTypes.Add();
        d->NamespaceUri = t->namespaceUri;
        d->Name = t->name;
        d->Url = t->url;
    }
    if (wb.webPublishing->Available()) {
        const TCT_WebPublishing& p = *wb.webPublishing;
        TXc12WebPublishing& d = wbk.WebPublishing;
        d.Css = p.css;
        d.Thicket = p.thicket;
        d.LongFileNames = p.longFileNames;
        d.Vml = p.vml;
        d.AllowPng = p.allowPng;
        d.TargetScreenSize = p.targetScreenSize;
        d.Dpi = p.dpi;
        d.CodePage = p.codePage;
    }
    for (const auto& o : wb.webPublishObjects->webPublishObject) {
        TXc12WebPublishObject* d = wbk.WebPublishObjects.Add();
        d->Id = o->id;
        d->DivId = o->divId;
        d->SourceObject = o->sourceObject;
        d->DestinationFile = o->destinationFile;
        d->Title = o->title;
        d->AutoRepublish = o->autoRepublish;
    }
}

void TXLSReadXLSX::ReadExternalLink(const std::string& rId) {
    TXc12ExternalLink& link = *manager_.XLinks().Add();
    Optional(Format("External link %d", manager_.XLinks().Count()), [&] {
        std::unique_ptr<TStream> s = opc_->OpenExternalLink(rId);
        xlink::TXPGDocXLink doc;
        doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
        doc.LoadFromStream(*s);
        RequireComplete(doc);
        if (!doc.GetExternalLink()->Available()) throw EFormatError("The part holds no external link");
        const TOPCItem* part = opc_->Workbook()->FindById(rId);
        TXLSReadXLinks reader(
            [part](const std::string& id) {
                const TOPCItem* target = part ? part->FindById(id) : nullptr;
                return target ? target->GetPath() : std::string();
            },
            manager_.Errors());
        reader.ReadExternalLink(*doc.GetExternalLink(), link);
    });
}

void TXLSReadXLSX::ReadPivotCache(int cacheId, const std::string& rId) {
    // A pivot cache never reaches a cell value: a part that is missing or damaged is a
    // warning, and the definition stays empty.
    TXLSPivotCacheDefinition* def = manager_.Workbook().PivotCaches().Add();
    def->CacheId = cacheId;
    try {
        std::unique_ptr<TStream> s = opc_->OpenPivotCacheDefinition(rId);
        if (!s) throw EFormatError(Format("Can not find pivotCacheDefintion %s in OPC", rId.c_str()));
        def->XML().LoadFromStream(*s);
        TXpgDOMNode& root = def->XML().Root();
        if (root.GetCount() == 0) return;
        const std::string recordsId = root.GetItems(0).Attributes().GetValue("r:id");
        if (recordsId.empty()) return;
        std::unique_ptr<TStream> r = opc_->OpenPivotCacheRecords(rId, recordsId);
        if (!r) return;
        char buf[65536];
        for (size_t n; (n = r->Read(buf, sizeof buf)) > 0;) def->Records.append(buf, n);
    } catch (const Exception& e) {
        if (manager_.Errors())
            manager_.Errors()->Warning(Format("Pivot cache %d is left out: %s", cacheId, e.what()),
                                       XLSWARN_PART_LEFT_OUT);
    }
}

void TXLSReadXLSX::ReadSheets() {
    TXc12DataWorkbook& wbk = manager_.Workbook();
    TXc12DataWorksheets& sheets = manager_.Worksheets();
    const int first = sheets.Count();
    for (int i = 0; i < wbk.Sheets.Count(); ++i) {
        const TXc12Sheet& e = wbk.Sheets.GetItems(i);
        // A sheet without an id gets the next one after those added before it.
        TXc12DataWorksheet* ws = sheets.Add(e.SheetId > 0 ? e.SheetId : -1);
        ws->SetName(e.Name);
        ws->SetState(e.State <= x12vVeryHidden ? TXc12Visibility(e.State) : x12vVisible);
        ws->SetRId(e.RId);
    }
    cells_.SetDate1904(wbk.WorkbookPr.Date1904);
    direct_.SetDate1904(wbk.WorkbookPr.Date1904);
    for (int i = first; i < sheets.Count(); ++i) {
        TXc12DataWorksheet& ws = *sheets.GetItems(i);
        manager_.FileData().AddSheetId(ws.RId());
        TOPCItem* item = opc_->Workbook()->FindById(ws.RId());
        if (!item) throw EFormatError("Can not find worksheet in OPC");
        ws.SetIsChartSheet(opc_->IsChartsheet(ws.RId()));
        if (ws.IsChartSheet()) {
            // A sheet without cells: what it keeps never fails the load.
            Optional(Format("Chartsheet \"%s\"", ws.Name().c_str()), [&] { ReadChartsheet(ws); });
            continue;
        }
        if (item->Type() != OPCRelType::Worksheet) {
            // Dialog and macro sheets keep their place in the sheet list, without cells.
            if (manager_.Errors())
                manager_.Errors()->Warning(Format("Sheet \"%s\" is not a worksheet (%s); it is kept without cells",
                                                  ws.Name().c_str(), item->Type().c_str()),
                                           XLSWARN_PART_LEFT_OUT);
            continue;
        }
        ReadWorksheet(ws, i);
        ReadComments(ws);
    }
    wbk.Sheets.Clear();
}

void TXLSReadXLSX::ReadWorksheet(TXc12DataWorksheet& ws, int index) {
    std::unique_ptr<TStream> s = opc_->OpenWorksheet(ws.RId());
    struct TCloser {
        TOPC_XLSX* opc;
        ~TCloser() { opc->CloseSheet(); }
    } closer{opc_};
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    TXc12DataStyleSheet& ss = manager_.StyleSheet();
    cells_.BeginSheet(ws.Cells(), index);
    cells_.Attach(doc);
    if (manager_.DirectRead) {
        // Cells go to the read-cell event; merged cells and hyperlinks are still stored.
        direct_.BeginSheet(index, ws.Name());
        direct_.Attach(doc);
    }
    cells_.OnMergedCell = [&ws](const TXLSCellArea& a) { ws.MergedCells().Add(a); };
    cells_.OnHyperlink = [this, &ws](const TCT_Hyperlink& l, const TXLSCellArea& a) {
        TXc12Hyperlink* h = ws.Hyperlinks().Add();
        h->Ref = a;
        h->RId = l.r_id;
        h->SetAddress(l.r_id.empty() ? l.location : opc_->GetSheetRelTarget(ws.RId(), l.r_id));
        h->Location = l.location;
        h->Display = l.display;
        h->Tooltip = l.tooltip;
    };
    cells_.OnCol = [&ws, &ss](int c1, int c2, int xf, const TCT_Col& col) {  // stored mode only
        TXc12XF* x = ss.XFs().Items(xf);
        TXc12Column* c = ws.Columns().Add(x);
        ss.XFEditor().AddRefXF(x);
        c->Min = c1;
        c->Max = c2;
        c->Width = col.width;
        c->OutlineLevel = uint8_t(col.outlineLevel < 0 ? 0 : col.outlineLevel > 7 ? 7 : col.outlineLevel);
        c->Options = uint8_t((col.hidden ? XLS_COLOPT_HIDDEN : 0) | (col.bestFit ? XLS_COLOPT_BESTFIT : 0) |
                             (col.customWidth ? XLS_COLOPT_CUSTOMWIDTH : 0) | (col.phonetic ? XLS_COLOPT_PHONETIC : 0) |
                             (col.collapsed ? XLS_COLOPT_COLLAPSED : 0));
    };
    cells_.OnRowDone = nullptr;
    if (manager_.OnRowRead) cells_.OnRowDone = [this, index](int row) { manager_.OnRowRead(index, row); };
    cells_.OnRowPassed = nullptr;
    if (manager_.OnRowPassed)
        cells_.OnRowPassed = [this, index](int row, std::span<const TXLSPassedCell> cells) {
            manager_.OnRowPassed(index, row, cells);
        };
    // The part is inflated on a thread of its own while its cells are parsed.
    TXLSReadAheadStream ahead(*s, kReadAheadChunk, kReadAheadDepth);
    try {
        doc.LoadFromStream(ahead);
    } catch (const TXLSStopSheet&) {
        return;
    }
    // A worksheet cut short would lose its last rows without a word.
    RequireComplete(doc);
    TCT_Worksheet& root = *doc.GetWorksheet();
    if (!root.Available()) return;
    if (root.dimension->Available()) {
        TXLSCellArea dim;
        if (RefStrToCellArea(root.dimension->ref, dim)) ws.SetDimension(dim);
    }
    Optional(Format("A setting of sheet \"%s\"", ws.Name().c_str()), [&] {
        TXLSReadSheetParts(manager_.StyleSheet(), manager_.ClassFactory(), manager_.Errors()).ReadWorksheet(root, ws);
    });
    ReadSheetRelated(root, ws);
}

void TXLSReadXLSX::ReadSheetRelated(const TCT_Worksheet& root, TXc12DataWorksheet& ws) {
    const std::string sheet = Format("sheet \"%s\"", ws.Name().c_str());
    for (const auto& t : root.tableParts->tablePart)
        Optional(Format("Table %s of %s", t->r_id.c_str(), sheet.c_str()), [&] { ReadTable(t->r_id, ws); });
    ReadDrawing(root.drawing->r_id, ws, sheet);
    if (!root.legacyDrawing->r_id.empty())
        Optional(Format("The comment shapes of %s", sheet.c_str()), [&] {
            std::unique_ptr<TStream> s = opc_->OpenVmlDrawing(root.legacyDrawing->r_id);
            try {
                // Legacy drawings are not always strict XML: unquoted attribute values occur.
                ws.ExtraDocument().LoadFromStreamLenient(*s);
            } catch (const Exception&) {
                ws.ExtraDocument().Clear();
                throw;
            }
        });
    if (!root.pageSetup->r_id.empty())
        Optional(Format("The printer settings of %s", sheet.c_str()), [&] {
            ws.PageSetup().SetPrinterSettings(opc_->OpenPrinterSettings(root.pageSetup->r_id));
        });
    ReadPivotTables(ws);
}

void TXLSReadXLSX::ReadDrawing(const std::string& rId, TXc12DataWorksheet& ws, const std::string& sheet) {
    if (rId.empty())
        return;
    Optional(Format("The drawing of %s", sheet.c_str()), [&] {
        TDrawingReports reports;
        reports.OnPart = [&](const std::string& t) { Warn(Format("The drawing of %s: %s", sheet.c_str(), t.c_str())); };
        reports.OnElement = [this](const std::string& t) { XMLWarning(t); };
        ReadSheetDrawing(*opc_, manager_.GraphicManager(), ws.DrawingDocument(), rId, reports);
    });
}

void TXLSReadXLSX::ReadTable(const std::string& rId, TXc12DataWorksheet& ws) {
    std::unique_ptr<TStream> s = opc_->OpenTable(rId);
    struct TCloser {
        TOPC_XLSX* opc;
        ~TCloser() { opc->CloseTable(); }
    } closer{opc_};
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.LoadFromStream(*s);
    RequireComplete(doc);
    if (!doc.GetTable()->Available()) throw EFormatError("The part holds no table");
    TXc12Table& table = *ws.Tables().Add();
    TXLSReadTables(manager_.StyleSheet(), manager_.Errors()).ReadTable(*doc.GetTable(), table);
    Optional(Format("The query table of table \"%s\"", table.Name.c_str()), [&] {
        if (std::unique_ptr<TStream> q = opc_->OpenQueryTable()) table.QueryTable().LoadFromStream(*q);
    });
}

void TXLSReadXLSX::ReadPivotTables(TXc12DataWorksheet& ws) {
    std::vector<std::string> ids;
    opc_->GetSheetPivotTableIds(ids);
    for (const std::string& id : ids)
        Optional(Format("Pivot table %s of sheet \"%s\"", id.c_str(), ws.Name().c_str()), [&] {
            std::unique_ptr<TStream> s = opc_->OpenPivotTable(id);
            TXLSPivotTable& pivot = *ws.PivotTables().Add();
            try {
                pivot.XML().LoadFromStream(*s);
            } catch (const Exception&) {
                pivot.XML().Clear();
                throw;
            }
            TXpgDOMNode& root = pivot.XML().Root();
            if (root.GetCount() == 0) return;
            const int cacheId = root.GetItems(0).Attributes().GetIntValue("cacheId", -1);
            if (TXLSPivotCacheDefinition* def = manager_.Workbook().PivotCaches().FindByCacheId(cacheId)) {
                pivot.CacheDefinition = def;
                def->IncRefCount();
            }
        });
}

void TXLSReadXLSX::ReadChartsheet(TXc12DataWorksheet& ws) {
    std::unique_ptr<TStream> s = opc_->OpenChartsheet(ws.RId());
    struct TCloser {
        TOPC_XLSX* opc;
        ~TCloser() { opc->CloseSheet(); }
    } closer{opc_};
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.LoadFromStream(*s);
    RequireComplete(doc);
    const TCT_Chartsheet& root = *doc.GetChartsheet();
    if (!root.Available()) throw EFormatError("The part holds no chartsheet");
    TXLSReadSheetParts(manager_.StyleSheet(), manager_.ClassFactory(), manager_.Errors()).ReadChartsheet(root, ws);
    ReadDrawing(root.drawing->r_id, ws, Format("chartsheet \"%s\"", ws.Name().c_str()));
    if (!root.legacyDrawing->r_id.empty()) {
        std::unique_ptr<TStream> v = opc_->OpenVmlDrawing(root.legacyDrawing->r_id);
        ws.ExtraDocument().LoadFromStreamLenient(*v);
    }
}

void TXLSReadXLSX::ReadComments(TXc12DataWorksheet& ws) {
    // Comments never reach a cell value: a comments part that is named but missing or damaged
    // is a warning, and the workbook loads without those comments.
    try {
        std::unique_ptr<TStream> s = opc_->OpenComments(ws.RId());
        if (!s) return;
        TXc12Comments& comments = ws.Comments();
        TXLSReadStrings strings(manager_.SST(), manager_.StyleSheet());
        TXPGDocXLSX doc;
        doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
        doc.GetComments()->commentList->OnComment = [&](TCT_Comment& c) {
            int col, row;
            if (!RefStrToColRow(c.ref, col, row)) return;
            TXc12Comment* cm = comments.Add();
            strings.ReadRichText(*c.text, cm->Text, cm->FontRuns);
            cm->SetCol(col);
            cm->SetRow(row);
            cm->Guid = c.guid;
            cm->SetAuthorIndex(c.authorId);
        };
        doc.LoadFromStream(*s);
        RequireComplete(doc);
        const TStringXpgList& authors = doc.GetComments()->authors->author;
        for (int i = 0; i < authors.GetCount(); ++i) comments.Authors().Add(authors.GetItems(i));
        for (int i = 0; i < comments.Count(); ++i) {
            TXc12Comment& cm = comments.GetItems(i);
            const int a = cm.AuthorIndex();
            if (a >= 0 && a < comments.Authors().Count()) cm.SetAuthor(comments.Authors().Items(a));
        }
    } catch (const Exception& e) {
        ws.Comments().Clear();  // the part is taken whole or not at all
        Warn(Format("Comments of sheet \"%s\": %s", ws.Name().c_str(), e.what()));
    }
    Optional(Format("The comment boxes of sheet \"%s\"", ws.Name().c_str()), [&] { ReadCommentShapes(ws); });
}

namespace {

constexpr std::string_view kVmlNamespace = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kExcelNamespace = "urn:schemas-microsoft-com:office:excel";

// Whether `node` is the element `local` of the namespace `uri`. Legacy drawings are plain XML
// to the node tree, so the prefix is resolved through the declarations of the node and its
// ancestors; an undeclared prefix counts when it is the one such drawings usually carry.
bool IsVml(const TXpgDOMNode& node, std::string_view uri, std::string_view usualPrefix, std::string_view local) {
    const std::string& name = node.Name();
    const size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);
    if (std::string_view(name).substr(colon == std::string::npos ? 0 : colon + 1) != local) return false;
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (const TXpgDOMNode* n = &node; n; n = n->Parent())
        if (const TXpgDOMAttribute* a = n->Attributes().Find(declaration)) return a->Value == uri;
    return prefix == usualPrefix;
}

// The first child of `node` that is the Excel-namespace element `local`, or null.
const TXpgDOMNode* ExcelChild(const TXpgDOMNode& node, std::string_view local) {
    for (int i = 0; i < node.GetCount(); ++i)
        if (IsVml(node.GetItems(i), kExcelNamespace, "x", local)) return &node.GetItems(i);
    return nullptr;
}

// The integer text of the client data's child `local`; -1 when it is missing or no integer.
int ClientInt(const TXpgDOMNode* data, std::string_view local) {
    const TXpgDOMNode* n = data ? ExcelChild(*data, local) : nullptr;
    int v = -1;
    return n && TryStrToInt(n->Text(), v) ? v : -1;
}

// The eight numbers of a box anchor (left column, offset, top row, offset, right column,
// offset, bottom row, offset); a missing or bad one takes its place near the cell.
void ReadAnchor(const std::string& text, int col, int row, int32_t anchor[8]) {
    const int32_t defaults[8] = {col + 1, 15, row < 2 ? 0 : row - 1, 10, col + 3, 31, row + 3, 9};
    const std::vector<std::string> pieces = SplitByChar(text, ',');
    for (size_t i = 0; i < 8; ++i) {
        int v = 0;
        anchor[i] = i < pieces.size() && TryStrToInt(Trim(pieces[i]), v) ? v : defaults[i];
    }
}

}  // namespace

void TXLSReadXLSX::ReadCommentShapes(TXc12DataWorksheet& ws) {
    TXpgDOMNode& root = ws.ExtraDocument().Root();
    if (root.GetCount() == 0 || ws.Comments().Count() == 0) return;
    TXpgDOMNode& shapes = root.GetItems(0);
    for (int i = 0; i < shapes.GetCount();) {
        TXpgDOMNode& shape = shapes.GetItems(i);
        const TXpgDOMNode* data = IsVml(shape, kVmlNamespace, "v", "shape") ? ExcelChild(shape, "ClientData") : nullptr;
        const int col = ClientInt(data, "Column"), row = ClientInt(data, "Row");
        TXc12Comment* comment = col >= 0 && row >= 0 ? ws.Comments().Find(col, row) : nullptr;
        if (!comment) {
            ++i;
            continue;
        }
        if (const TXpgDOMAttribute* fill = shape.Attributes().Find("fillcolor"))
            comment->FillColor = uint32_t(XmlStrToIntDef(fill->Value, 0xFFFFE1));
        const TXpgDOMNode* anchor = ExcelChild(*data, "Anchor");
        ReadAnchor(anchor ? anchor->Text() : std::string(), col, row, comment->Anchor);
        // The box moves to its comment; the next shape takes its place in the list.
        comment->SetShape(shapes.Extract(i));
    }
}
