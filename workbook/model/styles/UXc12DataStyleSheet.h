// UXc12DataStyleSheet.h — the formatting half of a loaded workbook: cell formats (XFs) and the
// number formats, fonts, fills and borders they refer to, plus cell styles, table styles,
// differential formats and colour lists; and the XF editor that keeps their use counts.
#pragma once
#include <functional>
#include <memory>

#include "UXc12CellStyles.h"
#include "UXc12ColorObjs.h"
#include "UXc12DXFs.h"
#include "UXc12XF.h"

class TXLSErrorManager;
class TXc12DataStyleSheet;

// Keeps the use counts of XFs and their parts; every cell store write goes through it.
class TXc12XFEditor {
public:
    explicit TXc12XFEditor(TXc12DataStyleSheet* styleSheet);

    // One use more for the XF and its number format, font, fill and border.
    void AddRefXF(TXc12XF* xf);
    // The same for the XF at `index`; throws EXLSError when the list has no such XF.
    void AddRefXFIndex(int index);
    TXc12XF* AddRefDefaultXF();
    // One use less for the XF and its parts; nothing is deleted.
    void ReleaseXF(TXc12XF* xf);
    // The list's font equal to `font` (appended as a copy when there is none) with one use more.
    TXc12Font* AddRefFont(const TXc12Font& font);
    // One use more for the font of every run; a run without a font raises EXLSError.
    void AddRefFontRuns(const TXc12DynFontRunArray& runs);
    // One use less for the font of every run; an unlocked font left unused is deleted.
    void ReleaseFontRuns(const TXc12DynFontRunArray& runs);
    void ReleaseFontRunArray(const TXc12FontRun* runs, size_t count);
    static void LockItems(TXLSStyleObjectList& list);
    // Locks every number format, font, fill and border.
    void LockAll();
    // A free XF with its own free parts, for callers that build a format before looking it up.
    TXc12XF& ScratchXF() { return *scratch_; }

private:
    TXc12DataStyleSheet* styleSheet_;
    std::unique_ptr<TXc12NumberFormat> scratchNumFmt_;
    std::unique_ptr<TXc12Font> scratchFont_;
    std::unique_ptr<TXc12Fill> scratchFill_;
    std::unique_ptr<TXc12Border> scratchBorder_;
    std::unique_ptr<TXc12XF> scratch_;
};

class TXc12DataStyleSheet : public TXc12Data {
public:
    // All lists hold their defaults (see Clear).
    TXc12DataStyleSheet();
    TXc12DataStyleSheet(const TXc12DataStyleSheet&) = delete;
    TXc12DataStyleSheet& operator=(const TXc12DataStyleSheet&) = delete;

    // Resets every list to its defaults: parts first, so the default XFs can point at them.
    void Clear();
    // Points `xf` at border 0, fill 0, font 0 and number format 0; no style XF.
    void AssignDefaultParts(TXc12XF& xf);
    // After a load: resolved RGB of every indexed colour of fills, MRU colours and fonts.
    void UpdateIndexColors();
    // DPI from OnGetDPI, else 96 × 96.
    void GetDPI(int& x, int& y) const;
    std::function<void(int& x, int& y)> OnGetDPI;
    // Receives the library's warnings (number-format ids out of range); may be null.
    void SetErrors(TXLSErrorManager* errors) { NumFmts().SetErrors(errors); }

    TXc12XFs& XFs() { return *xfs_; }
    TXc12DXFs& DXFs() { return *dxfs_; }
    TXc12XFs& StyleXFs() { return *styleXfs_; }
    TXc12NumberFormats& NumFmts() { return *numFmts_; }
    TXc12Fonts& Fonts() { return *fonts_; }
    TXc12Fills& Fills() { return *fills_; }
    TXc12Borders& Borders() { return *borders_; }
    TXc12CellStyles& CellStyles() { return *cellStyles_; }
    TXc12TableStyles& TableStyles() { return *tableStyles_; }
    TXc12ColorObjs& MruColors() { return *mruColors_; }
    TXc12IndexColorObjs& IndexedColors() { return *indexedColors_; }
    TXc12XFEditor& XFEditor() { return *xfEditor_; }

private:
    std::unique_ptr<TXc12XFs> xfs_;
    std::unique_ptr<TXc12DXFs> dxfs_;
    std::unique_ptr<TXc12XFs> styleXfs_;
    std::unique_ptr<TXc12NumberFormats> numFmts_;
    std::unique_ptr<TXc12Fonts> fonts_;
    std::unique_ptr<TXc12Fills> fills_;
    std::unique_ptr<TXc12Borders> borders_;
    std::unique_ptr<TXc12CellStyles> cellStyles_;
    std::unique_ptr<TXc12TableStyles> tableStyles_;
    std::unique_ptr<TXc12ColorObjs> mruColors_;
    std::unique_ptr<TXc12IndexColorObjs> indexedColors_;
    std::unique_ptr<TXc12XFEditor> xfEditor_;
};
