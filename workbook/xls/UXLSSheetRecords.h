// UXLSSheetRecords.h — the records of a worksheet substream beside its cells: the view (WINDOW2,
// PANE, SELECTION), printing (SETUP, margins, page breaks, header and footer, print options,
// WSBOOL), hyperlinks, merged cells, the enhanced sheet protection and the tab colour. Each
// handler decodes one record into the model worksheet, and into the BIFF sheet where that keeps
// the value too. None of them changes a cell. A record too short for its fields throws
// EFormatError; a hyperlink or a list of merged cells is then left out whole, the settings read
// before the failing field stay.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "UBIFFRecordView.h"
#include "UXc12Utils.h"

class TSheet;
class TXc12DataWorksheet;
class TXc12Hyperlink;

// The text of 8-bit characters of a BIFF5 record, in the workbook's code page.
using TBIFFText8 = std::function<std::string(const uint8_t* bytes, size_t count)>;
// Hyperlinks with the addresses they are to be given (TXc12Hyperlink::SetAddress) once every
// sheet of the workbook exists: the model tells a place in the workbook by its sheet's name.
using THyperlinkAddresses = std::vector<std::pair<TXc12Hyperlink*, std::string>>;

class TXLSSheetRecords {
public:
    // One per worksheet substream; neither the worksheet, the sheet nor the list of addresses is
    // owned.
    TXLSSheetRecords(TXc12DataWorksheet& worksheet, TSheet& sheet, TExcelVersion version, TBIFFText8 text8,
                     THyperlinkAddresses& addresses);
    TXLSSheetRecords(const TXLSSheetRecords&) = delete;
    TXLSSheetRecords& operator=(const TXLSSheetRecords&) = delete;

    void Window2(const TBIFFRecordView& r);
    void Pane(const TBIFFRecordView& r);
    void Selection(const TBIFFRecordView& r);
    void Setup(const TBIFFRecordView& r);
    // LEFTMARGIN to BOTTOMMARGIN (0x0026 to 0x0029).
    void Margin(uint16_t id, const TBIFFRecordView& r);
    // VERTICALPAGEBREAKS (0x001A) or HORIZONTALPAGEBREAKS (0x001B).
    void PageBreaks(uint16_t id, const TBIFFRecordView& r);
    // HEADER (0x0014) or FOOTER (0x0015).
    void HeaderFooter(uint16_t id, const TBIFFRecordView& r);
    // PRINTHEADERS, PRINTGRIDLINES, GRIDSET, HCENTER, VCENTER.
    void PrintOption(uint16_t id, const TBIFFRecordView& r);
    void WSBool(const TBIFFRecordView& r);
    // HLINK; the HLINKTOOLTIP record that follows it is taken from `next`. The link's address is
    // added to the list of addresses.
    void Hyperlink(const TBIFFRecordView& r, const TBIFFNextRecord& next);
    // Areas that the sheet has merged already are not added again.
    void MergedCells(const TBIFFRecordView& r);
    // FEATHDR: false (nothing read) unless it holds the enhanced protection of the sheet.
    bool FeatHdr(const TBIFFRecordView& r);
    void SheetExt(const TBIFFRecordView& r);

private:
    TXc12DataWorksheet& worksheet_;
    TSheet& sheet_;
    bool biff5_, biff8_;
    TBIFFText8 text8_;
    THyperlinkAddresses& addresses_;
    std::unordered_set<uint64_t> merged_;  // the merged areas so far, by their corners
};
