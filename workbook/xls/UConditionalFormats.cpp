// UConditionalFormats.cpp — CONDFMT and CF records and the formatting blocks of a condition.
#include "UConditionalFormats.h"

#include <algorithm>

#include "UBIFF5.h"
#include "UBIFFUtils.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"

namespace {

constexpr uint16_t ID_CF = 0x01B1;
constexpr uint32_t kNotSet = 0xFFFFFFFF;
constexpr size_t kFormulaBuffer = 1024;

// Flag bits of a CF record's header: which blocks follow, and which parts of them are not set.
constexpr uint32_t kHasNumberFormat = 1u << 25, kHasFont = 1u << 26, kHasAlignment = 1u << 27,
                   kHasBorder = 1u << 28, kHasPattern = 1u << 29;

// Font block offsets.
constexpr size_t kHeight = 64, kOptions = 68, kWeight = 72, kEscapement = 74, kUnderline = 76, kColor = 80,
                 kModified = 88, kEscapementUnset = 92, kUnderlineUnset = 96, kLast = 116;
constexpr uint32_t kModifiedAtStart = 0x9A;

}  // namespace

// ---- font ----

TCondFmtFont::TCondFmtFont() {
    SetDWord(kHeight, kNotSet);
    SetDWord(kColor, kNotSet);
    SetWord(kWeight, 400);
    SetDWord(kModified, kModifiedAtStart);
    SetDWord(kEscapementUnset, 1);
    SetDWord(kUnderlineUnset, 1);
    SetWord(kLast, 1);
}

void TCondFmtFont::Load(const uint8_t* block) {
    std::copy_n(block, kSize, block_.begin());
    assigned_ = true;
}

int TCondFmtFont::Height20() const {
    const uint32_t h = DWord(kHeight);
    return h == kNotSet ? 0 : int(h);
}

void TCondFmtFont::SetHeight20(int twips) {
    SetDWord(kHeight, twips == 0 ? kNotSet : uint32_t(twips));
    if (twips != 0) assigned_ = true;
}

TXc12FontStyles TCondFmtFont::FontStyle() const {
    TXc12FontStyles s = 0;
    if (DWord(kOptions) & 0x02) s |= FontStyleBit(xfsItalic);
    if (DWord(kOptions) & 0x80) s |= FontStyleBit(xfsStrikeOut);
    if (Word(kWeight) >= 700) s |= FontStyleBit(xfsBold);
    return s;
}

void TCondFmtFont::SetFontStyle(TXc12FontStyles styles) {
    if (styles == FontStyle()) return;
    uint32_t options = 0, modified = kModifiedAtStart;
    if (styles & FontStyleBit(xfsItalic)) options |= 0x02, modified &= ~0x02u;
    if (styles & FontStyleBit(xfsStrikeOut)) options |= 0x80, modified &= ~0x80u;
    if (styles & FontStyleBit(xfsBold)) modified &= ~0x02u;
    SetWord(kWeight, styles & FontStyleBit(xfsBold) ? 700 : 400);
    SetDWord(kOptions, options);
    SetDWord(kModified, modified);
    assigned_ = true;
}

void TCondFmtFont::SetEscapment(TXc12SubSuperscript v) {
    if (v == Escapment()) return;
    SetWord(kEscapement, v);
    SetDWord(kEscapementUnset, 0);
    assigned_ = true;
}

TXc12Underline TCondFmtFont::Underline() const {
    switch (block_[kUnderline]) {
        case 0x01: return xulSingle;
        case 0x02: return xulDouble;
        case 0x21: return xulSingleAccount;
        case 0x22: return xulDoubleAccount;
        default: return xulNone;
    }
}

void TCondFmtFont::SetUnderline(TXc12Underline v) {
    if (v == Underline()) return;
    static constexpr uint8_t codes[] = {0x00, 0x01, 0x02, 0x21, 0x22};  // by TXc12Underline
    block_[kUnderline] = v < sizeof codes ? codes[v] : 0;
    SetDWord(kUnderlineUnset, 0);
    assigned_ = true;
}

int TCondFmtFont::Color() const {
    const uint32_t c = DWord(kColor);
    return c == kNotSet ? 64 : int(c);
}

void TCondFmtFont::SetColor(int index) {
    const uint32_t stored = index == 64 ? kNotSet : uint32_t(index & 0x7F);
    if (stored == DWord(kColor)) return;
    SetDWord(kColor, stored);
    assigned_ = true;
}

// ---- border ----

// Every colour starts as the automatic colour, 64.
TCondFmtBorder::TCondFmtBorder() {
    PutU32LE(block_.data() + 2, 64u | 64u << 7 | 64u << 16 | 64u << 23);
}

void TCondFmtBorder::Load(const uint8_t* block, bool left, bool right, bool top, bool bottom) {
    std::copy_n(block, kSize, block_.begin());
    LeftSet = left, RightSet = right, TopSet = top, BottomSet = bottom;
}

TXc12CellBorderStyle TCondFmtBorder::Style(int shift) const {
    return TXc12CellBorderStyle(GetU16LE(block_.data()) >> shift & 0x0F);
}

void TCondFmtBorder::SetStyle(int shift, TXc12CellBorderStyle v, bool& flag) {
    if (v == Style(shift)) return;
    uint16_t styles = GetU16LE(block_.data());
    styles = uint16_t((styles & ~(0x0F << shift)) | (v & 0x0F) << shift);
    PutU16LE(block_.data(), styles);
    flag = v != cbsNone;
}

uint32_t TCondFmtBorder::Colors() const {
    return GetU32LE(block_.data() + 2);
}

int TCondFmtBorder::Color(int shift) const { return ClampColorIndex(int(Colors() >> shift & 0x7F)); }

void TCondFmtBorder::SetColor(int shift, int index) {
    if (index == Color(shift)) return;
    const uint32_t colors = (Colors() & ~(0x7Fu << shift)) | uint32_t(index & 0x7F) << shift;
    PutU32LE(block_.data() + 2, colors);
}

// ---- pattern ----

void TCondFmtPattern::Load(const uint8_t* block, bool pattern, bool backColor, bool foreColor) {
    std::copy_n(block, kSize, block_.begin());
    PatternSet = pattern, BackColorSet = backColor, ForeColorSet = foreColor;
}

void TCondFmtPattern::SetFillPattern(TXc12FillPattern v) {
    PatternSet = v != efpNone;
    SetWord(0, uint16_t((Word(0) & 0x03FF) | (v & 0x3F) << 10));
}

int TCondFmtPattern::Color(int shift) const {
    const int c = ClampColorIndex(Word(2) >> shift & 0x7F);
    return c == 0 ? 64 : c;
}

void TCondFmtPattern::SetColor(int shift, int index, bool& flag) {
    const bool unset = index == 0 || index == 64;
    SetWord(2, uint16_t((Word(2) & ~(0x7F << shift)) | (unset ? 0 : (index & 0x7F) << shift)));
    flag = !unset;
}

// ---- condition ----

TCondFmtData::TCondFmtData(const TConditionalFormat* owner) : owner_(owner) {
    header_[0] = 1;
    header_[1] = coEqual;
    PutU32LE(header_.data() + 6, 0x003FFFFFu);
}

uint32_t TCondFmtData::Flags() const {
    return GetU32LE(header_.data() + 6);
}

// The formatting blocks follow the header in a fixed order, each present when its flag is set.
// The number format and alignment blocks are not kept but are passed over, so that the blocks
// after them are found; a protection block may follow the pattern. The formulas end the record.
void TCondFmtData::LoadRecord(const TBIFFRecordView& cf) {
    std::copy_n(cf.Bytes(0, header_.size()), header_.size(), header_.begin());
    const size_t size1 = cf.U16(2), size2 = cf.U16(4);
    if (size1 + size2 > cf.Length() - header_.size())
        throw EFormatError(Format("CF record is too short for its formulas: %zu bytes, %zu needed", cf.Length(),
                                  header_.size() + size1 + size2));
    const size_t formulasAt = cf.Length() - size1 - size2;
    const TBIFFRecordView blocks(cf.Bytes(0, formulasAt), formulasAt, cf.Name());
    const uint32_t flags = Flags();
    size_t at = header_.size();
    if (flags & kHasNumberFormat) {
        // A format of the workbook (2 bytes), or one of its own whose size leads it.
        const bool own = cf.U16(10) & 1;
        const size_t size = own ? blocks.U16(at) : 2;
        blocks.Need(at, std::max<size_t>(size, 2));
        at += std::max<size_t>(size, 2);
    }
    if (flags & kHasFont) {
        FmtFont.Load(blocks.Bytes(at, TCondFmtFont::kSize));
        at += TCondFmtFont::kSize;
    }
    if (flags & kHasAlignment) at += 8;
    if (flags & kHasBorder) {
        FmtBorder.Load(blocks.Bytes(at, TCondFmtBorder::kSize), !(flags & 1u << 10), !(flags & 1u << 11),
                       !(flags & 1u << 12), !(flags & 1u << 13));
        at += TCondFmtBorder::kSize;
    }
    if (flags & kHasPattern) {
        FmtPattern.Load(blocks.Bytes(at, TCondFmtPattern::kSize), !(flags & 1u << 16), !(flags & 1u << 17),
                        !(flags & 1u << 18));
        at += TCondFmtPattern::kSize;
    }
    const uint8_t* f = cf.Bytes(formulasAt, size1 + size2);
    formula1_.assign(f, f + size1);
    formula2_.assign(f + size1, f + size1 + size2);
}

std::string TCondFmtData::Formula1() const {
    const TConditionalFormats* list = owner_->Owner();
    return owner_->FormulaText(list->Formulas(), list->Owner() ? list->Owner()->SheetIndex() : -1, formula1_);
}

std::string TCondFmtData::Formula2() const {
    const TConditionalFormats* list = owner_->Owner();
    return owner_->FormulaText(list->Formulas(), list->Owner() ? list->Owner()->SheetIndex() : -1, formula2_);
}

void TCondFmtData::SetFormula(std::vector<uint8_t>& tokens, size_t sizeAt, const std::string& text) {
    tokens.clear();
    if (!text.empty()) {
        TFormulaHandler* formulas = owner_->Owner()->Formulas();
        if (!formulas) throw EXLSError("The formula cannot be compiled without the workbook's names");
        uint8_t buffer[kFormulaBuffer];
        const int n = formulas->EncodeFormula(text, 0, sizeof buffer, buffer);
        tokens.assign(buffer, buffer + std::max(n, 0));
    }
    PutU16LE(header_.data() + sizeAt, uint16_t(tokens.size()));
}

void TCondFmtData::AssignFrom(const TCondFmtData& source) {
    header_ = source.header_;
    formula1_ = source.formula1_;
    formula2_ = source.formula2_;
    FmtFont.AssignFrom(source.FmtFont);
    FmtBorder.AssignFrom(source.FmtBorder);
    FmtPattern.AssignFrom(source.FmtPattern);
}

void TConditionalFormat::AssignFrom(const TConditionalFormat& source) {
    Condition1.AssignFrom(source.Condition1);
    Condition2.AssignFrom(source.Condition2);
    Condition3.AssignFrom(source.Condition3);
    AssignAreas(Areas, source.Areas);
}

// ---- the list ----

void TConditionalFormats::ReadCONDFMT(const TBIFFRecordView& condfmt, const TBIFFNextRecord& next) {
    TConditionalFormat* format = Add();
    const size_t ranges = condfmt.U16(12);
    condfmt.Need(14, 8 * ranges);
    for (size_t i = 0; i < ranges; ++i) AddRef8(format->Areas, condfmt.Bytes(14 + 8 * i, 8));
    const int count = condfmt.U16(0);
    if (count == 0 || count > 3) throw EFormatError("Bad number of CF records.");
    TCondFmtData* conditions[] = {&format->Condition1, &format->Condition2, &format->Condition3};
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i) {
        if (!next(ID_CF, data)) throw EFormatError("Excpected record missing: CF");
        conditions[i]->LoadRecord(TBIFFRecordView(data, "CF"));
    }
}
