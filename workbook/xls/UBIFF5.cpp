// UBIFF5.cpp — the .xls workbook container and its sheets.
#include "UBIFF5.h"

#include <new>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UFormulaHandler.h"
#include "UXc12Manager.h"
#include "UXLSErrorManager.h"
#include "UXLSReadII.h"
#include "UXLSVBA.h"
#include "UXc12Utils.h"

namespace {

// 0 when the record is missing or too short.
uint16_t WordAt(const TRecordData* r, size_t at) {
    return r && r->Data.size() >= at + 2 ? GetU16LE(r->Data.data() + at) : 0;
}
uint32_t DWordAt(const TRecordData* r, size_t at) {
    return r && r->Data.size() >= at + 4 ? GetU32LE(r->Data.data() + at) : 0;
}

}  // namespace

TBasicSheet::TBasicSheet(TSheets* owner, int id) : owner_(owner), name_(Format("Sheet%d", id + 1)), id_(id) {}

void TBasicSheet::SetName(const std::string& name) {
    const std::string upper = UnicodeUpperCase(name);
    // A placeholder name is replaced whole, letter case included.
    const std::string current = named_ ? UnicodeUpperCase(name_) : std::string();
    if (named_ && current == upper) return;
    if (owner_->named_.count(upper)) throw Exception("Sheet name \"" + name + "\" allready exists");
    if (named_) owner_->named_.erase(current);
    owner_->named_.emplace(upper, this);
    name_ = name;
    named_ = true;
}

int TBasicSheet::GetIndex() const { return owner_->IndexOf(this); }

TSheet::TSheet(TSheets* owner, int id)
    : TBasicSheet(owner, id),
      Validations(this, owner ? owner->Formulas() : nullptr),
      ConditionalFormats(this, owner ? owner->Formulas() : nullptr),
      AutoFilters(this, owner && owner->Formulas() ? &owner->Formulas()->InternalNames() : nullptr) {}

void TSheet::Clear() {
    TabColorIndex = 64;
    SheetProtection = 0x7FFF;
    MergedCells.Clear();
    Validations.Reset();
    ConditionalFormats.Clear();
    AutoFilters.Clear();
    storage_.SetDefaultData();
    storage2_.Clear();
    read_ = false;
    firstRow_ = lastRow_ = firstCol_ = lastCol_ = 0;
}

void TSheet::AfterLoad(TExcelVersion version) {
    if (version > xvExcel97) return;
    const TRecordData* d = storage_.Dimensions();
    firstCol_ = WordAt(d, 8);
    firstRow_ = int(DWordAt(d, 0));
    const int lastCol = WordAt(d, 10);
    lastCol_ = lastCol == 0 ? 0 : lastCol - 1;
    const int64_t lastRow = int64_t(DWordAt(d, 4));
    lastRow_ = lastRow > 0 ? int(lastRow - 1) : 0;
}

uint16_t TSheet::Zoom() const { return WordAt(storage_.Window2(), 12); }
uint16_t TSheet::ZoomPreview() const { return WordAt(storage_.Window2(), 10); }

TSheetOptions TSheet::Options() const {
    const uint16_t w = WordAt(storage_.Window2(), 0);
    TSheetOptions o = 0;
    if (w & 0x02) o |= 1 << soGridlines;
    if (w & 0x04) o |= 1 << soRowColHeadings;
    if (w & 0x01) o |= 1 << soShowFormulas;
    if (w & 0x08) o |= 1 << soFrozenPanes;
    if (w & 0x10) o |= 1 << soShowZeros;
    return o;
}

void TSheet::SetOptions(TSheetOptions v) {
    TRecordData* r = const_cast<TRecordData*>(storage_.Window2());
    if (!r || r->Data.size() < 2) return;
    uint16_t w = 0x04A0;
    if (v & (1 << soShowFormulas)) w |= 0x01;
    if (v & (1 << soGridlines)) w |= 0x02;
    if (v & (1 << soRowColHeadings)) w |= 0x04;
    if (v & (1 << soFrozenPanes)) w |= 0x08;
    if (v & (1 << soShowZeros)) w |= 0x10;
    PutU16LE(r->Data.data(), uint16_t(w));
}

namespace {
constexpr int WorkspaceBits[] = {0, 5, 6, 7, 8, 10};  // by TWorkspaceOption
}

TWorkspaceOptions TSheet::WorkspaceOptions() const {
    const uint16_t w = storage_.WSBool();
    TWorkspaceOptions o = 0;
    for (int i = 0; i < 6; ++i)
        if (w & (1 << WorkspaceBits[i])) o |= TWorkspaceOptions(1 << i);
    return o;
}

void TSheet::SetWorkspaceOptions(TWorkspaceOptions v) {
    uint16_t w = 0;
    for (int i = 0; i < 6; ++i)
        if (v & (1 << i)) w |= uint16_t(1 << WorkspaceBits[i]);
    storage_.SetWSBool(w);
}

TFormulaHandler* TSheets::Formulas() const { return owner_ ? &owner_->Formulas() : nullptr; }

TSheet* TSheets::Add(uint8_t tag) {
    items_.push_back(std::make_unique<TSheet>(this, nextId_++));
    items_.back()->Tag = tag;
    return items_.back().get();
}

void TSheets::Clear() {
    for (auto& s : items_) s->Clear();
    items_.clear();
    named_.clear();
}

void TSheets::Reset() {
    Clear();
    Add(0);
}

TSheet* TSheets::FindByName(const std::string& name) const {
    const std::string upper = UnicodeUpperCase(name);
    for (const auto& s : items_)
        if (UnicodeUpperCase(s->GetName()) == upper) return s.get();
    return nullptr;
}

int TSheets::IndexOf(const TBasicSheet* sheet) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == sheet) return int(i);
    return -1;
}

TBIFF5::TBIFF5(TXc12Manager* manager)
    : manager_(manager),
      formulas_(std::make_unique<TFormulaHandler>(manager ? manager->FormatSettings() : TFormatSettings::UsEnglish())),
      sheets_(this) {
    formulas_->OnFindSheet = [this](const std::string& name, int& count) { return FindSheet(name, count); };
    formulas_->OnSheetName = [this](int index) {
        return index >= 0 && index < sheets_.Count() ? sheets_.GetSheet(index)->GetName() : std::string();
    };
    ResetPaletteFull();
    SetTrueText("TRUE");
    SetFalseText("FALSE");
    sheets_.Add(0);
    SetVersion(xvExcel97);
}

TBIFF5::~TBIFF5() = default;

void TBIFF5::Clear() {
    sheets_.Reset();  // first: the sheets' autofilters hold names of the formula handler
    formulas_->Clear();
    globals_.SetDefaultData();
    styles_.clear();
    extras_.Clear();
    fileSharing_.clear();
    versionFound_ = xvNone;
    Warnings.clear();
    chartSheets_.clear();
    if (vba_) vba_->Clear();
}

void TBIFF5::SetPreserveMacros(bool on) {
    if (!on) vba_.reset();
    else if (!vba_) vba_ = std::make_unique<TXLSVBA>();
}

// The project never reaches the cells: a project that does not read is reported and left out.
void TBIFF5::ReadVBAProject() {
    if (!vba_ || !extras_.Storage()) return;
    try {
        vba_->LoadFromStorage(*extras_.Storage());
    } catch (const Exception& e) {
        const std::string text = std::string("VBA project left out: ") + e.what();
        Warnings.push_back(text);
        if (TXLSErrorManager* errors = manager_ ? manager_->Errors() : nullptr) errors->Warning(text, XLSWARN_PART_LEFT_OUT);
    }
}

void TBIFF5::SetVersion(TExcelVersion v) {
    version_ = v;
    formulas_->Biff8 = v >= xvExcel97;
    maxRecordLength_ = v < xvExcel97 ? 2080 : MAXRECSZ_97;
}

void TBIFF5::LoadFromFile() {
    LoadFromStream(nullptr);
    versionFound_ = version_;
}

void TBIFF5::LoadFromStream(std::istream* stream) {
    Clear();
    sheets_.Clear();
    auto finish = [this] {
        if (sheets_.Count() == 0) {
            Clear();
            sheets_.Reset();
        }
        globals_.Finish();
        for (int i = 0; i < sheets_.Count(); ++i) sheets_.GetSheet(i)->AfterLoad(version_);
    };
    TXLSReadII reader(*this);
    try {
        reader.Read(stream);
        formulas_->SetSheetNames(reader.SheetNames());
        ReadVBAProject();
        if (OnAfterRead) OnAfterRead(*this);
    } catch (const std::bad_alloc&) {
        // What was read is let go first: the message and whatever the caller does next need
        // memory too.
        manager_->Clear();
        sheets_.Clear();
        finish();
        throw Exception("not enough memory to load " + (filename_.empty() ? std::string("the workbook") : filename_));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TBIFF5::SetTrueText(const std::string& text) { TrueText = text; }
void TBIFF5::SetFalseText(const std::string& text) { FalseText = text; }

int TBIFF5::FindSheet(const std::string& name, int& count) const {
    const TSheet* s = sheets_.FindByName(name);
    if (!s) {
        count = 0;
        return -1;
    }
    count = sheets_.Count();
    return s->GetIndex();
}
