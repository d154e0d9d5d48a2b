#include "UXLSReadSheetParts.h"

#include <algorithm>

#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSReadStyles.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorksheet.h"

namespace {

uint8_t Clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

uint8_t Or(uint8_t value, uint8_t fallback) { return TXLSReadStyles::DefaultIfUnset(value, fallback); }

}  // namespace

TXLSReadSheetParts::TXLSReadSheetParts(TXc12DataStyleSheet& styleSheet, TXLSClassFactory* factory,
                                       TXLSErrorManager* errors)
    : tables_(styleSheet, errors), factory_(factory) {}

void TXLSReadSheetParts::ReadSqref(const TStringXpgList& sqref, TBaseCellAreas& areas, const char* what) {
    areas.Clear();
    for (int i = 0; i < sqref.GetCount(); ++i) {
        TXLSCellArea a;
        if (tables_.Area(sqref.GetItems(i), a, what)) areas.AddCellArea(a);
    }
}

void TXLSReadSheetParts::ReadWorksheet(const TCT_Worksheet& src, TXc12DataWorksheet& ws) {
    if (src.sheetPr->Available()) ReadSheetPr(*src.sheetPr, ws);
    if (src.sheetViews->Available()) ReadSheetViews(*src.sheetViews, ws);
    const TCT_SheetFormatPr& f = *src.sheetFormatPr;
    TXc12SheetFormatPr& d = ws.SheetFormatPr();
    d.BaseColWidth = f.baseColWidth;
    d.DefaultColWidth = f.defaultColWidth;
    // Kept in twips, as the row records are.
    d.DefaultRowHeight = f.defaultRowHeight * 20;
    d.CustomHeight = f.customHeight;
    d.ZeroHeight = f.zeroHeight;
    d.ThickTop = f.thickTop;
    d.ThickBottom = f.thickBottom;
    d.OutlineLevelRow = Clamp8(f.outlineLevelRow);
    d.OutlineLevelCol = Clamp8(f.outlineLevelCol);
    ws.SheetCalcPr().FullCalcOnLoad = src.sheetCalcPr->fullCalcOnLoad;
    ReadProtection(src, ws);
    if (src.scenarios->scenario.Count() > 0) ReadScenarios(*src.scenarios, ws);
    if (src.autoFilter->Available()) tables_.ReadAutoFilter(*src.autoFilter, ws.AutoFilter());
    if (src.sortState->Available()) tables_.ReadSortState(*src.sortState, ws.SortState());
    if (src.dataConsolidate->Available()) {
        const TCT_DataConsolidate& c = *src.dataConsolidate;
        TXc12DataConsolidate& dc = ws.DataConsolidate();
        dc.Function = c.function;
        dc.LeftLabels = c.leftLabels;
        dc.TopLabels = c.topLabels;
        dc.Link = c.link;
        for (const auto& r : c.dataRefs->dataRef) {
            TXc12DataRef* dr = dc.DataRefs.Add();
            tables_.Area(r->ref, dr->Ref, "Consolidation range");
            dr->Name = r->name;
            dr->Sheet = r->sheet;
            dr->RId = r->r_id;
        }
    }
    if (src.customSheetViews->customSheetView.Count() > 0) ReadCustomSheetViews(*src.customSheetViews, ws);
    if (src.phoneticPr->Available()) {
        ws.PhoneticPr().FontId = src.phoneticPr->fontId;
        ws.PhoneticPr().Type = src.phoneticPr->type;
        ws.PhoneticPr().Alignment = src.phoneticPr->alignment;
    }
    for (const auto& cf : src.conditionalFormatting) ReadConditionalFormatting(*cf, ws);
    if (src.dataValidations->Available()) ReadDataValidations(*src.dataValidations, ws);
    ReadPrintSettings(src, ws);
    ReadFeatures(src, ws);
    if (src.webPublishItems->Available()) ReadWebPublishItems(*src.webPublishItems, ws);
}

void TXLSReadSheetParts::ReadSheetPr(const TCT_SheetPr& src, TXc12DataWorksheet& ws) {
    TXc12SheetPr& d = ws.SheetPr();
    d.SyncHorizontal = src.syncHorizontal;
    d.SyncVertical = src.syncVertical;
    tables_.Area(src.syncRef, d.SyncRef, "Synchronised range");
    d.TransitionEvaluation = src.transitionEvaluation;
    d.TransitionEntry = src.transitionEntry;
    d.Published = src.published;
    d.CodeName = src.codeName;
    d.FilterMode = src.filterMode;
    d.EnableFormatConditionsCalculation = src.enableFormatConditionsCalculation;
    if (src.tabColor->Available()) d.TabColor = TXLSReadStyles::ReadColor(*src.tabColor);
    if (src.outlinePr->Available()) {
        d.OutlinePr.ApplyStyles = src.outlinePr->applyStyles;
        d.OutlinePr.SummaryBelow = src.outlinePr->summaryBelow;
        d.OutlinePr.SummaryRight = src.outlinePr->summaryRight;
        d.OutlinePr.ShowOutlineSymbols = src.outlinePr->showOutlineSymbols;
    }
    if (src.pageSetUpPr->Available()) {
        d.PageSetupPr.AutoPageBreaks = src.pageSetUpPr->autoPageBreaks;
        d.PageSetupPr.FitToPage = src.pageSetUpPr->fitToPage;
    }
}

void TXLSReadSheetParts::ReadPane(const TCT_Pane& src, TXc12Pane& dst) {
    dst.XSplit = src.xSplit;
    dst.YSplit = src.ySplit;
    tables_.Area(src.topLeftCell, dst.TopLeftCell, "Pane cell");
    dst.ActivePane = src.activePane;
    dst.State = src.state;
}

void TXLSReadSheetParts::ReadSelection(const TCT_Selection& src, TXc12Selection& dst) {
    dst.Pane = src.pane;
    tables_.Area(src.activeCell, dst.ActiveCell, "Active cell");
    dst.ActiveCellId = src.activeCellId;
    if (src.sqref.GetCount() > 0) ReadSqref(src.sqref, dst.Sqref, "Selected range");
}

void TXLSReadSheetParts::ReadSheetViews(const TCT_SheetViews& src, TXc12DataWorksheet& ws) {
    TXc12SheetViews& views = ws.SheetViews();
    views.Clear();
    for (const auto& v : src.sheetView) {
        TXc12SheetView* d = views.Add();
        d->WindowProtection = v->windowProtection;
        d->ShowFormulas = v->showFormulas;
        d->ShowGridLines = v->showGridLines;
        d->ShowRowColHeaders = v->showRowColHeaders;
        d->ShowZeros = v->showZeros;
        d->RightToLeft = v->rightToLeft;
        d->TabSelected = v->tabSelected;
        d->ShowRuler = v->showRuler;
        d->ShowOutlineSymbols = v->showOutlineSymbols;
        d->DefaultGridColor = v->defaultGridColor;
        d->ShowWhiteSpace = v->showWhiteSpace;
        d->View = v->view;
        tables_.Area(v->topLeftCell, d->TopLeftCell, "Top-left cell");
        d->ColorId = v->colorId;
        d->ZoomScale = v->zoomScale;
        d->ZoomScaleNormal = v->zoomScaleNormal;
        d->ZoomScaleSheetLayoutView = v->zoomScaleSheetLayoutView;
        d->ZoomScalePageLayoutView = v->zoomScalePageLayoutView;
        d->WorkbookViewId = v->workbookViewId;
        if (v->pane->Available()) ReadPane(*v->pane, d->Pane);
        for (const auto& s : v->selection) ReadSelection(*s, *d->Selection.Add());
        for (const auto& p : v->pivotSelection) {
            TXc12PivotSelection* ps = d->PivotSelection.Add();
            ps->Pane = p->pane;
            ps->ShowHeader = p->showHeader;
            ps->Label = p->label;
            ps->Data = p->data;
            ps->Extendable = p->extendable;
            ps->Count = p->count;
            ps->Axis = p->axis;
            ps->Dimension = p->dimension;
            ps->Start = p->start;
            ps->Min = p->min;
            ps->Max = p->max;
            ps->ActiveRow = p->activeRow;
            ps->ActiveCol = p->activeCol;
            ps->PreviousRow = p->previousRow;
            ps->PreviousCol = p->previousCol;
            ps->Click = p->click;
            ps->RId = p->r_id;
            const TCT_PivotArea& a = *p->pivotArea;
            TXc12PivotArea& pa = ps->PivotArea;
            pa.Field = a.field;
            pa.Type = a.type;
            pa.DataOnly = a.dataOnly;
            pa.LabelOnly = a.labelOnly;
            pa.GrandRow = a.grandRow;
            pa.GrandCol = a.grandCol;
            pa.CacheIndex = a.cacheIndex;
            pa.Outline = a.outline;
            pa.Offset = a.offset;
            pa.CollapsedLevelsAreSubtotals = a.collapsedLevelsAreSubtotals;
            pa.Axis = a.axis;
            pa.FieldPosition = a.fieldPosition;
            for (const auto& r : a.references->reference) {
                TXc12PivotAreaReference* pr = pa.References.Add();
                pr->Field = r->field;
                pr->Count = r->count;
                pr->Selected = r->selected;
                for (const auto& x : r->x) pr->Values.push_back(x->v);
            }
        }
    }
}

void TXLSReadSheetParts::ReadProtection(const TCT_Worksheet& src, TXc12DataWorksheet& ws) {
    const TCT_SheetProtection& p = *src.sheetProtection;
    TXc12SheetProtection& d = ws.SheetProtection();
    d.Password = uint32_t(p.password) & 0xFFFF;
    d.Sheet = p.sheet;
    d.Objects = p.objects;
    d.Scenarios = p.scenarios;
    d.FormatCells = p.formatCells;
    d.FormatColumns = p.formatColumns;
    d.FormatRows = p.formatRows;
    d.InsertColumns = p.insertColumns;
    d.InsertRows = p.insertRows;
    d.InsertHyperlinks = p.insertHyperlinks;
    d.DeleteColumns = p.deleteColumns;
    d.DeleteRows = p.deleteRows;
    d.SelectLockedCells = p.selectLockedCells;
    d.Sort = p.sort;
    d.AutoFilter = p.autoFilter;
    d.PivotTables = p.pivotTables;
    d.SelectUnlockedCells = p.selectUnlockedCells;
    for (const auto& r : src.protectedRanges->protectedRange) {
        TXc12ProtectedRange* pr = ws.ProtectedRanges().Add();
        pr->Password = uint32_t(r->password);
        ReadSqref(r->sqref, pr->Sqref, "Protected range");
        pr->Name = r->name;
        pr->SecurityDescriptor = r->securityDescriptor;
    }
}

void TXLSReadSheetParts::ReadScenarios(const TCT_Scenarios& src, TXc12DataWorksheet& ws) {
    TXc12Scenarios& d = ws.Scenarios();
    d.Current = src.current;
    d.Show = src.show;
    ReadSqref(src.sqref, d.Sqref, "Scenario range");
    for (const auto& s : src.scenario) {
        TXc12Scenario* sc = d.Add();
        sc->Name = s->name;
        sc->Locked = s->locked;
        sc->Hidden = s->hidden;
        sc->Count = s->count;
        sc->User = s->user;
        sc->Comment = s->comment;
        for (const auto& c : s->inputCells) {
            TXc12InputCell* in = sc->InputCells.AddCellRef(c->r);
            in->Deleted = c->deleted;
            in->Undone = c->undone;
            in->Val = c->val;
            in->NumFmtId = c->numFmtId;
        }
    }
}

void TXLSReadSheetParts::ReadCustomSheetViews(const TCT_CustomSheetViews& src, TXc12DataWorksheet& ws) {
    for (const auto& v : src.customSheetView) {
        TXc12CustomSheetView* d = ws.CustomSheetViews().Add();
        d->Guid = v->guid;
        d->Scale = v->scale;
        d->ColorId = v->colorId;
        d->ShowPageBreaks = v->showPageBreaks;
        d->ShowFormulas = v->showFormulas;
        d->ShowGridLines = v->showGridLines;
        d->ShowRowCol = v->showRowCol;
        d->OutlineSymbols = v->outlineSymbols;
        d->ZeroValues = v->zeroValues;
        d->FitToPage = v->fitToPage;
        d->PrintArea = v->printArea;
        d->Filter = v->filter;
        d->ShowAutoFilter = v->showAutoFilter;
        d->HiddenRows = v->hiddenRows;
        d->HiddenColumns = v->hiddenColumns;
        d->State = v->state;
        d->FilterUnique = v->filterUnique;
        d->View = v->view;
        d->ShowRuler = v->showRuler;
        tables_.Area(v->topLeftCell, d->TopLeftCell, "Top-left cell");
        if (v->pane->Available()) ReadPane(*v->pane, d->Pane);
        if (v->selection->Available()) ReadSelection(*v->selection, d->Selection);
        if (v->rowBreaks->brk.Count() > 0) ReadPageBreaks(*v->rowBreaks, d->RowBreaks);
        if (v->colBreaks->brk.Count() > 0) ReadPageBreaks(*v->colBreaks, d->ColBreaks);
        if (v->pageMargins->Available()) ReadPageMargins(*v->pageMargins, d->PageMargins);
        if (v->printOptions->Available()) ReadPrintOptions(*v->printOptions, d->PrintOptions);
        if (v->pageSetup->Available()) ReadPageSetup(*v->pageSetup, d->PageSetup);
        if (v->headerFooter->Available()) ReadHeaderFooter(*v->headerFooter, d->HeaderFooter);
        if (v->autoFilter->Available()) {
            d->AutoFilter = std::make_unique<TXc12AutoFilter>(factory_);
            tables_.ReadAutoFilter(*v->autoFilter, *d->AutoFilter);
        }
    }
}

void TXLSReadSheetParts::ReadCfRule(const TCT_CfRule& src, TXc12CfRule& dst) {
    if (src.type != 255) dst.Type = src.type;
    dst.DXF = tables_.DXF(src.dxfId, "A conditional format");
    dst.Priority = src.priority;
    dst.StopIfTrue = src.stopIfTrue;
    dst.AboveAverage = src.aboveAverage;
    dst.Percent = src.percent;
    dst.Bottom = src.bottom;
    if (src.operator_ != 255) dst.Operator = src.operator_;
    dst.Text = src.text;
    if (src.timePeriod != 255) dst.TimePeriod = src.timePeriod;
    dst.Rank = src.rank;
    dst.StdDev = src.stdDev;
    dst.EqualAverage = src.equalAverage;
    // The model holds three formulas, as the format allows; further ones are not kept.
    for (int i = 0; i < 3 && i < src.formula.GetCount(); ++i) dst.SerFormulas(i, src.formula.GetItems(i));
    auto cfvo = [](const TCT_Cfvo& s, TXc12Cfvo& d) {
        d.Type = Or(s.type, 0);
        d.Val = s.val;
        d.Gte = s.gte;
    };
    if (src.colorScale->Available()) {
        for (const auto& v : src.colorScale->cfvo) cfvo(*v, *dst.ColorScale.Cfvos.Add());
        for (const auto& c : src.colorScale->color) dst.ColorScale.Colors.Add(TXLSReadStyles::ReadColor(*c));
    }
    if (src.dataBar->Available()) {
        const TCT_DataBar& b = *src.dataBar;
        dst.DataBar.MinLength = b.minLength;
        dst.DataBar.MaxLength = b.maxLength;
        dst.DataBar.ShowValue = b.showValue;
        for (int i = 0; i < 2 && i < b.cfvo.Count(); ++i) cfvo(b.cfvo[i], dst.DataBar.Cfvos[i]);
        if (b.color->Available()) dst.DataBar.Color = TXLSReadStyles::ReadColor(*b.color);
    }
    if (src.iconSet->Available()) {
        const TCT_IconSet& s = *src.iconSet;
        dst.IconSet.IconSet = s.iconSet;
        dst.IconSet.ShowValue = s.showValue;
        dst.IconSet.Percent = s.percent;
        dst.IconSet.Reverse = s.reverse;
        for (const auto& v : s.cfvo) cfvo(*v, *dst.IconSet.Cfvos.Add());
    }
}

void TXLSReadSheetParts::ReadConditionalFormatting(const TCT_ConditionalFormatting& src, TXc12DataWorksheet& ws) {
    TXc12ConditionalFormatting* cf = ws.ConditionalFormatting().Add();
    cf->Pivot = src.pivot;
    ReadSqref(src.sqref, cf->Sqref, "Conditional format range");
    for (const auto& r : src.cfRule) ReadCfRule(*r, *cf->CfRules.Add());
}

void TXLSReadSheetParts::ReadDataValidations(const TCT_DataValidations& src, TXc12DataWorksheet& ws) {
    TXc12DataValidations& d = ws.DataValidations();
    d.DisablePrompts = src.disablePrompts;
    d.XWindow = src.xWindow;
    d.YWindow = src.yWindow;
    for (const auto& v : src.dataValidation) {
        TXc12DataValidation* dv = d.Add();
        dv->Type = v->type;
        dv->ErrorStyle = v->errorStyle;
        dv->ImeMode = v->imeMode;
        dv->Operator = v->operator_;
        dv->AllowBlank = v->allowBlank;
        dv->ShowDropDown = v->showDropDown;
        dv->ShowInputMessage = v->showInputMessage;
        dv->ShowErrorMessage = v->showErrorMessage;
        dv->ErrorTitle = v->errorTitle;
        dv->Error = v->error;
        dv->PromptTitle = v->promptTitle;
        dv->Prompt = v->prompt;
        ReadSqref(v->sqref, dv->Sqref, "Validation range");
        dv->Formula1 = v->formula1;
        dv->Formula2 = v->formula2;
    }
}

void TXLSReadSheetParts::ReadPageMargins(const TCT_PageMargins& src, TXc12PageMargins& dst) {
    dst.Left = src.left;
    dst.Right = src.right;
    dst.Top = src.top;
    dst.Bottom = src.bottom;
    dst.Header = src.header;
    dst.Footer = src.footer;
}

void TXLSReadSheetParts::ReadHeaderFooter(const TCT_HeaderFooter& src, TXc12HeaderFooter& dst) {
    dst.DifferentOddEven = src.differentOddEven;
    dst.DifferentFirst = src.differentFirst;
    dst.ScaleWithDoc = src.scaleWithDoc;
    dst.AlignWithMargins = src.alignWithMargins;
    dst.OddHeader = src.oddHeader;
    dst.OddFooter = src.oddFooter;
    dst.EvenHeader = src.evenHeader;
    dst.EvenFooter = src.evenFooter;
    dst.FirstHeader = src.firstHeader;
    dst.FirstFooter = src.firstFooter;
}

void TXLSReadSheetParts::ReadPrintOptions(const TCT_PrintOptions& src, TXc12PrintOptions& dst) {
    dst.HorizontalCentered = src.horizontalCentered;
    dst.VerticalCentered = src.verticalCentered;
    dst.Headings = src.headings;
    dst.GridLines = src.gridLines;
    dst.GridLinesSet = src.gridLinesSet;
}

void TXLSReadSheetParts::ReadPageSetup(const TCT_PageSetup& src, TXc12PageSetup& dst) {
    dst.PaperSize = Clamp8(src.paperSize);
    dst.Scale = src.scale;
    dst.FirstPageNumber = src.firstPageNumber;
    dst.FitToWidth = src.fitToWidth;
    dst.FitToHeight = src.fitToHeight;
    dst.PageOrder = src.pageOrder;
    dst.Orientation = src.orientation;
    dst.UsePrinterDefaults = src.usePrinterDefaults;
    dst.BlackAndWhite = src.blackAndWhite;
    dst.Draft = src.draft;
    dst.CellComments = src.cellComments;
    dst.UseFirstPageNumber = src.useFirstPageNumber;
    dst.Errors = src.errors;
    dst.HorizontalDpi = src.horizontalDpi;
    dst.VerticalDpi = src.verticalDpi;
    dst.Copies = src.copies;
    dst.RId = src.r_id;
}

void TXLSReadSheetParts::ReadPageBreaks(const TCT_PageBreak& src, TXc12PageBreaks& dst) {
    for (const auto& b : src.brk) {
        TXc12Break* d = dst.Add(b->id, b->min, b->max);
        d->Man = b->man;
        d->Pt = b->pt;
    }
}

void TXLSReadSheetParts::ReadPrintSettings(const TCT_Worksheet& src, TXc12DataWorksheet& ws) {
    if (src.printOptions->Available()) ReadPrintOptions(*src.printOptions, ws.PrintOptions());
    if (src.pageMargins->Available()) ReadPageMargins(*src.pageMargins, ws.PageMargins());
    if (src.pageSetup->Available()) ReadPageSetup(*src.pageSetup, ws.PageSetup());
    if (src.headerFooter->Available()) ReadHeaderFooter(*src.headerFooter, ws.HeaderFooter());
    ReadPageBreaks(*src.rowBreaks, ws.RowBreaks());
    ReadPageBreaks(*src.colBreaks, ws.ColBreaks());
}

void TXLSReadSheetParts::ReadFeatures(const TCT_Worksheet& src, TXc12DataWorksheet& ws) {
    for (const auto& p : src.customProperties->customPr) {
        TXc12CustomProperty* d = ws.CustomProperties().Add();
        d->Name = p->name;
        d->RId = p->r_id;
    }
    for (const auto& w : src.cellWatches->cellWatch) {
        int col, row;
        if (RefStrToColRow(w->r, col, row))
            ws.CellWatches().AddFromText(w->r);
        else
            tables_.Warn(Format("Watched cell \"%s\" is not a valid cell and is left out", w->r.c_str()));
    }
    for (const auto& e : src.ignoredErrors->ignoredError) {
        TXc12IgnoredError* d = ws.IgnoredErrors().Add();
        ReadSqref(e->sqref, d->Sqref, "Ignored-error range");
        d->EvalError = e->evalError;
        d->TwoDigitTextYear = e->twoDigitTextYear;
        d->NumberStoredAsText = e->numberStoredAsText;
        d->Formula = e->formula;
        d->FormulaRange = e->formulaRange;
        d->UnlockedFormula = e->unlockedFormula;
        d->EmptyCellReference = e->emptyCellReference;
        d->ListDataValidation = e->listDataValidation;
        d->CalculatedColumn = e->calculatedColumn;
    }
    for (const auto& cells : src.smartTags->cellSmartTags) {
        TXc12CellSmartTags* d = ws.SmartTags().Add();
        tables_.Area(cells->r, d->Ref, "Smart-tag cell");
        for (const auto& t : cells->cellSmartTag) {
            TXc12CellSmartTag* tag = d->Tags.Add();
            tag->Type = t->type;
            tag->Deleted = t->deleted;
            tag->XmlBased = t->xmlBased;
            for (const auto& p : t->cellSmartTagPr) {
                TXc12CellSmartTagPr* pr = tag->Properties.Add();
                pr->Key = p->key;
                pr->Val = p->val;
            }
        }
    }
    for (const auto& o : src.oleObjects->oleObject) {
        TXc12OleObject* d = ws.OleObjects().Add();
        d->ProgId = o->progId;
        d->DvAspect = o->dvAspect;
        d->Link = o->link;
        d->OleUpdate = o->oleUpdate;
        d->AutoLoad = o->autoLoad;
        d->ShapeId = o->shapeId;
        d->RId = o->r_id;
    }
    for (const auto& c : src.controls->control) {
        TXc12Control* d = ws.Controls().Add();
        d->ShapeId = c->shapeId;
        d->RId = c->r_id;
        d->Name = c->name;
    }
}

void TXLSReadSheetParts::ReadWebPublishItems(const TCT_WebPublishItems& src, TXc12DataWorksheet& ws) {
    for (const auto& w : src.webPublishItem) {
        TXc12WebPublishItem* d = ws.WebPublishItems().Add();
        d->Id = w->id;
        d->DivId = w->divId;
        d->SourceType = Or(w->sourceType, 0);
        d->SourceRef = w->sourceRef;
        d->SourceObject = w->sourceObject;
        d->DestinationFile = w->destinationFile;
        d->Title = w->title;
        d->AutoRepublish = w->autoRepublish;
    }
}

void TXLSReadSheetParts::ReadChartsheet(const TCT_Chartsheet& src, TXc12DataWorksheet& ws) {
    if (src.sheetPr->Available()) {
        ws.SheetPr().CodeName = src.sheetPr->codeName;
        ws.SheetPr().Published = src.sheetPr->published;
        if (src.sheetPr->tabColor->Available()) ws.SheetPr().TabColor = TXLSReadStyles::ReadColor(*src.sheetPr->tabColor);
    }
    if (src.sheetViews->Available()) {
        ws.SheetViews().Clear();
        for (const auto& v : src.sheetViews->sheetView) {
            TXc12SheetView* d = ws.SheetViews().Add();
            d->TabSelected = v->tabSelected;
            d->ZoomScale = v->zoomScale;
            d->WorkbookViewId = v->workbookViewId;
            d->ZoomToFit = v->zoomToFit;
        }
    }
    ws.SheetProtection().Password = uint32_t(src.sheetProtection->password) & 0xFFFF;
    ws.SheetProtection().Objects = src.sheetProtection->objects;
    if (src.pageMargins->Available()) ReadPageMargins(*src.pageMargins, ws.PageMargins());
    if (src.headerFooter->Available()) ReadHeaderFooter(*src.headerFooter, ws.HeaderFooter());
    if (src.webPublishItems->Available()) ReadWebPublishItems(*src.webPublishItems, ws);
}
