#include "UXLSReadXLSX.h"

#include <cstring>

#include "UException.h"
#include "UFormat.h"
#include "UOPCContainer.h"
#include "UStreams.h"
#include "UXLSReadStrings.h"
#include "UXLSReadStyles.h"
#include "UXPGDocXLSX.h"

// ---- the book ----

TXLSXBook::TXLSXBook() : SST(&StyleSheet) { StyleSheet.SetErrors(&Errors); }

void TXLSXBook::Clear() {
    Sheets.clear();
    Names.clear();
    SST.Clear();
    StyleSheet.Clear();
    Date1904 = false;
}

// ---- signatures ----

namespace {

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

void LoadWorkbookFile(TXLSXBook& book, const std::string& path) {
    TFileStream stream(path, TFileMode::OpenRead);
    if (IsZipStream(stream)) {
        TXLSReadXLSX reader(book);
        reader.LoadFromStream(stream);
        return;
    }
    if (IsCompoundStream(stream))
        throw EFormatError(Format("%s: Reading .xls workbooks is not available in this build", path.c_str()));
    throw EFormatError(Format("%s: File is not an Excel workbook", path.c_str()));
}

// ---- the reader ----

TXLSReadXLSX::TXLSReadXLSX(TXLSXBook& book)
    : book_(book), cells_(book.SST, book.StyleSheet, &book.Errors) {}

TXLSReadXLSX::~TXLSReadXLSX() = default;

void TXLSReadXLSX::XMLWarning(const std::string& text) { book_.Errors.Warning(text, XLSERR_XML_READ); }

void TXLSReadXLSX::LoadFromStream(TStream& stream) {
    book_.Clear();
    entries_.clear();
    opc_ = std::make_unique<TOPC_XLSX>();
    opc_->OpenRead(stream);
    ReadStyles();
    ReadSharedStrings();
    ReadWorkbook();
    ReadSheets();
    book_.SST.AfterLoad();
    opc_.reset();
}

void TXLSReadXLSX::ReadStyles() {
    std::unique_ptr<TStream> s = opc_->OpenStyles();
    if (!s) return;
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.LoadFromStream(*s);
    if (doc.GetStylesheet()->Available()) TXLSReadStyles(book_.StyleSheet, &book_.Errors).ReadStyleSheet(*doc.GetStylesheet());
}

void TXLSReadXLSX::ReadSharedStrings() {
    std::unique_ptr<TStream> s = opc_->OpenSharedStrings();
    if (!s) return;
    TXLSReadStrings strings(book_.SST, book_.StyleSheet);
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.GetSst()->OnStringItem = [&strings](TCT_Rst& item) { strings.ReadSharedString(item); };
    doc.LoadFromStream(*s);
}

void TXLSReadXLSX::ReadWorkbook() {
    std::unique_ptr<TStream> s = opc_->OpenWorkbook();
    if (!s) throw EFormatError("Can not find workbook in OPC");
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    doc.GetWorkbook()->definedNames->OnDefinedName = [this](TCT_DefinedName& n) {
        TXLSXDefinedName dn;
        dn.Name = n.name;
        dn.LocalSheetId = n.localSheetId;
        dn.Hidden = n.hidden;
        dn.Content = n.Text;
        book_.Names.push_back(std::move(dn));
    };
    doc.LoadFromStream(*s);
    TCT_Workbook& wb = *doc.GetWorkbook();
    if (!wb.Available()) throw EFormatError("The workbook part holds no workbook");
    book_.Date1904 = wb.workbookPr->Available() && wb.workbookPr->date1904;
    if (wb.sheets->Available())
        for (const auto& sh : wb.sheets->sheet) entries_.push_back({sh->name, sh->sheetId, sh->state, sh->r_id});
}

void TXLSReadXLSX::ReadSheets() {
    for (const TSheetEntry& e : entries_) {
        auto sheet = std::make_unique<TXLSXSheet>();
        sheet->Name = e.Name;
        // A sheet without an id gets the next one after those added before it.
        sheet->SheetId = e.SheetId > 0 ? e.SheetId : int(book_.Sheets.size()) + 1;
        sheet->State = e.State <= 2 ? e.State : 0;
        sheet->RId = e.RId;
        book_.Sheets.push_back(std::move(sheet));
    }
    cells_.SetDate1904(book_.Date1904);
    for (size_t i = 0; i < book_.Sheets.size(); ++i) {
        TXLSXSheet& sheet = *book_.Sheets[i];
        sheet.Cells = std::make_unique<TXLSCellMMU>(int(i), &book_.SST, &book_.StyleSheet);
        TOPCItem* item = opc_->Workbook()->FindById(sheet.RId);
        if (!item) throw EFormatError("Can not find worksheet in OPC");
        if (item->Type() == OPCRelType::Chartsheet) {
            sheet.Kind = xskChartsheet;
            item->SetUsedAll();
        } else if (item->Type() == OPCRelType::Worksheet) {
            sheet.Kind = xskWorksheet;
            ReadWorksheet(sheet, int(i));
        } else {
            // Dialog and macro sheets keep their place in the sheet list, without cells.
            sheet.Kind = xskOther;
            book_.Errors.Warning(Format("Sheet \"%s\" is not a worksheet (%s); it is kept without cells",
                                        sheet.Name.c_str(), item->Type().c_str()),
                                 XLSWARN_CELL_VALUE);
        }
    }
}

void TXLSReadXLSX::ReadWorksheet(TXLSXSheet& sheet, int index) {
    std::unique_ptr<TStream> s = opc_->OpenWorksheet(sheet.RId);
    struct TCloser {
        TOPC_XLSX& opc;
        ~TCloser() { opc.CloseSheet(); }
    } closer{*opc_};
    TXPGDocXLSX doc;
    doc.OnWarning = [this](const std::string& t) { XMLWarning(t); };
    cells_.BeginSheet(*sheet.Cells, index);
    cells_.Attach(doc);
    cells_.OnMergedCell = [&sheet](const TXLSCellArea& a) { sheet.MergedCells.push_back(a); };
    cells_.OnHyperlink = [this, &sheet](const TCT_Hyperlink& l, const TXLSCellArea& a) {
        TXLSXHyperlink h;
        h.Area = a;
        h.Address = l.r_id.empty() ? l.location : opc_->GetSheetRelTarget(sheet.RId, l.r_id);
        h.Location = l.location;
        h.Display = l.display;
        h.Tooltip = l.tooltip;
        sheet.Hyperlinks.push_back(std::move(h));
    };
    doc.LoadFromStream(*s);
    if (doc.GetWorksheet()->Available() && doc.GetWorksheet()->dimension->Available()) {
        TXLSCellArea dim;
        if (RefStrToCellArea(doc.GetWorksheet()->dimension->ref, dim)) sheet.Cells->SetDimension(dim);
    }
}
