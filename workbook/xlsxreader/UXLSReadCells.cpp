#include "UXLSReadCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "UDateTime.h"
#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSReadStrings.h"
#include "UXPGDocXLSX.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {

// Cell types of ST_CellType and formula types of ST_CellFormulaType, by ordinal.
enum : uint8_t { ctBool, ctNumber, ctDate, ctError, ctShared, ctStr, ctInline };
enum : uint8_t { cftNormal, cftArray, cftDataTable, cftShared };

// Bad cells of a damaged file could each warn; past this many per sheet one line says so.
constexpr int kMaxWarningsPerSheet = 50;

bool InArea(const TXLSCellArea& a, int col, int row) {
    return col >= a.Col1 && col <= a.Col2 && row >= a.Row1 && row <= a.Row2;
}

// Letters then digits, each optionally after "$": the form of a cell reference, in or beyond
// the grid.
bool HasCellRefForm(std::string_view s) {
    size_t at = 0;
    if (at < s.size() && s[at] == '$') ++at;
    const size_t letters = at;
    while (at < s.size() && ((s[at] >= 'A' && s[at] <= 'Z') || (s[at] >= 'a' && s[at] <= 'z'))) ++at;
    if (at == letters) return false;
    if (at < s.size() && s[at] == '$') ++at;
    const size_t digits = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at > digits && at == s.size();
}

int ParseDigits(std::string_view s, size_t& at, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k, ++at) {
        if (at >= s.size() || s[at] < '0' || s[at] > '9') return -1;
        v = v * 10 + (s[at] - '0');
    }
    return v;
}

}  // namespace

// ---- shared-formula groups ----

void TXLSSharedFormulaList::Add(int si, int masterRow, int masterCol, const uint8_t* ptgs, size_t n,
                                const TXLSCellArea& range) {
    if (si < 0) return;
    if (size_t(si) >= items_.size()) items_.resize(size_t(si) + 1);
    auto g = std::make_unique<TXLSSharedFormula>();
    g->MasterRow = masterRow;
    g->MasterCol = masterCol;
    g->FirstRow = range.Row1, g->LastRow = range.Row2, g->FirstCol = range.Col1, g->LastCol = range.Col2;
    g->Ptgs.assign(ptgs, ptgs + n);
    items_[size_t(si)] = std::move(g);
}

const TXLSSharedFormula* TXLSSharedFormulaList::GetItems(int si) const {
    if (si < 0 || size_t(si) >= items_.size()) return nullptr;
    return items_[size_t(si)].get();
}

// ---- value texts ----

bool TXLSReadCells::ParseBool(std::string_view v) {
    if (v.size() == 1) return v[0] == '1' || v[0] == 't' || v[0] == 'T';
    if (v.size() != 4) return false;
    auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return lower(v[0]) == 't' && lower(v[1]) == 'r' && lower(v[2]) == 'u' && lower(v[3]) == 'e';
}

double TXLSReadCells::ParseFloat(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.remove_suffix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d)) return 0;
    return d;
}

bool TXLSReadCells::ParseIsoDate(std::string_view s, double& serial) {
    size_t at = 0;
    double days = 0, time = 0;
    bool hasDate = false;
    if (s.size() >= 10 && s[4] == '-') {
        const int y = ParseDigits(s, at, 4);
        if (y < 0 || s[at++] != '-') return false;
        const int m = ParseDigits(s, at, 2);
        if (m < 0 || at >= s.size() || s[at++] != '-') return false;
        const int d = ParseDigits(s, at, 2);
        TDateTime dt;
        if (d < 0 || !TryEncodeDate(y, m, d, dt)) return false;
        days = dt;
        hasDate = true;
        if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) ++at;
    }
    if (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        const int h = ParseDigits(s, at, 2);
        if (h < 0 || at >= s.size() || s[at++] != ':') return false;
        const int mi = ParseDigits(s, at, 2);
        if (mi < 0) return false;
        double sec = 0;
        if (at < s.size() && s[at] == ':') {
            ++at;
            size_t end = at;
            while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
            const auto r = std::from_chars(s.data() + at, s.data() + end, sec);
            if (r.ec != std::errc() || r.ptr != s.data() + end) return false;
            at = end;
        }
        if (h > 24 || mi > 59 || sec >= 61) return false;
        time = (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
        // A zone is dropped: the workbook's clock is the one the file wrote.
        if (at < s.size() && s[at] == 'Z') ++at;
        else if (at < s.size() && (s[at] == '+' || s[at] == '-')) at = s.size();
    } else if (!hasDate) {
        return false;
    }
    if (at != s.size()) return false;
    serial = days + time;
    return true;
}

// ---- the reader ----

TXLSReadCells::TXLSReadCells(TXc12DataSST& sst, TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors)
    : sst_(sst), styleSheet_(styleSheet), errors_(errors) {}

void TXLSReadCells::Warn(const std::string& text) {
    if (!errors_) return;
    ++warnings_;
    if (warnings_ < kMaxWarningsPerSheet)
        errors_->Warning(text, XLSWARN_CELL_VALUE);
    else if (warnings_ == kMaxWarningsPerSheet)
        errors_->Warning("Further warnings about cells of this sheet are left out", XLSWARN_CELL_VALUE);
}

void TXLSReadCells::BeginSheet(TXLSCellMMU& cells, int sheetIndex) {
    cells_ = &cells;
    sheetIndex_ = sheetIndex;
    shared_.Clear();
    areas_.clear();
    rowElement_ = nullptr;
    inRow_ = false;
    ForgetPending();
    curRow_ = -1;
    lastRow_ = -1;
    lastCol_ = -1;
    warnings_ = 0;
}

void TXLSReadCells::Attach(TXPGDocXLSX& doc) {
    TCT_Worksheet* ws = doc.GetWorksheet();
    rowElement_ = ws->sheetData->row.get();
    ws->sheetData->row->OnCell = [this](TCT_Cell& c) { ReadCell(c); };
    ws->sheetData->OnRow = [this](TCT_Row& r) { ReadRow(r); };
    doc.OnCol = [this](TCT_Col& c) { ReadCol(c); };
    ws->mergeCells->OnMergeCell = [this](TCT_MergeCell& m) { ReadMergedCell(m); };
    ws->hyperlinks->OnHyperlink = [this](TCT_Hyperlink& h) { ReadHyperlink(h); };
}

bool TXLSReadCells::Position(const TCT_Cell& cell, int& col, int& row) {
    if (!inRow_) {
        // The first cell of a row: the row's number, or the row after the last one.
        const int r = rowElement_ ? rowElement_->r : 0;
        curRow_ = r > 0 ? r - 1 : lastRow_ + 1;
        lastCol_ = -1;
        inRow_ = true;
    }
    if (!cell.r.empty()) {
        if (RefStrToColRow(cell.r, col, row)) return true;
        if (HasCellRefForm(cell.r)) {
            Warn(Format("Cell \"%s\" lies outside the sheet and is left out", cell.r.c_str()));
            return false;
        }
        Warn(Format("Cell reference \"%s\" is not valid; the cell takes the next position", cell.r.c_str()));
    }
    col = lastCol_ + 1;
    row = curRow_;
    return true;
}

int TXLSReadCells::CheckXF(int xf, int col, int row) {
    if (xf >= 0 && xf < styleSheet_.XFs().Count()) return xf;
    Warn(Format("Cell %s names style %d, which does not exist; the default style is used",
                ColRowToRefStr(col, row).c_str(), xf));
    return 0;
}

const TXLSReadCells::TFormulaArea* TXLSReadCells::FindArea(int col, int row) const {
    for (const TFormulaArea& a : areas_)
        if (InArea(a.Area, col, row)) return &a;
    return nullptr;
}

bool TXLSReadCells::DateSerial(std::string_view v, double& serial) const {
    if (!ParseIsoDate(v, serial)) return false;
    // 1904 system: day 0 is 1904-01-01, 1,462 days after the 1900 system's.
    if (date1904_) serial -= 1462;
    return true;
}

void TXLSReadCells::ReadCell(TCT_Cell& cell) {
    ++cellCount_;
    int col = 0, row = 0;
    if (!Position(cell, col, row)) return;
    if (!ValidColRow(col, row)) {
        Warn(Format("A cell lies outside the sheet (column %d, row %d) and is left out", col + 1, row + 1));
        return;
    }
    lastCol_ = col;
    if (row != curRow_) curRow_ = row;
    const int xf = CheckXF(cell.s, col, row);
    if (OnRowPassed) {
        if (!rowStarted_) {
            rowStarted_ = true;
            rowStart_ = row;
        } else if (row != rowStart_) {
            // The row element goes on with cells of another row: the row before ends here.
            EndRowGoingOn();
            rowStart_ = row;
        }
        if (!rowStored_) {
            if (Passable(cell, col, row, xf)) {
                ReadValue(cell, col, row, value_);
                Pend(value_, col, xf);
                return;
            }
            StorePending();
        }
    }
    if (cell.f->Available()) {
        StoreFormula(cell, col, row, xf);
        return;
    }
    if (!areas_.empty()) {
        if (const TFormulaArea* a = FindArea(col, row)) {
            StoreMember(cell, *a, col, row, xf);
            return;
        }
    }
    ReadValue(cell, col, row, value_);
    StoreValue(value_, col, row, xf);
}

void TXLSReadCells::ReadValue(const TCT_Cell& cell, int col, int row, TPlainValue& value) {
    value = TPlainValue();
    const auto text = [&](std::string decoded) {
        textScratch_ = std::move(decoded);
        value.Type = xctString;
        value.Text = textScratch_;
    };
    const std::string& v = cell.v;
    if (cell.t == ctInline) {
        // The inline text counts, whether or not the cell also has a value.
        text(cell.is->Available() ? TXLSReadStrings::PlainText(*cell.is) : XLSXDecoded(v));
        return;
    }
    if (v.empty()) return;
    switch (cell.t) {
    case ctBool:
        value.Type = xctBoolean;
        value.Boolean = ParseBool(v);
        break;
    case ctDate:
        value.Type = xctFloat;
        if (!DateSerial(v, value.Number)) {
            Warn(Format("Cell %s holds the date \"%s\", which does not read", ColRowToRefStr(col, row).c_str(), v.c_str()));
            value.Type = xctError;
            value.Error = errValue;
        }
        break;
    case ctError:
        // An error text this model has no value for keeps its own text, stored as text.
        value.Type = xctError;
        value.Error = ErrorTextToCellError(v);
        if (value.Error == errUnknown) text(XLSXDecoded(v));
        break;
    case ctShared: {
        int index = -1;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), index);
        if (r.ec == std::errc() && r.ptr == v.data() + v.size() && index >= 0 && index < sst_.Count()) {
            value.Type = xctString;
            value.SSTIndex = index;
        } else {
            Warn(Format("Cell %s names shared string %s, which does not exist", ColRowToRefStr(col, row).c_str(), v.c_str()));
            value.Type = xctError;
            value.Error = errRef;
        }
        break;
    }
    case ctStr:
        if (!XLSXNeedsDecoding(v)) {
            value.Type = xctString;
            value.Text = v;
        } else {
            text(XLSXDecoded(v));
        }
        break;
    default:
        value.Type = xctFloat;
        value.Number = ParseFloat(v);
        break;
    }
}

void TXLSReadCells::StoreValue(const TPlainValue& value, int col, int row, int xf) {
    TXLSCellMMU& c = *cells_;
    switch (value.Type) {
    case xctBoolean: c.StoreBoolean(col, row, value.Boolean, xf); break;
    case xctError: c.StoreError(col, row, value.Error, xf); break;
    case xctFloat: c.StoreFloat(col, row, value.Number, xf); break;
    case xctString:
        if (value.SSTIndex >= 0)
            c.StoreSSTIndex(col, row, value.SSTIndex, xf);
        else
            c.StoreString(col, row, value.Text, xf);
        break;
    default: c.StoreBlank(col, row, xf); break;
    }
}

// ---- rows handed on unstored ----

bool TXLSReadCells::Passable(const TCT_Cell& cell, int col, int row, int xf) const {
    // A style the store would refuse fails the load there, as it does for a stored row.
    return xf <= 0xFFFF && !cell.f->Available() && (areas_.empty() || !FindArea(col, row));
}

void TXLSReadCells::Pend(const TPlainValue& value, int col, int xf) {
    TPendingCell& p = pending_.emplace_back();
    p.Col = col;
    p.XF = xf;
    p.Value = value;
    p.Value.Text = std::string_view();
    if (value.SSTIndex >= 0) sst_.Prefetch(value.SSTIndex);
    if (value.Type == xctString && value.SSTIndex < 0) {
        p.TextAt = uint32_t(rowTexts_.size());
        p.TextSize = uint32_t(value.Text.size());
        rowTexts_.append(value.Text);
    }
}

void TXLSReadCells::StorePending() {
    rowStored_ = true;
    for (TPendingCell& p : pending_) {
        p.Value.Text = std::string_view(rowTexts_).substr(p.TextAt, p.TextSize);
        StoreValue(p.Value, p.Col, rowStart_, p.XF);
    }
    pending_.clear();
    rowTexts_.clear();
}

void TXLSReadCells::PassRow(int row) {
    // Cells stand by column in every file a program writes; a file that repeats a column or
    // goes back keeps, as the store does, the last cell at each column.
    const auto notAfter = [](const TPendingCell& a, const TPendingCell& b) { return a.Col >= b.Col; };
    if (std::adjacent_find(pending_.begin(), pending_.end(), notAfter) != pending_.end())
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const TPendingCell& a, const TPendingCell& b) { return a.Col < b.Col; });
    passed_.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        const TPendingCell& p = pending_[i];
        if (i + 1 < pending_.size() && pending_[i + 1].Col == p.Col) continue;
        TXLSPassedCell& c = passed_.emplace_back();
        c.Col = uint16_t(p.Col);
        c.Type = p.Value.Type;
        c.Boolean = p.Value.Boolean;
        c.Error = p.Value.Error;
        c.Style = uint16_t(p.XF);
        c.Number = p.Value.Number;
        if (p.Value.Type == xctString)
            c.Text = p.Value.SSTIndex >= 0 ? sst_.ItemText(p.Value.SSTIndex)
                                           : std::string_view(rowTexts_).substr(p.TextAt, p.TextSize);
        if (!c.Text.empty()) __builtin_prefetch(c.Text.data());
    }
    OnRowPassed(row, passed_);
    pending_.clear();
    rowTexts_.clear();
}

void TXLSReadCells::EndRowGoingOn() {
    if (rowStored_) {
        cells_->AddRow(rowStart_, 0);
        if (OnRowDone) OnRowDone(rowStart_);
    } else {
        PassRow(rowStart_);
    }
    rowStored_ = false;
}

void TXLSReadCells::ForgetPending() {
    rowStarted_ = false;
    rowStored_ = false;
    pending_.clear();
    rowTexts_.clear();
}

void TXLSReadCells::SetResult(const TCT_Cell& cell, TXLSFormulaHelper& f, int col, int row) {
    const std::string& v = cell.v;
    // A program that writes formulas without calculating them leaves the value out; such a
    // cell has no value at all, never 0. (An empty text result is written as type "str".)
    if (v.empty() && (cell.t == ctNumber || cell.t == ctBool || cell.t == ctError || cell.t == ctDate)) {
        f.SetAsFloat(0);
        f.NoResult = true;
        return;
    }
    switch (cell.t) {
    case ctBool: f.SetAsBoolean(ParseBool(v)); break;
    case ctDate: {
        double serial = 0;
        if (DateSerial(v, serial)) {
            f.SetAsFloat(serial);
        } else {
            f.TargetType = xctErrorFormula;
            f.ByteResult = errValue;
        }
        break;
    }
    case ctError: {
        // An error text this model has no value for keeps its own text, as a text result.
        const TXc12CellError e = ErrorTextToCellError(v);
        if (e == errUnknown) {
            f.SetAsString(XLSXDecoded(v));
        } else {
            f.TargetType = xctErrorFormula;
            f.ByteResult = e;
        }
        break;
    }
    case ctShared: {
        int index = -1;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), index);
        if (r.ec == std::errc() && r.ptr == v.data() + v.size() && index >= 0 && index < sst_.Count()) {
            f.SetAsString(std::string(sst_.ItemText(index)));
        } else {
            Warn(Format("Formula cell %s names shared string %s, which does not exist",
                        ColRowToRefStr(col, row).c_str(), v.c_str()));
            f.TargetType = xctErrorFormula;
            f.ByteResult = errRef;
        }
        break;
    }
    case ctStr: f.SetAsString(XLSXDecoded(v)); break;
    case ctInline: f.SetAsString(cell.is->Available() ? TXLSReadStrings::PlainText(*cell.is) : XLSXDecoded(v)); break;
    default: f.SetAsFloat(ParseFloat(v)); break;
    }
}

void TXLSReadCells::StoreFormula(TCT_Cell& cell, int col, int row, int xf) {
    TXLSFormulaHelper& f = cells_->FormulaHelper();
    const TCT_CellFormula& cf = *cell.f;
    f.Clear();
    f.Col = col;
    f.Row = row;
    f.XF = xf;
    uint8_t options = 0;
    ptgs_.clear();
    switch (cf.t) {
    case cftArray:
    case cftDataTable: {
        const bool isArray = cf.t == cftArray;
        TXLSCellArea area;
        if (RefStrToCellArea(cf.ref, area) && area.Col1 >= 0)
            areas_.push_back({area, col, row, isArray});
        if (!cf.ref.empty() && !f.SetRef(cf.ref))
            Warn(Format("Formula cell %s has the range \"%s\", which is not valid", ColRowToRefStr(col, row).c_str(), cf.ref.c_str()));
        f.Formula = cf.Text;
        if (isArray) {
            if (cf.aca) options |= 1;
            f.FormulaType = xcftArray;
        } else {
            f.IsTable = true;
            f.FormulaType = xcftDataTable;
            f.TableOptions = uint8_t((cf.dt2D ? 4 : 0) + (cf.dtr ? 8 : 0) + (cf.del1 ? 1 : 0) + (cf.del2 ? 2 : 0));
            if (!cf.r1.empty()) {
                f.SetR1(cf.r1);
                if (!cf.r2.empty()) f.SetR2(cf.r2);
            }
        }
        break;
    }
    case cftShared: {
        f.FormulaType = xcftNormal;
        if (!cf.Text.empty()) {
            std::string text;
            text.reserve(cf.Text.size());
            for (char ch : cf.Text)
                if (ch != '\r' && ch != '\n') text += ch;
            TXLSCellArea range;
            if (!AreaStrToColRow(cf.ref, range.Col1, range.Row1, range.Col2, range.Row2))
                SetCellAreaCell(range, col, row);
            if (hooks_.Encode && hooks_.Encode(text, sheetIndex_, ptgs_) && !ptgs_.empty()) {
                f.SetPtgsPtr(ptgs_.data(), ptgs_.size());
                shared_.Add(cf.si, row, col, ptgs_.data(), ptgs_.size(), range);
            } else {
                // Without a compiled form the master keeps its text; members keep their values.
                f.Formula = text;
                shared_.Add(cf.si, row, col, nullptr, 0, range);
            }
        } else {
            const TXLSSharedFormula* g = shared_.GetItems(cf.si);
            if (!g) {
                Warn(Format("Formula cell %s names shared formula %d, which has no master before it",
                            ColRowToRefStr(col, row).c_str(), cf.si));
            } else if (!g->Ptgs.empty() && col >= g->FirstCol && col <= g->LastCol && row >= g->FirstRow &&
                       row <= g->LastRow && hooks_.Relocate) {
                ptgs_ = g->Ptgs;
                hooks_.Relocate(ptgs_, col - g->MasterCol, row - g->MasterRow);
                f.SetPtgsPtr(ptgs_.data(), ptgs_.size());
            }
        }
        break;
    }
    default:
        f.FormulaType = xcftNormal;
        f.Formula = cf.Text;
        break;
    }
    SetResult(cell, f, col, row);
    if (cf.ca) options |= 4;
    if (cf.bx) options |= 2;
    f.Options = options;
    cells_->StoreFormula();
}

void TXLSReadCells::StoreMember(const TCT_Cell& cell, const TFormulaArea& area, int col, int row, int xf) {
    TXLSFormulaHelper& f = cells_->FormulaHelper();
    f.Clear();
    f.Col = col;
    f.Row = row;
    f.XF = xf;
    f.ParentCol = area.MasterCol;
    f.ParentRow = area.MasterRow;
    f.FormulaType = area.IsArray ? xcftArrayChild : xcftDataTableChild;
    SetResult(cell, f, col, row);
    cells_->StoreFormula();
}

void TXLSReadCells::ReadRow(TCT_Row& row) {
    ++rowCount_;
    int r;
    if (inRow_) {
        r = curRow_;
    } else {
        r = row.r > 0 ? row.r - 1 : lastRow_ + 1;
    }
    inRow_ = false;
    if (r < 0 || r > XLS_MAXROW) {
        Warn(Format("Row %d lies outside the sheet and is left out", row.r));
        ForgetPending();
        return;
    }
    lastRow_ = r;
    int xf = row.s;
    if (xf < 0 || xf >= styleSheet_.XFs().Count() || xf > 0xFFFF) {
        Warn(Format("Row %d names style %d, which does not exist; the default style is used", r + 1, xf));
        xf = 0;
    }
    if (OnRowPassed && !rowStored_) {
        PassRow(r);
        ForgetPending();
        return;
    }
    ForgetPending();
    TXLSRowRecord rec = cells_->AddRow(r, xf);
    if (row.ht != 0 && std::isfinite(row.ht)) {
        const double twips = std::nearbyint(row.ht * 20);
        rec.SetHeight(twips >= 0 && twips < 0xFFFF ? uint16_t(twips) : 0xFFFF);
    } else {
        rec.SetHeight(0xFFFF);
    }
    rec.SetFlags(uint8_t((row.hidden ? 1 : 0) | (row.customHeight ? 2 : 0) | (row.collapsed ? 4 : 0) |
                         (row.thickTop ? 8 : 0) | (row.thickBot ? 16 : 0) | (row.ph ? 32 : 0)));
    rec.SetOutlineLevel(uint8_t(row.outlineLevel < 0 ? 0 : row.outlineLevel > 7 ? 7 : row.outlineLevel));
    if (OnRowDone) OnRowDone(r);
}

void TXLSReadCells::ReadCol(TCT_Col& col) {
    int xf = col.style;
    if (xf < 0 || xf >= styleSheet_.XFs().Count()) {
        Warn(Format("Columns %d to %d name style %d, which does not exist; the default style is used", col.min,
                    col.max, xf));
        xf = 0;
    }
    const int c1 = col.min - 1, c2 = col.max - 1;
    if (c1 < 0 || c2 < c1 || c2 > XLS_MAXCOL) {
        Warn(Format("Column range %d to %d is not valid and is left out", col.min, col.max));
        return;
    }
    if (OnCol) OnCol(c1, c2, xf, col);
}

void TXLSReadCells::ReadMergedCell(TCT_MergeCell& merge) {
    TXLSCellArea area;
    if (!RefStrToCellArea(merge.ref, area) || area.Col1 < 0) {
        Warn(Format("Merged range \"%s\" is not valid and is left out", merge.ref.c_str()));
        return;
    }
    if (OnMergedCell) OnMergedCell(area);
}

void TXLSReadCells::ReadHyperlink(TCT_Hyperlink& link) {
    TXLSCellArea area;
    if (!RefStrToCellArea(link.ref, area) || area.Col1 < 0) {
        Warn(Format("Hyperlink range \"%s\" is not valid and is left out", link.ref.c_str()));
        return;
    }
    if (OnHyperlink) OnHyperlink(link, area);
}
