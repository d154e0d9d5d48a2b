#include "UXc12DataStyleSheet.h"

#include "UFormat.h"
#include "UXLSErrorManager.h"

TXc12XFEditor::TXc12XFEditor(TXc12DataStyleSheet* styleSheet)
    : styleSheet_(styleSheet),
      scratchNumFmt_(std::make_unique<TXc12NumberFormat>(nullptr)),
      scratchFont_(std::make_unique<TXc12Font>(nullptr)),
      scratchFill_(std::make_unique<TXc12Fill>(nullptr)),
      scratchBorder_(std::make_unique<TXc12Border>(nullptr)),
      scratch_(std::make_unique<TXc12XF>(nullptr)) {
    scratch_->SetNumberFormat(scratchNumFmt_.get());
    scratch_->SetFont(scratchFont_.get());
    scratch_->SetFill(scratchFill_.get());
    scratch_->SetBorder(scratchBorder_.get());
}

void TXc12XFEditor::AddRefXF(TXc12XF* xf) {
    xf->IncRefCount();
    if (xf->GetNumberFormat()) xf->GetNumberFormat()->IncRefCount();
    if (xf->GetFont()) xf->GetFont()->IncRefCount();
    if (xf->GetFill()) xf->GetFill()->IncRefCount();
    if (xf->GetBorder()) xf->GetBorder()->IncRefCount();
}

void TXc12XFEditor::AddRefXFIndex(int index) {
    TXc12XFs& xfs = styleSheet_->XFs();
    if (index < 0 || index >= xfs.Count())
        throw EXLSError(Format("Cell format index %d is out of range (the workbook has %d)", index, xfs.Count()));
    AddRefXF(xfs.Items(index));
}

TXc12XF* TXc12XFEditor::AddRefDefaultXF() {
    TXc12XF* xf = styleSheet_->XFs().GetDefaultXF();
    AddRefXF(xf);
    return xf;
}

void TXc12XFEditor::ReleaseXF(TXc12XF* xf) {
    if (xf->GetNumberFormat()) xf->GetNumberFormat()->DecRefCount();
    if (xf->GetFont()) xf->GetFont()->DecRefCount();
    if (xf->GetFill()) xf->GetFill()->DecRefCount();
    if (xf->GetBorder()) xf->GetBorder()->DecRefCount();
    xf->DecRefCount();
}

TXc12Font* TXc12XFEditor::AddRefFont(const TXc12Font& font) {
    TXc12Font* f = styleSheet_->Fonts().FindOrAdd(font);
    f->IncRefCount();
    return f;
}

void TXc12XFEditor::AddRefFontRuns(const TXc12DynFontRunArray& runs) {
    for (const TXc12FontRun& r : runs) {
        if (!r.Font) throw EXLSError("Font run without a font");
        r.Font->IncRefCount();
    }
}

void TXc12XFEditor::ReleaseFontRuns(const TXc12DynFontRunArray& runs) {
    ReleaseFontRunArray(runs.data(), runs.size());
}

void TXc12XFEditor::ReleaseFontRunArray(const TXc12FontRun* runs, size_t count) {
    TXc12Fonts& fonts = styleSheet_->Fonts();
    for (size_t i = 0; i < count; ++i) {
        TXc12Font* f = runs[i].Font;
        if (!f) continue;
        f->DecRefCount();
        if (!f->Locked() && f->RefCount() <= 0 && f->Owner() == &fonts) fonts.Delete(f->Index());
    }
}

void TXc12XFEditor::LockItems(TXLSStyleObjectList& list) {
    for (int i = 0; i < list.Count(); ++i) list.StyleItems(i)->SetLocked(true);
}

void TXc12XFEditor::LockAll() {
    LockItems(styleSheet_->NumFmts());
    LockItems(styleSheet_->Fonts());
    LockItems(styleSheet_->Fills());
    LockItems(styleSheet_->Borders());
}

TXc12DataStyleSheet::TXc12DataStyleSheet()
    : xfs_(std::make_unique<TXc12XFs>(this)),
      dxfs_(std::make_unique<TXc12DXFs>()),
      styleXfs_(std::make_unique<TXc12XFs>(this)),
      numFmts_(std::make_unique<TXc12NumberFormats>()),
      fonts_(std::make_unique<TXc12Fonts>()),
      fills_(std::make_unique<TXc12Fills>()),
      borders_(std::make_unique<TXc12Borders>()),
      cellStyles_(std::make_unique<TXc12CellStyles>()),
      tableStyles_(std::make_unique<TXc12TableStyles>()),
      mruColors_(std::make_unique<TXc12ColorObjs>()),
      indexedColors_(std::make_unique<TXc12IndexColorObjs>()),
      xfEditor_(std::make_unique<TXc12XFEditor>(this)) {
    Clear();
}

void TXc12DataStyleSheet::Clear() {
    // The XF lists go first: they point into the part lists about to be emptied.
    xfs_->Clear();
    styleXfs_->Clear();
    numFmts_->Reset();
    fonts_->Reset();
    fills_->Reset();
    borders_->Reset();
    cellStyles_->Reset();
    tableStyles_->Reset();
    mruColors_->Reset();
    indexedColors_->Reset();
    xfs_->Reset();
    styleXfs_->Reset();
    dxfs_->Reset();
}

void TXc12DataStyleSheet::AssignDefaultParts(TXc12XF& xf) {
    xf.SetBorder(borders_->GetDefaultBorder());
    xf.SetFill(fills_->GetDefaultFill());
    xf.SetFont(fonts_->GetDefaultFont());
    xf.SetNumberFormat(numFmts_->GetDefaultFormat());
    xf.SetStyleXF(nullptr);
}

void TXc12DataStyleSheet::UpdateIndexColors() {
    fills_->UpdateIndexColors();
    mruColors_->UpdateIndexColors();
    fonts_->UpdateIndexColors();
}

void TXc12DataStyleSheet::GetDPI(int& x, int& y) const {
    x = y = 96;
    if (OnGetDPI) OnGetDPI(x, y);
}
