// UXLSReadII.cpp — the record loop of the .xls reader with the handlers of the global and
// cell records.
#include "UXLSReadII.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UBIFF5.h"
#include "UBIFFFormulaFixup.h"
#include "UBIFFRecordIds.h"
#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UCodePage.h"
#include "UBIFFFormulaDecoder.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSCellMMU.h"
#include "UXLSCipher.h"
#include "UXLSErrorManager.h"
#include "UXLSSheetRecords.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Borders.h"
#include "UXc12DefinedNames.h"
#include "UXc12Fills.h"
#include "UXc12Fonts.h"
#include "UXc12Manager.h"
#include "UXc12NumberFormats.h"
#include "UXc12XF.h"

namespace {

bool IsBOF(uint16_t id) { return id == brBOF2 || id == brBOF3 || id == brBOF4 || id == brBOF; }

// Code page of a CODEPAGE record value; 0 when 8-bit text is to be widened byte by byte.
int CodePageOf(uint16_t value) {
    switch (value) {
        case 367: case 1200: return 0;
        case 32768: return 10000;
        case 32769: return 1252;
        default: return IsCodePageSupported(value) ? value : 0;
    }
}

// The data of one record and of the CONTINUE records that carry the rest of it (a shared
// string table, a long cached text), read across the record boundaries.
class TContinuedRecord {
public:
    explicit TContinuedRecord(const char* name) : name_(name) {}

    void Append(const uint8_t* data, size_t n) {
        data_.insert(data_.end(), data, data + n);
        ends_.push_back(data_.size());
    }
    size_t Size() const { return data_.size(); }
    size_t Left() const { return ends_[seg_] - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void NextRecord() {
        if (seg_ + 1 >= ends_.size()) throw EFormatError(Format("CONTINUE record is missing in %s", name_));
        ++seg_;
    }
    // `n` bytes into `out` (skipped when null), going on in the next records as needed.
    void Bytes(uint8_t* out, size_t n) {
        while (n) {
            while (Left() == 0) NextRecord();
            const size_t take = std::min(n, Left());
            if (out) std::memcpy(out, data_.data() + pos_, take), out += take;
            pos_ += take, n -= take;
        }
    }
    uint8_t U8() {
        uint8_t b;
        Bytes(&b, 1);
        return b;
    }
    uint16_t U16() {
        uint8_t b[2];
        Bytes(b, 2);
        return GetU16LE(b);
    }
    uint32_t U32() {
        uint8_t b[4];
        Bytes(b, 4);
        return GetU32LE(b);
    }
    // Appends `count` characters, 8-bit or UTF-16 as `wide` says. Characters that do not fit
    // the current record go on in the next one, which starts with an option byte giving their
    // width when `optionBytes` is set (BIFF8), and keeps the width otherwise.
    void Chars(std::u16string& out, size_t count, bool wide, bool optionBytes) {
        for (;;) {
            const size_t take = std::min(count, Left() / (wide ? 2 : 1));
            const uint8_t* p = data_.data() + pos_;
            for (size_t i = 0; i < take; ++i) out.push_back(wide ? char16_t(GetU16LE(p + 2 * i)) : char16_t(p[i]));
            pos_ += wide ? 2 * take : take;
            count -= take;
            if (count == 0) return;
            // An odd byte left where a UTF-16 unit would start: skip it.
            if (Left()) Bytes(nullptr, Left());
            NextRecord();
            if (optionBytes) wide = U8() & 1;
        }
    }

private:
    const char* name_;
    std::vector<uint8_t> data_;
    std::vector<size_t> ends_;  // end of each record's bytes in data_
    size_t seg_ = 0;
    size_t pos_ = 0;
};

// A record's data (`data`, `length`) and the CONTINUE records that follow it on the stream.
TContinuedRecord WithContinues(TXLSStream& stream, const uint8_t* data, size_t length, const char* name) {
    TContinuedRecord r(name);
    r.Append(data, length);
    std::vector<uint8_t> part;
    while (stream.PeekRecId() == brContinue) {
        TBIFFHeader h;
        if (stream.ReadHeader(h) < 4) break;
        part.resize(h.length);
        stream.ReadRecordData(part.data(), h.length);
        r.Append(part.data(), part.size());
    }
    return r;
}

}  // namespace

TXLSReadII::TXLSReadII(TBIFF5& container)
    : container_(container), manager_(*container.Manager()), stream_(std::make_unique<TXLSStream>()) {}

TXLSReadII::~TXLSReadII() = default;

// ---- record fields ----

void TXLSReadII::Need(int bytes) const {
    if (bytes > header_.length)
        throw EFormatError(Format("Record %.4X is too short: %d bytes, %d needed", header_.recId, header_.length, bytes));
}
uint8_t TXLSReadII::B(int at) const { return Need(at + 1), buffer_[size_t(at)]; }
uint16_t TXLSReadII::W(int at) const { return Need(at + 2), GetU16LE(buffer_.data() + at); }
uint32_t TXLSReadII::DW(int at) const { return Need(at + 4), GetU32LE(buffer_.data() + at); }
double TXLSReadII::F(int at) const { return Need(at + 8), GetF64LE(buffer_.data() + at); }

std::string TXLSReadII::Text8(const uint8_t* p, size_t n) const {
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    if (version_ < xvExcel97) {
        int cp = codePage_;
        if (cp == 0 && version_ < xvExcel50) cp = SystemAnsiCodePage();
        if (cp != 0 && cp != 1252 && cp != 28591) {
            try {
                return CodePageToUtf8(bytes, cp);
            } catch (const Exception&) {
                // Bytes the code page does not map are widened instead.
            }
        } else if (cp == 1252) {
            return CodePageToUtf8(bytes, 1252);
        }
    }
    return ByteCharsToStr(bytes, n);
}

std::string TXLSReadII::UnicodeText(int at, int count) const {
    if (count == 0) return std::string();  // the option byte may be left out then
    const bool wide = B(at) & 1;
    Need(at + 1 + count * (wide ? 2 : 1));
    const uint8_t* p = buffer_.data() + at + 1;
    if (!wide) return Text8(p, size_t(count));
    std::u16string units(size_t(count), u'\0');
    for (int i = 0; i < count; ++i) units[size_t(i)] = char16_t(GetU16LE(p + 2 * i));
    return Utf16ToUtf8(units);
}

std::string TXLSReadII::VersionText(int at, int count) const {
    if (version_ >= xvExcel97) return UnicodeText(at, count);
    Need(at + count);
    return Text8(buffer_.data() + at, size_t(count));
}

int TXLSReadII::XFOf(int fileXF) const {
    const int xf = fileXF + 1;
    return xf < manager_.StyleSheet().XFs().Count() ? xf : 0;
}

void TXLSReadII::Warn(const std::string& text, int code) {
    container_.Warnings.push_back(text);
    if (TXLSErrorManager* errors = manager_.Errors()) errors->Warning(text, code);
}

std::string TXLSReadII::CellName(int col, int row) const {
    return Format("cell %s of sheet \"%s\"", ColRowToRefStr(col, row).c_str(),
                  worksheet_ ? worksheet_->Name().c_str() : "");
}

// ---- storage ----

void TXLSReadII::ToStorage() { ToStorage(header_.recId, buffer_.data(), header_.length); }

// A template record that does not fit its place is a warning: the storage only keeps what a
// writer would need.
void TXLSReadII::ToStorage(uint16_t id, const uint8_t* data, int length) {
    try {
        storage_->UpdateDefault(id, uint16_t(length), data);
    } catch (const Exception& e) {
        Warn(Format("Record %.4X not kept: ", id) + e.what());
    }
}

void TXLSReadII::PlaceMarker(uint16_t marker) {
    try {
        storage_->PlaceMarker(marker);
    } catch (const Exception& e) {
        Warn(Format("Record group %.4X not placed: ", marker) + e.what());
    }
}

// ---- loading ----

void TXLSReadII::Read(std::istream* source) {
    worksheetIndex_ = -1;
    sheetNames_.clear();
    substreamPos_ = -1;
    stream_->SetExtraObjects(&container_.ExtraObjects());
    stream_->SetSourceStream(source);
    try {
        version_ = stream_->OpenRead(container_.Filename());
        if (version_ < xvExcel21 || version_ > xvExcel97)
            throw EFormatError("The file is not an Excel 2.1 to 2003 workbook: its first record is no known BOF");
        container_.SetVersion(version_);
        buffer_.assign(size_t(container_.MaxRecordLength()), 0);
        storage_ = &container_.Globals();
        TBIFFHeader first;
        if (stream_->ReadHeader(first) < 4) throw EFormatError("The workbook stream is empty");
        stream_->Seek(0, 0);
        if (version_ <= xvExcel40)
            OldWorksheetRoad(first.recId);
        else
            RecordLoop();
    } catch (...) {
        stream_->Close();
        SetHyperlinkAddresses();
        throw;
    }
    stream_->Close();
    SetHyperlinkAddresses();
}

void TXLSReadII::ReadData() {
    if (header_.length > buffer_.size()) buffer_.resize(header_.length);
    stream_->ReadRecordData(buffer_.data(), header_.length);
}

bool TXLSReadII::ReadNextIf(uint16_t id1, uint16_t id2) {
    const uint16_t next = stream_->PeekRecId();
    if (next == 0 || (next != id1 && next != id2)) return false;
    if (stream_->ReadHeader(header_) < 4) throw EFormatError("The file ends inside a record header");
    ReadData();
    return true;
}

// Passes over a substream nested in the current one (an embedded chart) or one that is not
// read (a chart sheet, a module), up to its EOF. With `keep`, its records after the BOF that
// opened it go there as read.
void TXLSReadII::SkipSubstream(TBaseRecordStorage* keep) {
    int depth = 0;
    TBIFFHeader h;
    while (stream_->ReadHeader(h) == 4) {
        header_ = h;
        if (h.length > buffer_.size()) buffer_.resize(h.length);
        if (IsBOF(h.recId)) {
            if (stream_->ReadUnencrypted(buffer_.data(), h.length) != h.length)
                throw EFormatError("The file ends inside a record");
            if (keep) keep->AddRec(h.recId, h.length, buffer_.data());
            ++depth;
            continue;
        }
        stream_->ReadRecordData(buffer_.data(), h.length);
        if (keep) keep->AddRec(h.recId, h.length, buffer_.data());
        if (h.recId == brEOF && depth-- == 0) return;
    }
}

void TXLSReadII::RecordLoop() {
    bool ended = false;
    const int64_t size = stream_->Size();
    int lastPercent = 0;
    if (container_.OnProgress) container_.OnProgress(container_, 0);
    while (!ended) {
        TBIFFHeader h;
        const int got = stream_->ReadHeader(h);
        if (got < 4) {
            // A stream that stops inside a header or a sheet was cut short: what was read is
            // not the whole workbook.
            if (got > 0 || inSubstream_)
                throw EFormatError(Format("The workbook is truncated: it ends at offset %lld inside %s",
                                          (long long)stream_->GetPosition(),
                                          got > 0 ? "a record header" : "a sheet"));
            // So was one that ends before the sheets its sheet list names.
            if (substreamPos_ + 1 < int(sheetNames_.size()))
                throw EFormatError(Format("The workbook is truncated: its sheet list names %d sheets, the stream "
                                          "ends at offset %lld after %d of them",
                                          int(sheetNames_.size()), (long long)stream_->GetPosition(),
                                          substreamPos_ + 1));
            break;
        }
        header_ = h;
        if (container_.OnProgress && size > 0) {
            const int percent = int(std::nearbyint(double(stream_->GetPosition() + h.length) / double(size) * 100));
            if (percent > lastPercent) container_.OnProgress(container_, lastPercent = percent);
        }
        try {
            if (h.recId & 0x8000) throw EFormatError("Bad record in file");
            if (!IsBOF(h.recId)) ReadData();
            if (inUserView_) {
                if (h.recId == brUserSViewEnd) inUserView_ = false;
                continue;
            }
            keepRaw_ = true;
            if (h.recId == brEOF) {
                keepRaw_ = false;
                ToStorage();
                sharedFormulas_.clear();
                arrays_.clear();
                inSubstream_ = false;
                worksheet_ = nullptr;
                cells_ = nullptr;
                sheet_ = nullptr;
                sheetRecords_.reset();
                if (sheetNames_.empty() || substreamPos_ >= int(sheetNames_.size()) - 1) ended = true;
            } else if (IsBOF(h.recId)) {
                keepRaw_ = false;
                RecBOF();
                // A chart sheet or module read to its end is a substream that ended.
                if (!inSubstream_ && substreamPos_ >= 0 &&
                    (sheetNames_.empty() || substreamPos_ >= int(sheetNames_.size()) - 1))
                    ended = true;
            } else {
                Dispatch();
            }
            if (keepRaw_) storage_->AddRec(h.recId, h.length, buffer_.data());
        } catch (const Exception& e) {
            throw EFormatError(Format("Error on reading record # %d, %.4X Offs: %.8X", recordCount_, h.recId,
                                      unsigned(stream_->GetPosition())) +
                               "\r" + e.what());
        }
        ++recordCount_;
    }
    if (container_.OnProgress) container_.OnProgress(container_, 100);
}

void TXLSReadII::RecBOF() {
    if (header_.length > buffer_.size()) buffer_.resize(header_.length);
    if (stream_->ReadUnencrypted(buffer_.data(), header_.length) != header_.length)
        throw EFormatError("The file ends inside a BOF record");
    if (inSubstream_) {
        // An embedded chart: its records belong to the drawing, which reads them after the load
        // from the sheet's kept records. The sheet around it goes on, with its shared and array
        // formulas.
        storage_->AddRec(header_.recId, header_.length, buffer_.data());
        SkipSubstream(storage_);
        return;
    }
    sharedFormulas_.clear();
    arrays_.clear();
    const uint16_t type = header_.length >= 4 ? W(2) : uint16_t(bstWorksheet);
    switch (type) {
        case bstGlobals: {
            if (header_.length > 256) throw EFormatError("Invalid BOF size");
            inSubstream_ = true;
            if (header_.length >= 6) PutU16LE(&buffer_[4], 6319);
            storage_ = &container_.Globals();
            ToStorage();
            break;
        }
        case bstWorksheet:
        case bstMacroSheet: {
            ++substreamPos_;
            if (substreamPos_ >= int(sheetNames_.size()))
                throw EFormatError("The workbook has more sheets than its sheet list names");
            inSubstream_ = true;
            const TSheetEntry& entry = sheetNames_[size_t(substreamPos_)];
            StartWorksheet(entry.Name, entry.Visibility);
            TSheet* sheet = container_.GetSheet(worksheetIndex_);
            sheet->SetSheetIndex(substreamPos_);
            storage_ = &sheet->Storage();
            ToStorage();
            break;
        }
        case bstModule:  // nothing of it is read
            ++substreamPos_;
            SkipSubstream();
            break;
        case bstChart:  // kept for the drawing layer
            ++substreamPos_;
            KeepChartSheet();
            break;
        case bstWorkspace:
            throw EFormatError("BIFF4 Workbook unhandled");
        default:
            inSubstream_ = true;
            break;
    }
}

void TXLSReadII::KeepChartSheet() {
    auto chart = std::make_unique<TChartSubstream>();
    chart->SheetIndex = substreamPos_;
    if (substreamPos_ < int(sheetNames_.size())) chart->Name = sheetNames_[size_t(substreamPos_)].Name;
    chart->Records.AddRec(header_.recId, header_.length, buffer_.data());
    SkipSubstream(&chart->Records);
    container_.ChartSheets().push_back(std::move(chart));
}

void TXLSReadII::Dispatch() {
    const uint16_t id = header_.recId;
    const bool biff5 = version_ >= xvExcel50;
    const bool biff8 = version_ >= xvExcel97;
    TXc12DataWorkbook& wb = manager_.Workbook();
    auto storageFrom5 = [&] {
        keepRaw_ = false;
        if (biff5) ToStorage();
    };
    switch (id) {
        case brDimensions2:
            keepRaw_ = false;
            break;
        case brInteger2: case brNumber2: case brLabel2:
            keepRaw_ = false;
            RecBIFF2Cell();
            break;
        case brFormula:
            keepRaw_ = false;
            RecFormula();
            break;
        case brFormula3: case brFormula4:
            keepRaw_ = false;
            RecOldFormula();
            break;
        case brCalcCount:
            storageFrom5();
            wb.CalcPr.IterateCount = W(0);
            break;
        case brCalcMode: {
            storageFrom5();
            const uint16_t v = W(0);
            if (v == 0) wb.CalcPr.CalcMode = 0;
            else if (v == 1) wb.CalcPr.CalcMode = 1;
            else if (v == 0xFFFF) wb.CalcPr.CalcMode = 2;
            break;
        }
        case brPrecision:
            storageFrom5();
            wb.CalcPr.FullPrecision = W(0) == 1;
            break;
        case brRefMode:
            storageFrom5();
            wb.CalcPr.RefMode = W(0) == 0 ? 1 : 0;
            break;
        case brDelta:
            storageFrom5();
            wb.CalcPr.IterateDelta = F(0);
            break;
        case brIteration:
            storageFrom5();
            wb.CalcPr.Iterate = W(0) == 1;
            break;
        case brProtect: case brFnGroupCount: case brDSF: case brProt4Rev: case brRecalcId:
            keepRaw_ = false;
            ToStorage();
            break;
        case brPassword:
            if (storage_ == &container_.Globals()) {
                keepRaw_ = false;
                ToStorage();
                wb.WorkbookProtection.WorkbookPassword = W(0);
            } else if (worksheet_) {
                worksheet_->SheetProtection().Password = W(0);
            }
            break;
        case brHeader: case brFooter:
            if (biff5) {
                PlaceMarker(0x8102);
                RecSheetRecord();
            }
            break;
        case brExternSheet: case brExternName: case brExternName4: case brSupBook:
            if (biff8) PlaceMarker(0x8003);
            RecExternal();
            break;
        case brName: case brName4:
            keepRaw_ = false;
            if (biff5) RecName();
            break;
        case brXCT:
            if (biff8) RecXCT();
            break;
        case brWindowProtect:
            storageFrom5();
            wb.WorkbookProtection.LockWindows = W(0) == 1;
            break;
        case brVerticalPageBreaks: case brHorizontalPageBreaks:
            PlaceMarker(0x8101);
            RecSheetRecord();
            break;
        case brNote:
            if (biff5)
                PlaceMarker(0x8106);
            else
                keepRaw_ = false;
            break;
        case brSelection:
            if (biff5)
                RecSheetRecord();
            else
                keepRaw_ = false;
            break;
        case brDateMode:
            storageFrom5();
            wb.WorkbookPr.Date1904 = W(0) == 1;
            break;
        case brLeftMargin: case brRightMargin: case brTopMargin: case brBottomMargin:
            if (biff5) {
                PlaceMarker(0x8103);
                RecSheetRecord();
            } else {
                keepRaw_ = false;
            }
            break;
        case brPrintHeaders: case brPrintGridlines: case brGridSet: case brHCenter: case brVCenter:
        case brSetup:
            storageFrom5();
            RecSheetRecord();
            break;
        case brGuts: case brHideObj:
            storageFrom5();
            break;
        case brFilePass:
            keepRaw_ = false;
            RecFilePass();
            break;
        case brFont: case brFont4:
            keepRaw_ = false;
            RecFont();
            break;
        case brWindow1:
            keepRaw_ = false;
            if (biff8 && storage_ == &container_.Globals()) RecWindow1();
            break;
        case brPane:
            RecSheetRecord();
            break;
        case brBackup:
            storageFrom5();
            wb.WorkbookPr.BackupFile = W(0) == 1;
            break;
        case brCodePage:
            storageFrom5();
            RecCodePage();
            break;
        case brDefColWidth:
            keepRaw_ = false;
            if (biff5 && worksheet_) {
                worksheet_->SheetFormatPr().BaseColWidth = W(0);
                ToStorage();
            }
            break;
        case brFileSharing:
            keepRaw_ = false;
            container_.SetFileSharing(buffer_.data(), header_.length);
            break;
        case brWriteAccess:
            keepRaw_ = false;
            RecWriteAccess();
            break;
        case brSaveRecalc:
            storageFrom5();
            wb.CalcPr.CalcOnSave = W(0) == 1;
            break;
        case brColInfo:
            keepRaw_ = false;
            RecColInfo();
            break;
        case brRKOld: case brRK:
            keepRaw_ = false;
            RecRK();
            break;
        case brWsBool:
            if (biff5 && worksheet_) {
                keepRaw_ = false;
                ToStorage();
                RecSheetRecord();
            }
            break;
        case brBoundSheet:
            keepRaw_ = false;
            RecBoundSheet();
            break;
        case brCountry:
            keepRaw_ = false;
            if (biff8) ToStorage();
            break;
        case brPalette:
            keepRaw_ = false;
            RecPalette();
            break;
        case brFilterMode: case brAutoFilterInfo:
            keepRaw_ = false;
            if (biff8) RecAutoFilter();
            break;
        case brMulRK:
            keepRaw_ = false;
            RecMulRK();
            break;
        case brMulBlank:
            keepRaw_ = false;
            RecMulBlank();
            break;
        case brRString:
            keepRaw_ = false;
            RecRString();
            break;
        case brDBCell: case brMsoDrawingSelection: case brExtSST: case brUserBView: case brBookExt:
        case brXFCRC: case brXFExt: case brCompat12: case brTableStyles: case brStyleExt: case brTheme:
        case brMTRSettings: case brCompressPictures: case brForceFullCalculation:
            keepRaw_ = false;
            break;
        case brBookBool:
            keepRaw_ = false;
            ToStorage();
            PlaceMarker(0x8001);
            wb.WorkbookPr.UpdateLinks = uint8_t((W(0) >> 5) & 3);
            wb.WorkbookPr.SaveExternalLinkValues = !(W(0) & 1);
            break;
        case brXF:
            keepRaw_ = false;
            RecXF();
            break;
        case brMergeCells:
            PlaceMarker(0x8106);
            RecSheetRecord();
            break;
        case brMsoDrawing:
            PlaceMarker(0x8106);
            break;
        case brMsoDrawingGroup:
            PlaceMarker(0x8004);
            break;
        case brSST:
            keepRaw_ = false;
            RecSST();
            break;
        case brLabelSST:
            keepRaw_ = false;
            RecLabelSST();
            break;
        case brUserSViewBegin:
            keepRaw_ = false;
            inUserView_ = true;
            break;
        case brCondFmt:
            RecConditionalFormat();
            break;
        case brDVal: case brDV:
            RecDataValidation();
            break;
        case brRefreshAll:
            keepRaw_ = false;
            ToStorage();
            wb.WorkbookPr.RefreshAllConnections = W(0) == 1;
            break;
        case brHLink:
            keepRaw_ = false;
            if (biff8) RecSheetRecord();
            break;
        case brDimensions:
            keepRaw_ = false;
            RecDimensions();
            break;
        case brBlank:
            keepRaw_ = false;
            RecBlank();
            break;
        case brNumber:
            keepRaw_ = false;
            RecNumber();
            break;
        case brLabel:
            keepRaw_ = false;
            RecLabel();
            break;
        case brBoolErr:
            keepRaw_ = false;
            RecBoolErr();
            break;
        case brRow:
            keepRaw_ = false;
            RecRow();
            break;
        case brIndex:
            keepRaw_ = false;
            if (!biff5 && worksheetIndex_ >= 0 && worksheetIndex_ < container_.Sheets().Count())
                storage_ = &container_.GetSheet(worksheetIndex_)->Storage();
            break;
        case brDefaultRowHeight:
            keepRaw_ = false;
            if (biff5 && worksheet_) {
                worksheet_->SheetFormatPr().DefaultRowHeight = W(2);
                ToStorage();
            }
            break;
        case brWindow2:
            keepRaw_ = false;
            if (biff5) {
                ToStorage();
                RecSheetRecord();
            }
            break;
        case brXF3: case brXF4:
            keepRaw_ = false;
            RecXFOld();
            break;
        case brStyle:
            keepRaw_ = false;
            {
                const uint16_t flags = W(0);
                int n = 4;
                if (!(flags & 0x8000) && header_.length > 4) {
                    const int count = W(2);
                    const int option = header_.length > 4 ? B(4) : 0;
                    n = count == 0 ? 4 : 4 + (option == 0 ? count + 1 : option == 1 ? 2 * count + 1 : count);
                }
                n = std::min<int>(n, header_.length);
                container_.Styles().emplace_back(buffer_.begin(), buffer_.begin() + n);
            }
            break;
        case brFormat:
            keepRaw_ = false;
            RecFormat();
            break;
        case brSheetExt: case brFeatHdr:
            RecSheetRecord();
            break;
        default:
            break;
    }
}

// ---- BIFF2 to BIFF4 worksheet files ----

void TXLSReadII::OldWorksheetRoad(uint16_t firstBof) {
    (void)firstBof;
    oldFormats_.assign(BIFF4NumberFormats.begin(), BIFF4NumberFormats.end());
    oldFormatBase_ = manager_.StyleSheet().NumFmts().Count();
    oldFormatCount_ = 0;
    const TExcelVersion fileVersion = version_;
    StartWorksheet("Sheet1", 0);
    container_.SetVersion(xvExcel50);
    version_ = fileVersion;
    bool first = true;
    for (;;) {
        TBIFFHeader h;
        if (stream_->ReadHeader(h) < 4)
            throw EFormatError(Format("The workbook is truncated: it ends at offset %lld before its EOF record",
                                      (long long)stream_->GetPosition()));
        header_ = h;
        ReadData();
        if (first) {
            first = false;
            if (header_.length >= 4 && W(2) == bstWorkspace) throw EFormatError("BIFF4 Workbook unhandled");
            if (header_.length >= 4 && W(2) != bstWorksheet)
                throw EFormatError("The file is an Excel 2 to 4 file of a kind that cannot be read (no worksheet)");
            continue;
        }
        switch (h.recId) {
            case brEOF: return;
            case brColInfo: RecColInfo(); break;
            case brPalette: RecPalette(); break;
            case brMulRK: RecMulRK(); break;
            case brMulBlank: RecMulBlank(); break;
            case brBlank: RecBlank(); break;
            case brNumber: RecNumber(); break;
            case brBoolErr: RecBoolErr(); break;
            case brRow: RecRow(); break;
            case brRK: RecRK(); break;
            case brXF3: case brXF4: RecXFOld(); break;
            case brLabel: {
                const int n = W(6);
                Need(8 + n);
                StoreText(W(2), W(0), XFOf(W(4)), Text8(buffer_.data() + 8, size_t(n)));
                break;
            }
            case brRString: RecRString(); break;
            case brFont4: RecFontOld(); break;
            case brFormat: case brFormat3: RecFormatOld(); break;
            case brBlank2: case brInteger2: case brNumber2: case brLabel2: case brBoolErr2: RecBIFF2Cell(); break;
            case brFormula: case brFormula3: case brFormula4: RecOldFormula(); break;
            case brCodePage: RecCodePage(); break;
            case brDateMode: manager_.Workbook().WorkbookPr.Date1904 = W(0) == 1; break;
            case brFilePass: RecFilePass(); break;
            // Page breaks, print options, page setup and the pane have the BIFF5 layout already.
            case brVerticalPageBreaks: case brHorizontalPageBreaks: case brPrintHeaders:
            case brPrintGridlines: case brPane: case brGridSet: case brHCenter: case brVCenter: case brSetup:
                RecSheetRecord();
                break;
            default: break;
        }
    }
}

void TXLSReadII::RecFontOld() {
    TXc12Fonts& fonts = manager_.StyleSheet().Fonts();
    if (fonts.Count() == 5) fonts.Add();
    const uint16_t height = W(0);
    const uint16_t options = W(2);
    TXc12Font* font = fonts.Add();
    font->SetSize(height / 20.0);
    TXc12FontStyles style = 0;
    if (options & 0x01) style |= FontStyleBit(xfsBold);
    if (options & 0x02) style |= FontStyleBit(xfsItalic);
    if (options & 0x08) style |= FontStyleBit(xfsStrikeOut);
    if (options & 0x10) style |= FontStyleBit(xfsOutline);
    if (options & 0x20) style |= FontStyleBit(xfsShadow);
    if (options & 0x40) style |= FontStyleBit(xfsCondense);
    if (options & 0x80) style |= FontStyleBit(xfsExtend);
    font->SetStyle(style);
    if (options & 0x04) font->SetUnderline(xulSingle);
    TXc12Color color;
    IndexToXc12Color(W(4), color);
    font->SetColor(color);
    const int n = B(6);
    Need(7 + n);
    font->SetName(Text8(buffer_.data() + 7, size_t(n)));
}

void TXLSReadII::RecFormatOld() {
    int at = header_.recId == brFormat ? 2 : 0;
    const int n = B(at);
    Need(at + 1 + n);
    const std::string text = Text8(buffer_.data() + at + 1, size_t(n));
    if (oldFormatCount_ >= int(oldFormats_.size())) oldFormats_.resize(size_t(oldFormatCount_) + 1);
    oldFormats_[size_t(oldFormatCount_++)] = text;
}

void TXLSReadII::RecXFOld() {
    TXc12DataStyleSheet& ss = manager_.StyleSheet();
    if (!oldFormatsStored_) {
        oldFormatsStored_ = true;
        for (size_t i = 0; i < oldFormats_.size() && oldFormatCount_ > 0; ++i)
            ss.NumFmts().SetFormatAt(oldFormats_[i], int(i) + oldFormatBase_);
    }
    const int font = B(0) + 1;
    const int fmt = B(1) + oldFormatBase_;
    TXc12XF* xf = ss.XFs().Add();
    ss.AssignDefaultParts(*xf);
    if (font < ss.Fonts().Count()) xf->SetFont(ss.Fonts().Items(font));
    if (oldFormatsStored_ && oldFormatCount_ > 0 && fmt < ss.NumFmts().Count())
        xf->SetNumberFormat(ss.NumFmts().ItemOrDefault(fmt));
    if (header_.length > 4) {
        const uint8_t align = B(4);
        TXc12CellAlignment* a = xf->GetAlignment();
        a->SetHorizAlignment(align & 7);
        if (align & 8) a->SetOptions(1);
        a->SetVertAlignment((align >> 4) & 3);
        const int orient = align >> 6;
        if (orient == 2) a->SetRotation(90);
        if (orient == 3) a->SetRotation(180);
    }
}

// ---- global records ----

// Worksheets and macro sheets become model worksheets; charts and modules do not.
static bool IsModelSheet(int kind) { return kind == 0 || kind == 1; }

// The sheet list only names the sheets: their BIFF sheets and model worksheets are made when
// their substreams start, so that a list of many sheets costs no more than its records.
void TXLSReadII::RecBoundSheet() {
    PlaceMarker(0x8002);
    const int n = B(6);
    const std::string name = VersionText(7, n);
    int modelIndex = 0;
    if (!sheetNames_.empty()) {
        const TSheetEntry& last = sheetNames_.back();
        modelIndex = last.ModelIndex + (IsModelSheet(last.Kind) ? 1 : 0);
    }
    sheetNames_.push_back({UniqueSheetName(name), B(4) & 3, B(5), modelIndex});
}

// Sheet names are looked up without regard to letter case. A name that repeats an earlier
// one in another case gets the first free suffix "_2", "_3", ..., as other spreadsheets
// rename it on import.
std::string TXLSReadII::UniqueSheetName(const std::string& name) {
    const std::string key = UnicodeUpperCase(name);
    const auto [taken, added] = takenNames_.emplace(key, name);
    if (added) return name;
    const std::string& earlier = taken->second;  // stays valid while the map grows
    // Suffixes below the one tried last for this name are all taken: start from there.
    int& suffix = nextSuffix_.try_emplace(key, 2).first->second;
    for (;; ++suffix) {
        std::string candidate = name + "_" + std::to_string(suffix);
        if (takenNames_.emplace(UnicodeUpperCase(candidate), candidate).second) {
            Warn(Format("sheet \"%s\" repeats the name of sheet \"%s\" and is read as \"%s\"", name.c_str(),
                        earlier.c_str(), candidate.c_str()),
                 XLSWARN_SHEET_RENAMED);
            ++suffix;
            return candidate;
        }
    }
}

void TXLSReadII::StartWorksheet(const std::string& name, int visibility) {
    TSheet* sheet = container_.Sheets().Add(0);
    sheet->SetName(name);
    sheet->SetHidden(THiddenState(std::min(visibility, 2)));
    sheet->SetRead(true);
    worksheet_ = manager_.Worksheets().Add(manager_.Worksheets().Count() + 1);
    worksheet_->SetName(name);
    worksheet_->SetState(TXc12Visibility(std::min(visibility, 2)));
    worksheetIndex_ = container_.Sheets().Count() - 1;
    cells_ = &worksheet_->Cells();
    sheet_ = sheet;
    sheetRecords_ = std::make_unique<TXLSSheetRecords>(
        *worksheet_, *sheet, version_, [this](const uint8_t* p, size_t n) { return Text8(p, n); },
        hyperlinkAddresses_);
}

void TXLSReadII::RecSST() {
    TContinuedRecord r = WithContinues(*stream_, buffer_.data(), header_.length, "SST");
    if (r.Size() < 8) throw EFormatError("SST record is too short");
    r.Bytes(nullptr, 4);
    const uint32_t unique = r.U32();
    TXc12DataSST& sst = manager_.SST();
    TXc12Fonts& fonts = manager_.StyleSheet().Fonts();
    std::u16string units;
    for (uint32_t i = 0; i < unique; ++i) {
        // Some writers count more strings than they store: the table ends with its data.
        if (r.AtEnd()) break;
        const uint16_t count = r.U16();
        const uint8_t option = r.U8();
        switch (option) {
            case 0: case 1: case 4: case 5: case 8: case 9: case 12: case 13: break;
            default: throw EFormatError(Format("STT: Unhandled string type in Read (%.2X)", option));
        }
        const int runs = option & 8 ? r.U16() : 0;
        const uint32_t phonetic = option & 4 ? r.U32() : 0;
        units.clear();
        r.Chars(units, count, option & 1, true);
        TXc12DynFontRunArray fontRuns;
        for (int k = 0; k < runs; ++k) {
            TXc12FontRun run;
            run.Index = r.U16();
            const int font = r.U16() + 1;
            run.Font = font < fonts.Count() ? fonts.Items(font) : fonts.GetDefaultFont();
            fontRuns.push_back(run);
        }
        for (uint32_t left = phonetic; left;) {
            const uint32_t step = std::min<uint32_t>(left, 1 << 20);
            r.Bytes(nullptr, step);
            left -= step;
        }
        if (runs)
            sst.AppendFormatted(Utf16ToUtf8(units), fontRuns);
        else
            sst.AppendUncompressed(units);
    }
}

void TXLSReadII::RecFont() {
    if (version_ <= xvExcel40) {
        RecFontOld();
        return;
    }
    TXc12Fonts& fonts = manager_.StyleSheet().Fonts();
    TXc12Font* font = fonts.Add();
    const int n = B(14);
    font->SetName(VersionText(15, n));
    font->SetCharset(B(12));
    font->SetFamily(B(11));
    TXc12FontStyles style = 0;
    if (W(6) >= 700) style |= FontStyleBit(xfsBold);
    if (W(2) & 0x02) style |= FontStyleBit(xfsItalic);
    if (W(2) & 0x08) style |= FontStyleBit(xfsStrikeOut);
    font->SetStyle(style);
    switch (B(10)) {
        case 1: font->SetUnderline(xulSingle); break;
        case 2: font->SetUnderline(xulDouble); break;
        case 0x21: font->SetUnderline(xulSingleAccount); break;
        case 0x22: font->SetUnderline(xulDoubleAccount); break;
        default: break;
    }
    const uint16_t sub = W(8);
    font->SetSubSuperscript(sub == 1 ? xssSuperscript : sub == 2 ? xssSubscript : xssNone);
    TXc12Color color;
    const uint16_t index = W(4);
    IndexToXc12Color(index < 256 ? index : 0, color);
    font->SetColor(color);
    font->SetSize(W(0) / 20.0);
    font->SetScheme(0);
    // Font index 4 is never used in a file: a placeholder keeps file font k at model k + 1.
    if (fonts.Count() == 5) fonts.Add();
}

void TXLSReadII::RecFormat() {
    if (version_ <= xvExcel40) {
        RecFormatOld();
        return;
    }
    std::string text;
    if (version_ >= xvExcel97)
        text = UnicodeText(4, W(2));
    else
        text = VersionText(3, B(2));
    manager_.StyleSheet().NumFmts().SetFormatAt(text, W(0));
}

void TXLSReadII::RecXF() {
    if (version_ < xvExcel50) return;
    TXc12DataStyleSheet& ss = manager_.StyleSheet();
    auto xf = std::make_unique<TXc12XF>(&ss.XFs());
    ss.AssignDefaultParts(*xf);
    const int font = W(0) + 1;
    if (font < ss.Fonts().Count()) xf->SetFont(ss.Fonts().Items(font));
    xf->SetNumberFormat(ss.NumFmts().ItemOrDefault(W(2)));
    xf->SetProtection(B(4) & 3);
    if (version_ >= xvExcel97) {
        Need(20);
        TXc12CellAlignment* a = xf->GetAlignment();
        const uint8_t align = B(6);
        a->SetHorizAlignment(align & 7);
        a->SetVertAlignment((align >> 4) & 7);
        a->SetRotation(B(7));
        const uint16_t ind = W(8);
        a->SetIndent(ind & 0x0F);
        a->SetOptions(uint8_t((align & 8 ? 1 : 0) | (ind & 0x10 ? 2 : 0)));
        const uint16_t lines = W(10), sideColors = W(12), fillColors = W(18);
        const uint32_t more = DW(14);
        TXc12Fill* fill = ss.Fills().Add();
        TXc12Color color;
        IndexToXc12Color(fillColors & 0x7F, color);
        fill->SetFgColor(color);
        IndexToXc12Color(std::min((fillColors >> 7) & 0x7F, 64), color);
        fill->SetBgColor(color);
        const uint32_t pattern = more >> 26;
        fill->SetPatternType(TXc12FillPattern(pattern <= 18 ? pattern : 0));
        xf->SetFill(fill);
        TXc12Border* border = ss.Borders().Add();
        auto side = [](TXc12BorderPr& pr, int colorIndex, int style) {
            IndexToXc12Color(colorIndex, pr.Color);
            pr.Style = TXc12CellBorderStyle(style <= 13 ? style : 0);
        };
        side(border->Left, sideColors & 0x7F, lines & 0x0F);
        side(border->Right, (sideColors >> 7) & 0x7F, (lines >> 4) & 0x0F);
        side(border->Top, int(more & 0x7F), (lines >> 8) & 0x0F);
        side(border->Bottom, int((more >> 7) & 0x7F), (lines >> 12) & 0x0F);
        border->SetOptions(uint8_t(sideColors >> 14));
        xf->SetBorder(border);
    }
    TXc12XF* added = ss.XFs().Items(ss.XFs().AddXF(std::move(xf)));
    if (ss.XFs().Count() <= 22) added->SetLocked(true);
    ss.XFEditor().AddRefXF(added);
}

void TXLSReadII::RecPalette() {
    const int count = std::min<int>(W(0), 58);
    Need(2 + 4 * count);
    TXc12IndexColorObjs& objs = manager_.StyleSheet().IndexedColors();
    while (objs.Count() < count + 8) objs.Add();
    for (int i = 0; i < count; ++i) {
        const uint32_t rgb = DW(2 + 4 * i);
        objs.Items(i + 8)->SetRGB(rgb);
        Xc12IndexColorPalette[size_t(i + 8)] = rgb;
    }
}

// The sheet a NAME record's sheet index (1-based position in the sheet list, 0 for the
// workbook) names, as the model's sheet index; -1 for the workbook. Model worksheets are
// made only when their substreams start, so the index comes from the sheet list.
int TXLSReadII::ModelSheetOf(int itab) const {
    if (itab <= 0) return -1;
    if (itab > int(sheetNames_.size())) return itab - 1;
    return sheetNames_[size_t(itab - 1)].ModelIndex;
}

void TXLSReadII::SyncFormulaNames() {
    TFormulaHandler& f = container_.Formulas();
    f.Biff8 = version_ >= xvExcel97;
    f.CodePage = codePage_;
    // Sheets are only ever appended: a list of the same length is current.
    if (f.SheetNames().size() != sheetNames_.size()) f.SetSheetNames(SheetNames());
}

std::vector<std::string> TXLSReadII::SheetNames() const {
    std::vector<std::string> names;
    for (const TSheetEntry& e : sheetNames_) names.push_back(e.Name);
    return names;
}

// A defined name goes to the model and, in record order (the order formula tokens count
// names in), to the formula handler. A name that cannot be read keeps its place there.
void TXLSReadII::RecName() {
    SyncFormulaNames();
    TInternalName& internal = *container_.Formulas().InternalNames().Add();
    try {
        const bool biff8 = version_ >= xvExcel97;
        const uint16_t options = W(0);
        const int nameLen = B(3);
        const int cce = W(4);
        const int itab = W(8);
        const int lens[4] = {B(10), B(11), B(12), B(13)};
        const bool wide = biff8 && (B(14) & 1);
        const int nameBytes = biff8 ? 1 + nameLen * (wide ? 2 : 1) : nameLen;
        Need(14 + nameBytes + cce);
        const bool builtIn = options & 0x20;
        int code = 0;
        if (builtIn && nameLen > 0) code = biff8 ? (wide ? W(15) : B(15)) : B(14);
        const std::string text = builtIn ? std::string() : biff8 ? UnicodeText(14, nameLen) : VersionText(14, nameLen);
        internal.SheetIndex = uint16_t(itab);
        internal.Options = uint16_t((builtIn ? 1 : 0) | (options & 0x08));
        if (builtIn) internal.NameBytes = std::string(1, char(0)) + char(code & 0xFF);
        else internal.SetName(text);

        // Array constants of the formula follow its tokens; the optional texts come after them.
        const uint8_t* tokens = buffer_.data() + 14 + nameBytes;
        const size_t rest = size_t(header_.length) - size_t(14 + nameBytes + cce);
        const bool texts = lens[0] || lens[1] || lens[2] || lens[3];
        const size_t extra = texts ? BIFFFormulaExtraSize(tokens, size_t(cce), tokens + cce, rest, biff8) : rest;
        std::vector<uint8_t> block;
        if (extra) {
            if (extra > 0xFFFF) throw EFormatError("Defined name formula is too long");
            block = {0xFE};
            AppendU16LE(block, uint16_t(extra));
        } else {
            block = {0xFF};
        }
        block.insert(block.end(), tokens, tokens + cce + extra);
        internal.Definition = block;

        TXLSNames& names = manager_.Workbook().DefinedNames();
        TXc12DefinedName* name;
        if (builtIn) {
            static const int kinds[13] = {0, -1, -1, 1, 2, 3, 4, 5, -1, -1, -1, -1, 6};
            const int kind = code < 13 ? kinds[code] : -1;
            name = names.AddBuiltIn(uint8_t(kind >= 0 ? kind : 4), ModelSheetOf(itab));
            if (kind < 0) name->OtherBuiltIn = uint8_t(code);
        } else {
            name = names.Add(text, ModelSheetOf(itab));
        }
        name->Hidden = options & 0x01;
        name->Function = options & 0x02;
        name->VbProcedure = options & 0x04;
        name->FunctionGroupId = (options >> 6) & 0x3F;
        name->Ptgs = std::move(block);
        if (!builtIn) {
            int at = int(14 + nameBytes + cce + extra);
            std::string* fields[4] = {&name->CustomMenu, &name->Description, &name->Help, &name->StatusBar};
            for (int k = 0; k < 4; ++k) {
                if (!lens[k]) continue;
                *fields[k] = VersionText(at, lens[k]);
                at += biff8 ? 1 + lens[k] * (B(at) & 1 ? 2 : 1) : lens[k];
            }
        }
    } catch (const Exception& e) {
        Warn(std::string("Defined name not read: ") + e.what());
    }
}

// SUPBOOK, EXTERNSHEET and EXTERNNAME records: the workbook's link table, or in a sheet of a
// BIFF5/BIFF7 workbook that sheet's own. A record that cannot be read is a warning: it only
// makes the text of formulas that use it less exact.
void TXLSReadII::RecExternal() {
    SyncFormulaNames();
    TFormulaHandler& f = container_.Formulas();
    const uint8_t* d = buffer_.data();
    const size_t n = header_.length;
    try {
        if (version_ >= xvExcel97) {
            switch (header_.recId) {
                case brSupBook: f.ExternalNames().AddSupBook(d, n); break;
                case brExternSheet: f.ExternalNames().AddExternSheets(d, n); break;
                default: f.ExternalNames().AddExternName(d, n); break;
            }
            return;
        }
        TExternalNames& list = worksheet_ ? f.LocalNames(substreamPos_) : f.ExternalNames();
        if (header_.recId == brExternSheet) {
            const int count = B(0);
            Need(1 + count);
            list.AddExternSheetBiff5(Text8(d + 1, size_t(count)), SheetNames());
        } else if (header_.recId != brSupBook) {
            list.AddExternName(d, n, false, codePage_);
        }
    } catch (const Exception& e) {
        Warn(Format("External reference record %.4X not read: ", header_.recId) + e.what());
    }
}

// XCT: the cached cells of one sheet of the last SUPBOOK, in the CRN records that follow.
void TXLSReadII::RecXCT() {
    const int count = std::abs(int16_t(W(0)));
    const int sheet = header_.length >= 4 ? W(2) : 0;
    std::vector<uint8_t> data;
    for (int i = 0; i < count && stream_->PeekRecId() == brCRN; ++i) {
        TBIFFHeader h;
        if (stream_->ReadHeader(h) < 4 || h.recId != brCRN) throw EFormatError("CRN record missing");
        data.resize(h.length);
        stream_->ReadRecordData(data.data(), h.length);
        try {
            container_.Formulas().ExternalNames().AddCRN(sheet, data.data(), data.size());
        } catch (const Exception& e) {
            Warn(std::string("Cached external cells not read: ") + e.what());
        }
    }
}

void TXLSReadII::RecWindow1() {
    ToStorage();
    TXc12BookViews& views = manager_.Workbook().BookViews;
    if (views.Count() == 0) views.Add();
    TXc12BookView& v = views.GetItems(0);
    v.XWindow = int16_t(W(0));
    v.YWindow = int16_t(W(2));
    v.WindowWidth = W(4);
    v.WindowHeight = W(6);
    v.ActiveTab = W(10);
    v.FirstSheet = W(12);
    v.TabRatio = W(16);
    const uint8_t o = B(8);
    v.Visibility = o & 1;
    v.Minimized = o & 2;
    v.ShowHorizontalScroll = o & 8;
    v.ShowVerticalScroll = o & 16;
    v.ShowSheetTabs = o & 32;
    v.AutoFilterDateGrouping = true;
}

void TXLSReadII::RecWriteAccess() {
    std::vector<uint8_t> data(buffer_.begin(), buffer_.begin() + header_.length);
    if (version_ < xvExcel97 && !data.empty()) {
        // Count byte and 8-bit characters: brought to the count word and option byte layout.
        data.insert(data.begin() + 1, 2, uint8_t(0));
        data[1] = 0, data[2] = 0;
        data.resize(std::max<size_t>(data.size() - 2, 3));
    }
    if (data.size() < 112) data.resize(112, 0x20);
    if (data.size() > 0xFFFF) data.resize(0xFFFF);
    const int n = GetU16LE(data.data());
    const bool wide = data[2] & 1;
    if (3 + size_t(n) * (wide ? 2 : 1) <= data.size()) {
        const uint8_t* p = data.data() + 3;
        if (wide) {
            std::u16string units;
            for (int i = 0; i < n; ++i) units.push_back(char16_t(GetU16LE(p + 2 * i)));
            manager_.Workbook().FileSharing.UserName = Utf16ToUtf8(units);
        } else {
            manager_.Workbook().FileSharing.UserName = Text8(p, size_t(n));
        }
    }
    ToStorage(brWriteAccess, data.data(), int(data.size()));
}

void TXLSReadII::RecCodePage() {
    codePage_ = CodePageOf(W(0));
    container_.Formulas().CodePage = codePage_;
}

void TXLSReadII::RecFilePass() {
    TXLSPasswordRequest request;
    request.hasPassword = !manager_.Password.empty() || bool(manager_.OnPassword);
    request.password = manager_.Password;
    if (manager_.OnPassword)
        request.onPassword = [this](std::string& password) { manager_.OnPassword(manager_, password); };
    // The detail names the encryption found; it stays in the message whether or not the
    // error manager raises it.
    request.onError = [this](int code, const std::string& detail) {
        if (TXLSErrorManager* errors = manager_.Errors()) errors->Error(detail, code);
        std::string message = Format("E%d: %s", code, XLSEncryptionErrorText(code));
        if (!detail.empty()) message += " (" + detail + ")";
        throw EXLSError(message);
    };
    const std::string password = HandleFilePass(*stream_, buffer_.data(), header_.length, request);
    container_.SetPassword(password);
}

// ---- cells ----

void TXLSReadII::StoreNumber(int col, int row, int xf, double value) {
    if (!cells_) return;
    if (manager_.DirectRead) {
        TXLSEventCell& c = manager_.EventCell();
        c.Reset(), c.SheetIndex = worksheetIndex_, c.SheetName = worksheet_->Name();
        c.SetCol(col), c.SetRow(row), c.SetAsFloat(value);
        manager_.DoReadCell();
        return;
    }
    cells_->StoreFloat(col, row, value, xf);
}

void TXLSReadII::StoreText(int col, int row, int xf, const std::string& text) {
    if (!cells_) return;
    if (manager_.DirectRead) {
        TXLSEventCell& c = manager_.EventCell();
        c.Reset(), c.SheetIndex = worksheetIndex_, c.SheetName = worksheet_->Name();
        c.SetCol(col), c.SetRow(row), c.SetAsString(text);
        manager_.DoReadCell();
        return;
    }
    cells_->StoreString(col, row, text, xf);
}

void TXLSReadII::StoreBoolean(int col, int row, int xf, bool value) {
    if (!cells_) return;
    if (manager_.DirectRead) {
        TXLSEventCell& c = manager_.EventCell();
        c.Reset(), c.SheetIndex = worksheetIndex_, c.SheetName = worksheet_->Name();
        c.SetCol(col), c.SetRow(row), c.SetAsBoolean(value);
        manager_.DoReadCell();
        return;
    }
    cells_->StoreBoolean(col, row, value, xf);
}

void TXLSReadII::StoreErrorCode(int col, int row, int xf, uint8_t code) {
    if (cells_) StoreError(col, row, xf, CellErrorOf(code, col, row));
}

void TXLSReadII::StoreError(int col, int row, int xf, TXc12CellError error) {
    if (!cells_) return;
    if (manager_.DirectRead) {
        TXLSEventCell& c = manager_.EventCell();
        c.Reset(), c.SheetIndex = worksheetIndex_, c.SheetName = worksheet_->Name();
        c.SetCol(col), c.SetRow(row), c.SetAsError(error);
        manager_.DoReadCell();
        return;
    }
    cells_->StoreError(col, row, error, xf);
}

// An error code without a name stays an error, shown as #N/A as other spreadsheets show it.
TXc12CellError TXLSReadII::CellErrorOf(uint8_t code, int col, int row) {
    const TXc12CellError error = BIFFErrorToCellError(code);
    if (error != errUnknown) return error;
    Warn(Format("code 0x%.2X in %s", code, CellName(col, row).c_str()), XLSWARN_ERROR_CODE);
    return errNA;
}

void TXLSReadII::RecBlank() {
    if (cells_) cells_->StoreBlank(W(2), W(0), XFOf(W(4)));
}

void TXLSReadII::RecMulBlank() {
    const int row = W(0), first = W(2);
    const int n = (header_.length - 6) / 2;
    for (int i = 0; i < n && cells_; ++i) cells_->StoreBlank(first + i, row, XFOf(W(4 + 2 * i)));
}

void TXLSReadII::RecNumber() { StoreNumber(W(2), W(0), XFOf(W(4)), F(6)); }

void TXLSReadII::RecRK() { StoreNumber(W(2), W(0), XFOf(W(4)), DecodeRK(DW(6))); }

void TXLSReadII::RecMulRK() {
    const int row = W(0), first = W(2);
    const int n = (header_.length - 6) / 6;
    for (int i = 0; i < n; ++i) StoreNumber(first + i, row, XFOf(W(4 + 6 * i)), DecodeRK(DW(6 + 6 * i)));
}

void TXLSReadII::RecLabelSST() {
    const int col = W(2), row = W(0), xf = XFOf(W(4));
    const uint32_t index = DW(6);
    if (!cells_) return;
    if (index >= uint32_t(manager_.SST().Count())) {
        Warn(Format("index %u of a table of %d strings in %s", index, manager_.SST().Count(), CellName(col, row).c_str()),
             XLSWARN_SST_INDEX);
        StoreText(col, row, xf, std::string());
        return;
    }
    if (manager_.DirectRead) {
        StoreText(col, row, 0, manager_.SST().GetItemText(int(index)));
        return;
    }
    cells_->StoreSSTIndex(col, row, int(index), xf);
}

void TXLSReadII::RecLabel() {
    const int n = W(6);
    std::string text;
    if (version_ >= xvExcel97) {
        text = n ? UnicodeText(8, n) : std::string();
    } else if (header_.length > 8 && B(8) == 0 && header_.length >= 9 + n) {
        text = Text8(buffer_.data() + 9, size_t(n));
    } else if (header_.length > 8 && B(8) == 1 && header_.length >= 9 + 2 * n) {
        std::u16string units;
        for (int i = 0; i < n; ++i) units.push_back(char16_t(W(9 + 2 * i)));
        text = Utf16ToUtf8(units);
    } else {
        Need(8 + n);
        text = Text8(buffer_.data() + 8, size_t(n));
    }
    StoreText(W(2), W(0), XFOf(W(4)), text);
}

// A label with formatting runs; the runs are not kept.
void TXLSReadII::RecRString() {
    const int n = W(6);
    const std::string text = version_ >= xvExcel97 ? UnicodeText(8, n) : (Need(8 + n), Text8(buffer_.data() + 8, size_t(n)));
    StoreText(W(2), W(0), XFOf(W(4)), text);
}

void TXLSReadII::RecBoolErr() {
    const int col = W(2), row = W(0), xf = XFOf(W(4));
    if (B(7))
        StoreErrorCode(col, row, xf, B(6));
    else
        StoreBoolean(col, row, xf, B(6) != 0);
}

// BIFF2 cells: column byte at 2, three attribute bytes, no XF.
void TXLSReadII::RecBIFF2Cell() {
    const int row = W(0), col = B(2);
    switch (header_.recId) {
        case brBlank2:
            if (cells_) cells_->StoreBlank(col, row, 0);
            break;
        case brInteger2: StoreNumber(col, row, 0, W(7)); break;
        case brNumber2: StoreNumber(col, row, 0, F(7)); break;
        case brBoolErr2:
            if (B(8))
                StoreErrorCode(col, row, 0, B(7));
            else
                StoreBoolean(col, row, 0, B(7) != 0);
            break;
        default: {
            const int n = B(7);
            Need(8 + n);
            StoreText(col, row, 0, Text8(buffer_.data() + 8, size_t(n)));
            break;
        }
    }
}

// BIFF2 to BIFF4 formulas keep their cached value; their tokens are not stored.
void TXLSReadII::RecOldFormula() {
    const bool biff2 = header_.recId == brFormula;
    const int row = W(0), col = biff2 ? B(2) : W(2);
    const int xf = biff2 ? 0 : XFOf(W(4));
    const int res = biff2 ? 7 : 6;
    Need(res + 8);
    if (B(res + 6) == 0xFF && B(res + 7) == 0xFF && B(res) < 4) {
        switch (B(res)) {
            case 0:
                if (ReadNextIf(brString, brString2)) StoreText(col, row, xf, StringRecordText());
                break;
            case 1: StoreBoolean(col, row, xf, B(res + 2) != 0); break;
            case 2: StoreErrorCode(col, row, xf, B(res + 2)); break;
            default: StoreText(col, row, xf, std::string()); break;
        }
        return;
    }
    StoreNumber(col, row, xf, F(res));
}

void TXLSReadII::RecFormula() {
    if (version_ <= xvExcel40) return RecOldFormula();
    Need(22);
    const int row = W(0), col = W(2), xf = XFOf(W(4));
    const bool sharedFlag = W(14) & 0x08;
    const bool special = B(12) == 0xFF && B(13) == 0xFF && B(6) < 4;
    const uint8_t resultType = B(6), resultByte = B(8);
    const double number = special ? 0 : F(6);
    // A formula whose only token is ptgExp takes its tokens from the shared or array formula
    // that starts at the cell the token names. A ptgExp cut short names no cell: the formula
    // keeps its own tokens and its cached value.
    const bool expToken = header_.length >= 27 && B(22) == 0x01;
    const int anchorRow = expToken ? W(23) : 0, anchorCol = expToken ? W(25) : 0;
    // The tokens and the extra data after them, copied before the records that follow are
    // read into the buffer.
    std::vector<uint8_t>& ptgs = scratch_;  // reused: no allocation per cell
    const int bytes = header_.length - 22;
    int cce = std::min<int>(W(20), bytes);
    ptgs.assign(buffer_.begin() + 22, buffer_.begin() + 22 + bytes);
    size_t extra = size_t(bytes - cce);
    TXLSFormulaHelper* f = cells_ && !manager_.DirectRead ? &cells_->FormulaHelper() : nullptr;
    enum { kNormal, kMaster, kMember } kind = kNormal;
    int area[4] = {0, 0, 0, 0};
    bool calcAlways = false;
    bool fallback = false;

    bool shared = sharedFlag && expToken;
    if (stream_->PeekRecId() == brShrFmla || stream_->PeekRecId() == brShrFmlaOld)
        shared = ReadSharedFormula(expToken, sharedFlag, col, row) || shared;
    if (shared) {
        const TSharedFormula* found = FindSharedFormula(anchorCol, anchorRow);
        std::string problem;
        if (found) {
            ptgs = found->Ptgs;
            try {
                FixupSharedFormula(version_ >= xvExcel97, ptgs.data(), int(ptgs.size()), row, col);
            } catch (const Exception& e) {
                problem = e.what();
            }
        } else {
            problem = "no shared formula covers the cell";
        }
        if (!problem.empty()) {
            Warn(Format("Fixup error in shared formula at C=%d,R=%d (%s): ", col, row, ColRowToRefStr(col, row).c_str()) +
                 problem);
            f = nullptr;  // the cached value is stored as a plain cell
            fallback = true;
        }
        cce = int(ptgs.size());
        extra = 0;
    } else if (expToken) {
        if (ReadNextIf(brArray)) {
            Need(14);
            pendingArray_.assign(buffer_.begin(), buffer_.begin() + header_.length);
            const std::vector<uint8_t>& a = pendingArray_;
            const int n = std::min<int>(GetU16LE(a.data() + 12), int(a.size()) - 14);
            ptgs.assign(a.begin() + 14, a.end());
            cce = n;
            extra = a.size() - 14 - size_t(n);
            area[0] = a[4], area[1] = GetU16LE(a.data()), area[2] = a[5], area[3] = GetU16LE(a.data() + 2);
            calcAlways = GetU16LE(a.data() + 6) & 1;
            kind = kMaster;
            arrays_[CellKey(area[0], area[1])] = {area[1], area[3], area[0], area[2]};
        } else if (IsArrayMember(anchorCol, anchorRow, col, row)) {
            kind = kMember;
            area[0] = anchorCol, area[1] = anchorRow;
        }
    }
    if (kind == kNormal && !special && cce == 0 && !fallback) return;

    // The cached result; a text result is in the STRING record that follows.
    std::string text;
    if (special && resultType == 0) {
        if (!ReadNextIf(brString, brString2)) return;
        text = StringRecordText();
    }
    const TXc12CellError error = special && resultType == 2 ? CellErrorOf(resultByte, col, row) : errUnknown;
    if (!f) {
        if (!special)
            StoreNumber(col, row, xf, number);
        else if (resultType == 1)
            StoreBoolean(col, row, xf, resultByte != 0);
        else if (resultType == 2)
            StoreError(col, row, xf, error);
        else
            StoreText(col, row, xf, text);
        return;
    }
    f->Clear();
    f->Col = col, f->Row = row, f->XF = xf;
    if (kind == kMember) {
        f->FormulaType = xcftArrayChild97;
        f->ParentCol = area[0], f->ParentRow = area[1];
    } else {
        if (kind == kMaster) {
            f->SetRefArea(area[0], area[1], area[2], area[3]);
            f->FormulaType = xcftArray;
            if (calcAlways) f->Options |= 1;
        }
        if (extra)
            f->SetPtgsAndExtra(ptgs.data(), size_t(cce), extra);
        else
            f->SetPtgs(ptgs.data(), size_t(cce));
    }
    if (!special)
        f->SetAsFloat(number);
    else if (resultType == 1)
        f->SetAsBoolean(resultByte != 0);
    else if (resultType == 2)
        f->SetErrorValue(error);
    else
        f->SetAsString(text);
    cells_->StoreFormula();
}

// A SHRFMLA follows the first cell of its range, which writers do not always mark as shared.
bool TXLSReadII::ReadSharedFormula(bool expToken, bool sharedFlag, int col, int row) {
    if (!ReadNextIf(brShrFmla, brShrFmlaOld)) return false;
    if (!expToken) {
        Warn(Format("a shared formula follows %s, whose formula is not shared; the shared formula is skipped",
                    CellName(col, row).c_str()),
             XLSWARN_SHARED_FORMULA);
        return false;
    }
    TSharedFormula sf;
    sf.FirstRow = W(0), sf.LastRow = W(2), sf.FirstCol = B(4), sf.LastCol = B(5);
    const int n = W(8);
    Need(10 + n);
    sf.Ptgs.assign(buffer_.begin() + 10, buffer_.begin() + 10 + n);
    sharedFormulas_.push_back(std::move(sf));
    if (!sharedFlag)
        Warn(Format("a shared formula follows %s, which is not marked shared; the shared formula is applied",
                    CellName(col, row).c_str()),
             XLSWARN_SHARED_FORMULA);
    return true;
}

// Ranges of a sheet's shared formulas do not overlap, and a cell mostly belongs to one of the
// latest: the search runs from the end so that it stays short.
const TXLSReadII::TSharedFormula* TXLSReadII::FindSharedFormula(int col, int row) const {
    for (auto it = sharedFormulas_.rbegin(); it != sharedFormulas_.rend(); ++it)
        if (row >= it->FirstRow && row <= it->LastRow && col >= it->FirstCol && col <= it->LastCol) return &*it;
    return nullptr;
}

// Arrays are found by the cell their members name, so a member stays one when another array
// formula starts between it and its own.
bool TXLSReadII::IsArrayMember(int anchorCol, int anchorRow, int col, int row) const {
    const auto it = arrays_.find(CellKey(anchorCol, anchorRow));
    if (it == arrays_.end()) return false;
    const TArrayArea& a = it->second;
    return row >= a.FirstRow && row <= a.LastRow && col >= a.FirstCol && col <= a.LastCol;
}

std::string TXLSReadII::StringRecordText() {
    TContinuedRecord r = WithContinues(*stream_, buffer_.data(), header_.length, "STRING");
    const bool biff2 = header_.recId == brString2;
    const size_t n = biff2 ? r.U8() : r.U16();
    if (n == 0) return std::string();  // the option byte may be left out then
    if (version_ >= xvExcel97 && !biff2) {
        std::u16string units;
        const bool wide = r.U8() & 1;
        r.Chars(units, n, wide, true);
        return Utf16ToUtf8(units);
    }
    std::vector<uint8_t> bytes(n);
    r.Bytes(bytes.data(), n);
    return Text8(bytes.data(), n);
}

void TXLSReadII::RecRow() {
    if (!cells_) return;
    const int row = W(0);
    const uint8_t options = B(12);
    int xf = 0;
    if (options & 0x80) {
        xf = XFOf(W(14) & 0x0FFF);
    }
    TXLSRowRecord rec = cells_->AddRow(row, xf);
    rec.SetHeight(W(6));
    rec.SetOutlineLevel(options & 7);
    rec.SetFlags(uint8_t((options & 0x10 ? 4 : 0) | (options & 0x20 ? 1 : 0) | (options & 0x40 ? 2 : 0)));
}

void TXLSReadII::RecColInfo() {
    if (!worksheet_) return;
    TXc12DataStyleSheet& ss = manager_.StyleSheet();
    const int xf = XFOf(W(6));
    TXc12XF* style = ss.XFs().Items(xf);
    ss.XFEditor().AddRefXF(style);
    TXc12Column* c = worksheet_->Columns().Add(style);
    c->Min = W(0);
    c->Max = W(2);
    c->Width = W(4) / 255.0;
    const uint16_t options = W(8);
    c->OutlineLevel = uint8_t((options >> 8) & 7);
    c->Options = uint8_t((options & 1 ? 1 : 0) | (options & 2 ? 4 : 0) | (options & 0x1000 ? 0x10 : 0));
}

void TXLSReadII::RecDimensions() {
    if (version_ < xvExcel50) return;
    std::vector<uint8_t> d;
    if (version_ >= xvExcel97) {
        Need(14);
        d.assign(buffer_.begin(), buffer_.begin() + 14);
    } else {
        Need(8);
        d.assign(14, 0);
        const uint16_t r1 = W(0), r2 = W(2), c1 = W(4), c2 = W(6);
        PutU16LE(&d[0], r1);
        PutU16LE(&d[4], r2);
        PutU16LE(&d[8], c1);
        PutU16LE(&d[10], c2);
    }
    const int firstRow = int(GetU32LE(d.data())), afterRow = int(GetU32LE(d.data() + 4));
    const int firstCol = GetU16LE(d.data() + 8), afterCol = GetU16LE(d.data() + 10);
    if (cells_) cells_->SetDimension(MakeCellArea(firstCol, firstRow, afterCol - 1, afterRow - 1));
    ToStorage(brDimensions, d.data(), 14);
}

// ---- sheet records beside the cells ----

namespace {

const char* RecordName(uint16_t id) {
    switch (id) {
        case brHeader: return "HEADER";
        case brFooter: return "FOOTER";
        case brVerticalPageBreaks: return "VERTICALPAGEBREAKS";
        case brHorizontalPageBreaks: return "HORIZONTALPAGEBREAKS";
        case brSelection: return "SELECTION";
        case brLeftMargin: return "LEFTMARGIN";
        case brRightMargin: return "RIGHTMARGIN";
        case brTopMargin: return "TOPMARGIN";
        case brBottomMargin: return "BOTTOMMARGIN";
        case brPrintHeaders: return "PRINTHEADERS";
        case brPrintGridlines: return "PRINTGRIDLINES";
        case brPane: return "PANE";
        case brWsBool: return "WSBOOL";
        case brGridSet: return "GRIDSET";
        case brHCenter: return "HCENTER";
        case brVCenter: return "VCENTER";
        case brFilterMode: return "FILTERMODE";
        case brAutoFilterInfo: return "AUTOFILTERINFO";
        case brSetup: return "SETUP";
        case brMergeCells: return "MERGEDCELLS";
        case brCondFmt: return "CONDFMT";
        case brDVal: return "DVAL";
        case brHLink: return "HLINK";
        case brDV: return "DV";
        case brWindow2: return "WINDOW2";
        case brSheetExt: return "SHEETEXT";
        case brFeatHdr: return "FEATHDR";
        default: return "BIFF";
    }
}

}  // namespace

TBIFFRecordView TXLSReadII::View() const {
    return TBIFFRecordView(buffer_.data(), header_.length, RecordName(header_.recId));
}

bool TXLSReadII::SheetPart(int code, const std::function<void()>& handler) {
    if (!sheetRecords_) return false;
    try {
        handler();
    } catch (const Exception& e) {
        Warn(Format("%s record of sheet \"%s\": ", RecordName(header_.recId), worksheet_->Name().c_str()) + e.what(),
             code);
    }
    return true;
}

bool TXLSReadII::NextRecord(uint16_t id, std::vector<uint8_t>& data) {
    if (stream_->PeekRecId() != id) return false;
    TBIFFHeader h;
    if (stream_->ReadHeader(h) < 4) return false;
    data.resize(h.length);
    stream_->ReadRecordData(data.data(), h.length);
    return true;
}

// The view, print, link, merged-cell, protection and tab-colour records of a worksheet; they
// stay raw outside one. A tab colour stays raw too, as does a feature header of another kind.
void TXLSReadII::RecSheetRecord() {
    const uint16_t id = header_.recId;
    const TBIFFRecordView r = View();
    bool keep = id == brSheetExt || id == brFeatHdr;
    const bool handled = SheetPart(XLSWARN_SHEET_SETTING, [&] {
        TXLSSheetRecords& s = *sheetRecords_;
        switch (id) {
            case brHeader: case brFooter: s.HeaderFooter(id, r); break;
            case brVerticalPageBreaks: case brHorizontalPageBreaks: s.PageBreaks(id, r); break;
            case brSelection: s.Selection(r); break;
            case brLeftMargin: case brRightMargin: case brTopMargin: case brBottomMargin: s.Margin(id, r); break;
            case brPrintHeaders: case brPrintGridlines: case brGridSet: case brHCenter: case brVCenter:
                s.PrintOption(id, r);
                break;
            case brPane: s.Pane(r); break;
            case brWsBool: s.WSBool(r); break;
            case brSetup: s.Setup(r); break;
            case brMergeCells: s.MergedCells(r); break;
            case brHLink:
                s.Hyperlink(r, [this](uint16_t next, std::vector<uint8_t>& data) { return NextRecord(next, data); });
                break;
            case brWindow2: s.Window2(r); break;
            case brSheetExt: s.SheetExt(r); break;
            case brFeatHdr: keep = !s.FeatHdr(r); break;
            default: break;
        }
    });
    if (handled && !keep) keepRaw_ = false;
}

void TXLSReadII::SetHyperlinkAddresses() {
    for (auto& [link, address] : hyperlinkAddresses_) {
        try {
            link->SetAddress(address);
        } catch (const Exception& e) {
            link->Address = address;
            Warn(Format("hyperlink of %s: ", ColRowToRefStr(link->GetCol1(), link->GetRow1()).c_str()) + e.what(),
                 XLSWARN_SHEET_SETTING);
        }
    }
    hyperlinkAddresses_.clear();
}

// A DV record that no DVAL announced is read too, as a validation of the sheet.
void TXLSReadII::RecDataValidation() {
    const bool handled = SheetPart(XLSWARN_VALIDATION, [this] {
        if (header_.recId == brDVal)
            sheet_->Validations.ReadDVAL(
                View(), [this](uint16_t id, std::vector<uint8_t>& data) { return NextRecord(id, data); });
        else
            sheet_->Validations.Add()->ReadDV(View());
    });
    if (handled) keepRaw_ = false;
}

void TXLSReadII::RecConditionalFormat() {
    const bool handled = SheetPart(XLSWARN_CONDITIONAL_FORMAT, [this] {
        sheet_->ConditionalFormats.ReadCONDFMT(
            View(), [this](uint16_t id, std::vector<uint8_t>& data) { return NextRecord(id, data); });
    });
    if (handled) keepRaw_ = false;
}

void TXLSReadII::RecAutoFilter() {
    SheetPart(XLSWARN_AUTOFILTER, [this] {
        sheet_->AutoFilters.Read(header_.recId, View(),
                                 [this](uint16_t id, std::vector<uint8_t>& data) { return NextRecord(id, data); });
    });
}
