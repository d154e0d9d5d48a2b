// UXLSSheetRecords.cpp — view, print, link and protection records of a worksheet.
#include "UXLSSheetRecords.h"

#include <algorithm>
#include <cstring>

#include "UBIFF5.h"
#include "UBIFFRecordIds.h"
#include "UBIFFUtils.h"
#include "UCodePage.h"
#include "UException.h"
#include "UXc12DataWorksheet.h"

namespace {

constexpr uint16_t ID_HLINKTOOLTIP = 0x0800;

// Pane states and view kinds of the model.
constexpr uint8_t kPaneFrozen = 1;
constexpr uint8_t kPageBreakPreview = 1;

// The class ids that start a URL moniker and a file moniker, as stored.
constexpr uint8_t kURLMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr uint8_t kFileMoniker[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

bool IsClassId(const TBIFFRecordView& r, size_t at, const uint8_t (&id)[16]) {
    return r.Has(at, 16) && std::memcmp(r.Bytes(at, 16), id, 16) == 0;
}

// Hyperlink flags.
enum : uint32_t {
    kHasMoniker = 1 << 0, kAbsolute = 1 << 1, kSiteGaveDisplay = 1 << 2, kHasLocation = 1 << 3,
    kHasDisplay = 1 << 4, kHasGuid = 1 << 5, kHasCreationTime = 1 << 6, kHasFrame = 1 << 7,
    kMonikerAsString = 1 << 8,
};

// A string of a hyperlink: a 32-bit character count (its terminating zero included), then
// UTF-16 characters; the text ends at the first zero.
std::string LinkString(const TBIFFRecordView& r, size_t& at) {
    const size_t count = r.U32(at);
    std::string text = r.Utf16(at + 4, count);
    at += 4 + 2 * count;
    return text;
}

// The 8-bit path of a file moniker, in the system's code page.
std::string AnsiPath(const uint8_t* p, size_t n) {
    const size_t end = std::find(p, p + n, uint8_t(0)) - p;
    const std::string_view bytes(reinterpret_cast<const char*>(p), end);
    try {
        return CodePageToUtf8(bytes, SystemAnsiCodePage());
    } catch (const Exception&) {
        return ByteCharsToStr(bytes, bytes.size());  // bytes the code page does not map
    }
}

// What an HLINK record says, gathered before the link is added.
struct TLink {
    uint8_t Kind = 0, TargetKind = 0;
    std::string Display, Frame, Address, Location, Tooltip;
};

uint8_t LinkKind(uint32_t flags) {
    const bool plain = !(flags & (kHasGuid | kHasCreationTime));
    if (plain && !(flags & kMonikerAsString) && (flags & kHasMoniker) && (flags & kAbsolute)) return 1;
    if (plain && !(flags & kMonikerAsString) && (flags & kHasMoniker)) return 2;
    if (plain && (flags & kHasMoniker) && (flags & kAbsolute) && (flags & kMonikerAsString)) return 3;
    if (flags & kHasLocation) return 4;
    return 0;
}

// The target of a file moniker at `at`: the path, with "..\" for each step up.
std::string FilePath(const TBIFFRecordView& r, size_t& at) {
    const int up = r.U16(at);
    const size_t ansiLength = r.U32(at + 2);
    std::string path = AnsiPath(r.Bytes(at + 6, ansiLength), ansiLength);
    at += 6 + ansiLength + 24;
    const size_t unicodeSize = r.U32(at);
    at += 4;
    if (unicodeSize) {
        path = r.Utf16(at + 6, r.U32(at) / 2);
        at += unicodeSize;
    }
    std::string prefix;
    for (int i = 0; i < up; ++i) prefix += "..\\";
    return prefix + path;
}

}  // namespace

TXLSSheetRecords::TXLSSheetRecords(TXc12DataWorksheet& worksheet, TSheet& sheet, TExcelVersion version,
                                   TBIFFText8 text8, THyperlinkAddresses& addresses)
    : worksheet_(worksheet),
      sheet_(sheet),
      biff5_(version >= xvExcel50),
      biff8_(version >= xvExcel97),
      text8_(std::move(text8)),
      addresses_(addresses) {}

// ---- view ----

// Fields that BIFF5 lacks (the zoom factors) read as 0, which stands for the default zoom.
void TXLSSheetRecords::Window2(const TBIFFRecordView& r) {
    TXc12SheetView& v = worksheet_.SheetViews().GetItems(0);
    const uint16_t o = r.U16(0);
    v.TopLeftCell = MakeCellAreaCell(r.U16(4), r.U16(2));
    v.ColorId = int32_t(r.U32(6));
    const uint16_t zoom = biff8_ && r.Has(12, 2) ? r.U16(12) : 0;
    const uint16_t previewZoom = biff8_ && r.Has(10, 2) ? r.U16(10) : 0;
    if (zoom) v.ZoomScale = zoom;
    if (previewZoom) v.ZoomScaleSheetLayoutView = previewZoom;
    v.ShowFormulas = o & 0x01;
    v.ShowGridLines = o & 0x02;
    v.ShowRowColHeaders = o & 0x04;
    v.ShowZeros = o & 0x10;
    v.DefaultGridColor = o & 0x20;
    v.RightToLeft = o & 0x40;
    v.ShowOutlineSymbols = o & 0x80;
    v.TabSelected = o & 0x200;
    if (o & 0x08) v.Pane.State = kPaneFrozen;
    if (o & 0x800) worksheet_.CustomSheetViews().Add()->View = kPageBreakPreview;
}

// The split positions keep the record's units, as the model has them: columns and rows of a
// frozen pane, twips of a split one.
void TXLSSheetRecords::Pane(const TBIFFRecordView& r) {
    TXc12Pane& p = worksheet_.SheetViews().GetItems(0).Pane;
    const uint16_t x = r.U16(0), y = r.U16(2), row = r.U16(4), col = r.U16(6);
    const uint8_t active = r.U8(8);
    p.XSplit = x;
    p.YSplit = y;
    p.TopLeftCell = MakeCellAreaCell(col, row);
    p.ActivePane = active;
}

void TXLSSheetRecords::Selection(const TBIFFRecordView& r) {
    const uint8_t pane = r.U8(0);
    const uint16_t row = r.U16(1), col = r.U16(3), index = r.U16(5), count = r.U16(7);
    r.Need(9, 6 * size_t(count));
    TXc12Selection& s = *worksheet_.SheetViews().GetItems(0).Selection.Add();
    s.Pane = pane;
    s.ActiveCell = MakeCellAreaCell(col, row);
    s.ActiveCellId = index;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 9 + 6 * i;
        TCellArea* a = i == 0 ? s.Sqref.GetItems(0) : s.Sqref.Add();
        a->SetCorners(r.U8(at + 4), r.U16(at), r.U8(at + 5), r.U16(at + 2));
    }
}

// ---- printing ----

// Before BIFF5 the record ends after the options: the resolutions, the header and footer
// margins and the number of copies keep what the sheet had.
void TXLSSheetRecords::Setup(const TBIFFRecordView& r) {
    TXc12PageSetup& p = worksheet_.PageSetup();
    const uint16_t o = r.U16(10);
    p.PaperSize = uint8_t(r.U16(0));
    p.Scale = r.U16(2);
    p.FirstPageNumber = r.U16(4);
    p.FitToWidth = r.U16(6);
    p.FitToHeight = r.U16(8);
    if (biff5_) {
        p.HorizontalDpi = r.U16(12);
        p.VerticalDpi = r.U16(14);
        worksheet_.PageMargins().Header = r.F64(16);
        worksheet_.PageMargins().Footer = r.F64(24);
        p.Copies = r.U16(32);
    }
    p.PageOrder = o & 0x01;
    p.Orientation = o & 0x02 ? 1 : 2;
    p.BlackAndWhite = o & 0x08;
    p.Draft = o & 0x10;
    p.CellComments = !(o & 0x20) ? 0 : (o & 0x200) ? 2 : 1;
    p.Errors = uint8_t((o >> 10) & 3);
    if (o & 0x04) {  // the printer settings are not valid
        p.PaperSize = 9;
        p.Scale = 100;
        p.HorizontalDpi = p.VerticalDpi = 600;
        p.Copies = 1;
        p.Orientation = 1;
    }
}

void TXLSSheetRecords::Margin(uint16_t id, const TBIFFRecordView& r) {
    TXc12PageMargins& m = worksheet_.PageMargins();
    double* sides[] = {&m.Left, &m.Right, &m.Top, &m.Bottom};
    *sides[id - brLeftMargin] = r.F64(0);  // LEFT, RIGHT, TOP and BOTTOMMARGIN follow each other
}

// A break is kept as the model has it: the first row (or column) after the break, and the
// columns (or rows) it spans; a BIFF5 break spans the whole sheet.
void TXLSSheetRecords::PageBreaks(uint16_t id, const TBIFFRecordView& r) {
    const bool columns = id == brVerticalPageBreaks;
    TXc12PageBreaks& breaks = columns ? worksheet_.ColBreaks() : worksheet_.RowBreaks();
    const size_t count = r.U16(0);
    r.Need(2, count * (biff8_ ? 6 : 2));
    for (size_t i = 0; i < count; ++i) {
        TXc12Break* b = biff8_ ? breaks.Add(r.U16(2 + 6 * i), r.U16(4 + 6 * i), r.U16(6 + 6 * i))
                               : breaks.Add(r.U16(2 + 2 * i), 0, columns ? 65535 : 255);
        b->Man = true;
    }
}

void TXLSSheetRecords::HeaderFooter(uint16_t id, const TBIFFRecordView& r) {
    if (r.Length() == 0) return;
    std::string text;
    if (biff8_) {
        const size_t count = r.U16(0);
        if (count) {
            const size_t bytes = 1 + count * (r.U8(2) == 1 ? 2 : 1);
            const uint8_t* p = r.Bytes(2, bytes);
            text = BIFF8CharsToStr(std::string_view(reinterpret_cast<const char*>(p), bytes), count);
        }
    } else {
        const size_t count = r.U8(0);
        text = text8_(r.Bytes(1, count), count);
    }
    (id == brHeader ? worksheet_.HeaderFooter().OddHeader : worksheet_.HeaderFooter().OddFooter) = text;
}

void TXLSSheetRecords::PrintOption(uint16_t id, const TBIFFRecordView& r) {
    TXc12PrintOptions& p = worksheet_.PrintOptions();
    const bool on = r.U16(0) == 1;
    switch (id) {
        case brPrintHeaders: p.Headings = on; break;
        case brPrintGridlines: p.GridLines = on; break;
        case brGridSet: p.GridLinesSet = on; break;
        case brHCenter: p.HorizontalCentered = on; break;
        default: p.VerticalCentered = on; break;
    }
}

void TXLSSheetRecords::WSBool(const TBIFFRecordView& r) {
    const uint16_t v = r.U16(0);
    TXc12SheetPr& pr = worksheet_.SheetPr();
    pr.PageSetupPr.AutoPageBreaks = v & 0x0001;
    pr.PageSetupPr.FitToPage = v & 0x0100;
    pr.OutlinePr.ApplyStyles = v & 0x0020;
    pr.OutlinePr.SummaryBelow = v & 0x0040;
    pr.OutlinePr.SummaryRight = v & 0x0080;
}

// ---- links ----

void TXLSSheetRecords::Hyperlink(const TBIFFRecordView& r, const TBIFFNextRecord& next) {
    const int row1 = r.U16(0), row2 = r.U16(2), col1 = r.U16(4), col2 = r.U16(6);
    uint32_t flags = r.U32(28) & 0xFFFF;
    TLink link;
    link.Kind = link.TargetKind = LinkKind(flags);
    if (link.Kind) {
        size_t at = 32;
        // Some writers set the flags of texts they do not store: the moniker starts right away.
        if (IsClassId(r, at, kURLMoniker) || IsClassId(r, at, kFileMoniker))
            flags &= ~(kSiteGaveDisplay | kHasDisplay | kHasFrame);
        if (flags & kHasDisplay) link.Display = LinkString(r, at);
        if (flags & kHasFrame) link.Frame = LinkString(r, at);
        if (link.Kind == 1 || link.Kind == 2) {
            if (IsClassId(r, at, kURLMoniker)) link.TargetKind = 1;
            else if (IsClassId(r, at, kFileMoniker)) link.TargetKind = 2;
            r.Need(at, 16);
            at += 16;
        }
        switch (link.TargetKind) {
            case 1: {
                const size_t bytes = r.U32(at);
                link.Address = r.Utf16(at + 4, bytes / 2);
                r.Need(at + 4, bytes);
                at += 4 + bytes;
                break;
            }
            case 2: link.Address = FilePath(r, at); break;
            case 3: link.Address = LinkString(r, at); break;
            default: break;
        }
        if (flags & kHasLocation) {
            // The place in the workbook follows the target. A record that ends before it names
            // the place after the "#" of its display text.
            const size_t hash = link.Display.find('#', 1);
            if (r.Has(at, 4) || hash == std::string::npos)
                link.Location = LinkString(r, at);
            else
                link.Location = link.Display.substr(hash + 1);
            if (link.TargetKind == 4) link.Address = link.Location;
        }
    }
    std::vector<uint8_t> tip;
    if (next(ID_HLINKTOOLTIP, tip)) {
        const TBIFFRecordView t(tip, "HLINKTOOLTIP");
        if (t.Length() > 10) link.Tooltip = t.Utf16(10, (t.Length() - 10) / 2);
    }
    TXc12Hyperlink* h = worksheet_.Hyperlinks().Add();
    h->SetCorners(col1, row1, col2, row2);
    h->HyperlinkType = link.Kind;
    h->TargetType = link.TargetKind;
    h->Display = link.Display;
    h->TargetFrame = link.Frame;
    h->Location = link.Location;
    h->Tooltip = link.Tooltip;
    if (link.Kind) addresses_.emplace_back(h, link.Address);
}

// ---- ranges, protection, tab colour ----

void TXLSSheetRecords::MergedCells(const TBIFFRecordView& r) {
    const size_t count = r.U16(0);
    r.Need(2, 8 * count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* ref = r.Bytes(2 + 8 * i, 8);
        uint64_t key;
        std::memcpy(&key, ref, 8);
        if (!merged_.insert(key).second) continue;
        const TCellArea* a = AddRef8(sheet_.MergedCells, ref);
        worksheet_.MergedCells().Add(a->GetArea());
    }
}

// The record's flags say what a user may do on the protected sheet; the model's say what is
// locked, as a workbook package has them.
bool TXLSSheetRecords::FeatHdr(const TBIFFRecordView& r) {
    if (r.U16(12) != 2) return false;
    const uint16_t allowed = r.U16(19) & 0x7FFF;
    sheet_.SheetProtection = allowed;
    TXc12SheetProtection& p = worksheet_.SheetProtection();
    bool* locked[] = {&p.Objects,       &p.Scenarios,        &p.FormatCells, &p.FormatColumns, &p.FormatRows,
                      &p.InsertColumns, &p.InsertRows,       &p.InsertHyperlinks, &p.DeleteColumns,
                      &p.DeleteRows,    &p.SelectLockedCells, &p.Sort,       &p.AutoFilter,   &p.PivotTables,
                      &p.SelectUnlockedCells};
    for (int i = 0; i < 15; ++i) *locked[i] = !(allowed & (1 << i));
    return true;
}

void TXLSSheetRecords::SheetExt(const TBIFFRecordView& r) {
    const uint32_t color = r.U32(16);
    sheet_.TabColorIndex = uint8_t(color);
    IndexToXc12Color(int(color & 0x7F), worksheet_.SheetPr().TabColor);
}
