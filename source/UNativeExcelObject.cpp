#include "UNativeExcelObject.h"

#include <cstring>
#include <fstream>
#include <set>

#include "UCorvasse5.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "ULog.h"
#include "USheetRowStream.h"
#include "UStrUtils.h"
#include "UXLSCellMMU.h"
#include "UXc12DataSST.h"
#include "UXc12Manager.h"

namespace {
// A zip package (an .xlsx workbook by any name) starts with a local file header.
bool IsZipFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char signature[4] = {};
    return file.read(signature, 4) && std::memcmp(signature, "PK\x03\x04", 4) == 0;
}

// The text source of `sheet` in `sources`, made on first use.
template <class TSource>
const TCellTextSource* SourceOf(std::vector<std::pair<TXLSWorksheet*, std::unique_ptr<TSource>>>& sources,
                                TXLSWorksheet* sheet) {
    for (const auto& s : sources)
        if (s.first == sheet) return s.second.get();
    sources.emplace_back(sheet, std::make_unique<TSource>(*sheet));
    return sources.back().second.get();
}

// Whether a cell of the store is not blank.
bool HoldsValue(TXLSCellMMU& cells) {
    cells.SetIterateRow(-1);
    while (cells.IterateNextRow())
        while (cells.IterateNextCell())
            if (cells.GetCellType(cells.IterCell()) != xctBlank) return true;
    return false;
}

std::string LowerExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return LowerCase(fileName.substr(dot));
}

// The warnings of a load go to the run log ("cmdline") and the program's log: how many, and
// the first few in full.
void ReportLoadWarnings(const std::string& fileName, const TXLSLoadWarnings& warnings) {
    if (warnings.Count == 0) return;
    std::string head = "Workbook \"" + fileName + "\": " + std::to_string(warnings.Count) +
                       (warnings.Count == 1 ? " warning" : " warnings") + " while reading";
    if (size_t(warnings.Count) > warnings.First.size())
        head += "; the first " + std::to_string(warnings.First.size()) + " follow";
    for (TLogger* log : {&TLog::GetLogger("cmdline"), &TLog::GlobalLogger()}) {
        log->Warn(head);
        for (const auto& text : warnings.First) log->Warn(text);
    }
}
}  // namespace

TNativeExcelObject::TNativeExcelObject(const TFormatSettings& fs) : workbook_(std::make_unique<TCorvasse5>(fs)) {}

TNativeExcelObject::~TNativeExcelObject() = default;

void TNativeExcelObject::OpenFile() {
    current_ = nullptr;
    currentIndex_ = -1;
    const std::string prefix = "Can not read file \"" + fileName_ + "\" as Excel file: ";
    if (LowerExtension(fileName_) == ".xlsb")
        throw Exception(prefix + "binary workbooks (.xlsb) can be read only through ADO, which is not "
                                 "available on this platform");
    const std::optional<TFileStamp> stamp = StampOf(fileName_);
    if (stamp && loaded_ == stamp) return;
    const bool streaming = streamLargeSheets_ && !readWhole_;
    readWhole_ = false;
    ForgetRead();
    if (streaming) {
        PrepareHeadRead();
    } else {
        workbook_->SetOnRowRead(nullptr);
        workbook_->Manager()->OnSharedStringsRead = nullptr;
    }
    try {
        workbook_->SetFilename(fileName_);
        ++readCount_;
        workbook_->Read();
    } catch (const std::exception& e) {
        cut_.clear();
        stream_.reset();
        throw Exception(prefix + e.what());
    }
    // A stream waits no longer than the read: a workbook without shared strings never gives.
    if (headStrings_) headStrings_->Give(nullptr);
    headStrings_.reset();
    loaded_ = stamp;
    if (stream_ && !cut_.count(streamSheet_)) stream_.reset();
    // A load in part tells its warnings once the rest of the sheet has been read.
    if (!cut_.empty()) return;
    std::vector<int> counts;
    for (int i = 0; i < workbook_->GetCount(); ++i) counts.push_back(workbook_->GetItems(i)->CountFormulasWithoutResult());
    ReportWholeLoad(workbook_->Errors().LoadWarnings(), counts);
}

void TNativeExcelObject::ForgetRead() {
    loaded_.reset();
    textSources_.clear();
    streamTextSources_.clear();
    stream_.reset();
    sharedStrings_.reset();
    headStrings_.reset();
    shownColumns_.reset();
    shownSheet_ = -1;
    streamSheet_ = -1;
    streamReported_ = false;
    checkedRow_ = -1;
    cut_.clear();
}

void TNativeExcelObject::PrepareHeadRead() {
    // Most runs convert the first worksheet: its rows after the head are read at once, beside
    // the head, and the stream is dropped when the sheet proves small.
    if (IsZipFile(fileName_)) {
        headStrings_ = std::make_shared<TSharedStringsHandOver>();
        stream_ = std::make_unique<TSheetRowStream>(fileName_, 0, headRows_, workbook_->Manager()->FormatSettings(),
                                                    headStrings_, ShownColumnsOf(0));
        streamSheet_ = 0;
    }
    // The shared strings the head read loads serve the streams too.
    workbook_->Manager()->OnSharedStringsRead = [this](std::shared_ptr<const TXc12LoadedStrings> strings) {
        sharedStrings_ = strings;
        if (headStrings_) headStrings_->Give(std::move(strings));
    };
    // Each worksheet is read up to the head rows; the rest comes when it is asked for. A sheet
    // whose head holds no value is read whole: so it counts as empty when it is.
    std::set<int> whole;
    workbook_->SetOnRowRead([this, whole](int sheet, int row) mutable {
        if (row + 1 < headRows_ || whole.count(sheet)) return;
        if (!HoldsValue(workbook_->Manager()->Worksheets().GetItems(sheet)->Cells())) {
            whole.insert(sheet);
            return;
        }
        cut_[sheet] = row;
        throw TXLSStopSheet();
    });
}

void TNativeExcelObject::ReadWhole() {
    if (cut_.empty()) return;
    loaded_.reset();
    readWhole_ = true;
    Open(fileName_);
}

void TNativeExcelObject::ReportWholeLoad(const TXLSLoadWarnings& warnings, const std::vector<int>& formulasWithoutResult) {
    ReportLoadWarnings(fileName_, warnings);
    for (int i = 0; i < workbook_->GetCount() && i < int(formulasWithoutResult.size()); ++i) {
        TXLSWorksheet* sheet = workbook_->GetItems(i);
        const int count = formulasWithoutResult[size_t(i)];
        if (count == 0) continue;
        const std::string text = "Sheet \"" + sheet->GetName() + "\" of " + ExtractFileName(fileName_) + ": " +
                                 std::to_string(count) +
                                 " formula cell(s) hold no calculated value (the workbook was saved without "
                                 "calculating them); they are read as empty";
        for (TLogger* log : {&TLog::GetLogger("cmdline"), &TLog::GlobalLogger()}) log->Warn(text);
    }
}

std::optional<TNativeExcelObject::TFileStamp> TNativeExcelObject::StampOf(const std::string& path) {
    std::error_code ec;
    TFileStamp stamp;
    stamp.Path = std::filesystem::absolute(path, ec).string();
    if (ec) return std::nullopt;
    stamp.Size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    stamp.Time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

void TNativeExcelObject::LoadSheetNames() {
    for (int i = 0; i < workbook_->GetCount(); ++i) SheetNames.Add(workbook_->GetItems(i)->GetName());
}

TXLSWorksheet* TNativeExcelObject::SheetOf(int index) const {
    if (index < 0 || index >= SheetNames.Count()) return nullptr;
    for (int i = 0; i < workbook_->GetCount(); ++i)
        if (workbook_->GetItems(i)->GetName() == SheetNames[index]) return workbook_->GetItems(i);
    return nullptr;
}

int TNativeExcelObject::ModelIndexOf(int index) const {
    if (index < 0 || index >= SheetNames.Count()) return -1;
    for (int i = 0; i < workbook_->GetCount(); ++i)
        if (workbook_->GetItems(i)->GetName() == SheetNames[index]) return i;
    return -1;
}

bool TNativeExcelObject::IsSheetCut(int index) const {
    return cut_.count(ModelIndexOf(index)) > 0;
}

int TNativeExcelObject::GetSheetRowCount(int index) {
    TXLSWorksheet* sheet = SheetOf(index);
    if (!sheet) return 0;
    sheet->CalcDimensions();
    if (IsSheetCut(index)) return -1;
    const int last = sheet->GetLastRow();
    return last < 0 ? 0 : last + 1;
}

TStringList TNativeExcelObject::GetSheetFirstRow(int index) {
    TStringList row;
    TXLSWorksheet* sheet = SheetOf(index);
    if (!sheet) return row;
    const int lastCol = sheet->GetLastCol();
    if (sheet->GetLastRow() < 0 || lastCol < 0) return row;
    for (int c = 0; c <= lastCol; ++c) row.Add(sheet->GetAsString(c, 0));
    return row;
}

bool TNativeExcelObject::IsEmptySheet(int index) {
    auto it = RowCounts.find(SheetNames[index]);
    return it == RowCounts.end() || it->second == 0;
}

void TNativeExcelObject::SetCurrentSheet(int index) {
    currentSheet_ = index;
}

TXLSWorksheet* TNativeExcelObject::Current() {
    if (currentIndex_ != currentSheet_ || !current_) {
        current_ = SheetOf(currentSheet_);
        currentIndex_ = currentSheet_;
        currentModel_ = ModelIndexOf(currentSheet_);
        const auto cut = cut_.find(currentModel_);
        currentCut_ = cut == cut_.end() ? -1 : cut->second;
        currentWidth_ = 0;
        currentHeadLast_ = -1;
        if (current_ && currentCut_ >= 0) {
            current_->CalcDimensions();
            currentWidth_ = std::max(current_->GetLastCol() + 1, 0);
            currentHeadLast_ = std::max(current_->GetLastRow(), -1);
        }
    }
    return current_;
}

bool TNativeExcelObject::IsStreamedRow(int row) const {
    return currentCut_ >= 0 && row - 1 > currentCut_;
}

const TXLSStoredCell& TNativeExcelObject::StreamedCell(int row, int col) {
    static const TXLSStoredCell kNoCell;
    const TXLSStoredCell* stored = StreamTo(row - 1) ? stream_->Cell(col - 1) : nullptr;
    return stored ? *stored : kNoCell;
}

TXLSVariant TNativeExcelObject::GetCellValue(int row, int col) {
    TXLSWorksheet* sheet = Current();
    if (!sheet || row < 1 || col < 1) return TXLSVariant(uint8_t(0));
    if (IsStreamedRow(row)) return sheet->StoredAsVariant(StreamedCell(row, col));
    return sheet->GetAsVariant(col - 1, row - 1);
}

std::string TNativeExcelObject::GetCellText(int row, int col) {
    TXLSWorksheet* sheet = Current();
    if (!sheet || row < 1 || col < 1) return std::string();
    if (IsStreamedRow(row)) return sheet->StoredAsString(StreamedCell(row, col));
    return sheet->GetAsString(col - 1, row - 1);
}

std::string TNativeExcelObject::GetCellDisplayText(int row, int col) {
    TXLSWorksheet* sheet = Current();
    if (!sheet || row < 1 || col < 1) return std::string();
    if (!IsStreamedRow(row)) return sheet->GetAsFmtString(col - 1, row - 1);
    std::string text;
    const TXLSStoredCell& stored = StreamedCell(row, col);
    sheet->ShowStored(stored, text, xntAlways, stream_->Shown());
    return text;
}

const std::shared_ptr<TShownColumns>& TNativeExcelObject::ShownColumnsOf(int model) {
    if (!shownColumns_ || shownSheet_ != model) {
        shownColumns_ = std::make_shared<TShownColumns>();
        shownSheet_ = model;
    }
    return shownColumns_;
}

void TNativeExcelObject::NoteShown(int col, const TXLSCellValue& v) {
    if (currentCut_ < 0 || v.TextLeft || (v.Kind != xvkNumber && v.Kind != xvkDate)) return;
    ShownColumnsOf(currentModel_)->Mark(col - 1);
}

// The texts of one sheet's cells, for those whose texts were left to be made later.
class TNativeExcelObject::TSheetTexts : public TCellTextSource {
public:
    explicit TSheetTexts(TXLSWorksheet& sheet) : sheet_(sheet) {}
    // SourceCol and SourceRow are the cell's position.
    std::string ShownText(const TCellValue& cell) const override {
        return sheet_.GetAsFmtString(cell.SourceCol, cell.SourceRow);
    }

private:
    TXLSWorksheet& sheet_;
};

const TCellTextSource* TNativeExcelObject::TextSource(TXLSWorksheet* sheet) {
    return SourceOf(textSources_, sheet);
}

// The texts of a streamed row's numbers, for those whose texts were left to be made later: the
// sheet of the load in part shows them, its cell formats being the file's. The row may be long
// gone from the stream (a batch keeps its rows), so the cell keeps what makes its text: its
// number, and its cell format in SourceCol.
class TNativeExcelObject::TStreamTexts : public TCellTextSource {
public:
    explicit TStreamTexts(TXLSWorksheet& sheet) : sheet_(sheet) {}
    std::string ShownText(const TCellValue& cell) const override {
        TXLSStoredCell number;
        number.Type = xctFloat;
        number.Number = cell.Number;
        number.Style = cell.SourceCol;
        std::string text;
        sheet_.ShowStored(number, text, xntAlways);
        return text;
    }

private:
    TXLSWorksheet& sheet_;
};

const TCellTextSource* TNativeExcelObject::StreamTextSource(TXLSWorksheet* sheet) {
    return SourceOf(streamTextSources_, sheet);
}

bool TNativeExcelObject::StreamTo(int row) {
    if (!stream_ || streamSheet_ != currentModel_ || row < stream_->Position()) {
        if (stream_ && streamSheet_ == currentModel_)
            TLog::GlobalLogger().Info("Reading the rest of sheet \"" + current_->GetName() + "\" from row " +
                                      std::to_string(currentCut_ + 2) + " again");
        stream_.reset();
        auto strings = std::make_shared<TSharedStringsHandOver>();
        strings->Give(sharedStrings_);
        stream_ = std::make_unique<TSheetRowStream>(fileName_, currentModel_, currentCut_ + 1,
                                                    workbook_->Manager()->FormatSettings(), std::move(strings),
                                                    ShownColumnsOf(currentModel_));
        streamSheet_ = currentModel_;
        checkedRow_ = -1;
    }
    bool reached = false;
    try {
        reached = stream_->Reach(row);
    } catch (const std::exception& e) {
        throw Exception("Can not read file \"" + fileName_ + "\" as Excel file: " + e.what());
    }
    // The sheet's columns were named from the rows read on open: a later row may not be wider.
    if (reached && row != checkedRow_) {
        checkedRow_ = row;
        const int col = stream_->LastValueCol();
        if (col >= currentWidth_)
            throw Exception(Format("Can not read file \"%s\" as Excel file: row %d holds a value in column %d, right "
                                   "of the %d columns of the sheet's first %d rows, which name its columns; with "
                                   "QUILLMOOR_HEAD_ROWS above %d the sheet is read whole",
                                   fileName_.c_str(), row + 1, col + 1, currentWidth_, currentCut_ + 1, row));
    }
    if (!reached && !streamReported_) {
        streamReported_ = true;
        ReportWholeLoad(stream_->Warnings(), stream_->FormulasWithoutResult());
    }
    return reached;
}

void TNativeExcelObject::SettleRowCount() {
    if (!Current() || currentCut_ < 0) return;
    if (!stream_ || streamSheet_ != currentModel_) StreamTo(currentCut_ + 1);
    int last = 0;
    try {
        last = stream_->Drain();
    } catch (const std::exception& e) {
        throw Exception("Can not read file \"" + fileName_ + "\" as Excel file: " + e.what());
    }
    if (!streamReported_) {
        streamReported_ = true;
        ReportWholeLoad(stream_->Warnings(), stream_->FormulasWithoutResult());
    }
    // The rows of the sheet: its last row with a value, which may lie among those read on open.
    if (last < 0) last = currentHeadLast_;
    RowCounts[SheetNames[currentSheet_]] = last + 1;
}

bool TNativeExcelObject::HasRow(int row) {
    if (!Current() || currentCut_ < 0) return TExcelObject::HasRow(row);
    if (row < 1) return false;
    if (row - 1 <= currentHeadLast_) return true;
    // Rows of the head after its last value belong to the sheet when a later row holds one.
    return StreamTo(std::max(row - 1, currentCut_ + 1));
}

void TNativeExcelObject::GetCell(int row, int col, TCellValue& cell) {
    TXLSWorksheet* sheet = Current();
    cell.Kind = ckEmpty;
    cell.Source = nullptr;
    cell.Text.clear();
    if (!sheet || row < 1 || col < 1) return;
    const TXLSNumberText numberText = cell.TextNeed == tnUnlessNumber ? xntNever
                                      : cell.TextNeed == tnUnlessDate ? xntNotForDates
                                                                      : xntAlways;
    TXLSCellValue v;
    if (IsStreamedRow(row)) {
        // A row beyond those read on open comes from the stream, shown by the sheet's formats.
        const TXLSStoredCell& stored = StreamedCell(row, col);
        v = sheet->ShowStored(stored, cell.Text, numberText, stream_->Shown());
        if (v.TextLeft) {
            cell.Source = StreamTextSource(sheet);
            cell.SourceCol = stored.Style;
            cell.SourceRow = row - 1;
        }
    } else {
        v = sheet->GetValue(col - 1, row - 1, cell.Text, numberText);
        if (v.TextLeft) {
            cell.Source = TextSource(sheet);
            cell.SourceCol = col - 1;
            cell.SourceRow = row - 1;
        }
    }
    NoteShown(col, v);
    cell.Number = v.Number;
    cell.Boolean = v.Boolean;
    cell.Date1904 = v.Date1904;
    switch (v.Kind) {
        case xvkNumber: cell.Kind = ckNumber; break;
        case xvkDate: cell.Kind = ckDate; break;
        case xvkBoolean: cell.Kind = ckBoolean; break;
        case xvkText: cell.Kind = ckText; break;
        case xvkError: cell.Kind = ckError; break;
        default: cell.Kind = ckEmpty; break;
    }
}
