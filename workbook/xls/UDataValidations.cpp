// UDataValidations.cpp — DVAL and DV records and the text of validation formulas.
#include "UDataValidations.h"

#include <algorithm>

#include "UBIFF5.h"
#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"

namespace {

constexpr uint16_t ID_DV = 0x01BE;
// The encoder's buffer for a validation formula; the DV record keeps the tokens' size in 16 bits
// but writers never need more.
constexpr size_t kFormulaBuffer = 512;

// A DV text: a 16-bit character count, then (when above 0) the option byte and the characters.
// Leading and trailing blanks and control characters are dropped; writers store an empty text
// as one zero character.
std::string ReadText(const TBIFFRecordView& r, size_t& at) {
    const size_t count = r.U16(at);
    at += 2;
    if (count == 0) return std::string();
    const uint8_t option = r.U8(at);
    if (option > 1) throw EFormatError("Unhandled string in DV");
    const size_t bytes = 1 + count * (option ? 2 : 1);
    const uint8_t* p = r.Bytes(at, bytes);
    at += bytes;
    std::string text = BIFF8CharsToStr(std::string_view(reinterpret_cast<const char*>(p), bytes), count);
    const auto blank = [](char c) { return uint8_t(c) <= 0x20; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// A formula: its size in bytes, 2 unused bytes, the tokens.
std::vector<uint8_t> ReadFormula(const TBIFFRecordView& r, size_t& at) {
    const size_t size = r.U16(at);
    const uint8_t* p = r.Bytes(at + 4, size);
    at += 4 + size;
    return std::vector<uint8_t>(p, p + size);
}

}  // namespace

void TDataValidation::ReadDV(const TBIFFRecordView& dv) {
    optionWord_ = dv.U32(0);
    type_ = TValidationType(optionWord_ & 0x0F);
    style_ = TValidationStyle((optionWord_ >> 4) & 0x07);
    operator_ = TValidationOperator((optionWord_ >> 20) & 0x0F);
    // The option set follows the record's flags: blanks allowed (bit 8), drop-down hidden
    // (bit 9), prompt shown (bit 18), error shown (bit 19).
    options_ = TValidationOptions((optionWord_ & 0x100 ? ValidationOptionBit(voAllowEmptyCells) : 0) |
                                  (optionWord_ & 0x200 ? ValidationOptionBit(voSupressDropDown) : 0) |
                                  (optionWord_ & 0x40000 ? ValidationOptionBit(voShowPromptBox) : 0) |
                                  (optionWord_ & 0x80000 ? ValidationOptionBit(voShowErrorBox) : 0));
    size_t at = 4;
    InputTitle = ReadText(dv, at);
    ErrorTitle = ReadText(dv, at);
    InputMsg = ReadText(dv, at);
    ErrorMsg = ReadText(dv, at);
    formula1_ = ReadFormula(dv, at);
    formula2_ = ReadFormula(dv, at);
    size_t ranges = dv.U16(at);
    at += 2;
    if (ranges > 4095) ranges = 0;  // more than a sheet can hold separately: a damaged count
    dv.Need(at, 8 * ranges);
    for (size_t i = 0; i < ranges; ++i) AddRef8(Areas, dv.Bytes(at + 8 * i, 8));
}

std::string TDataValidation::Expression(const std::vector<uint8_t>& tokens) const {
    std::string text =
        FormulaText(owner_->Formulas(), owner_->Owner() ? owner_->Owner()->SheetIndex() : -1, tokens);
    // An explicit list keeps its items apart with zero characters; they are shown as the list
    // separator of formula texts.
    if (type_ == vtList) std::replace(text.begin(), text.end(), '\0', ',');
    return text;
}

void TDataValidation::SetExpression(std::vector<uint8_t>& tokens, const std::string& text) {
    TFormulaHandler* formulas = owner_->Formulas();
    if (!formulas) throw EXLSError("The formula cannot be compiled without the workbook's names");
    uint8_t buffer[kFormulaBuffer];
    const int n = formulas->EncodeFormula(text, 0x20, sizeof buffer, buffer);
    tokens.assign(buffer, buffer + std::max(n, 0));
    assigned_ = true;
}

void TDataValidation::AssignFrom(const TDataValidation& source) {
    assigned_ = true;
    optionWord_ = source.optionWord_;
    InputTitle = source.InputTitle;
    ErrorTitle = source.ErrorTitle;
    InputMsg = source.InputMsg;
    ErrorMsg = source.ErrorMsg;
    formula1_ = source.formula1_;
    formula2_ = source.formula2_;
    type_ = source.type_;
    style_ = source.style_;
    operator_ = source.operator_;
    AssignAreas(Areas, source.Areas);
}

TDataValidations::TDataValidations(const TBasicSheet* sheet, TFormulaHandler* formulas)
    : sheet_(sheet), formulas_(formulas) {
    Reset();
}

void TDataValidations::Reset() {
    Clear();
    dval_.fill(0);
    std::fill(dval_.begin() + 10, dval_.begin() + 14, uint8_t(0xFF));
}

uint32_t TDataValidations::DropDownObjectId() const {
    return GetU32LE(dval_.data() + 10);
}

void TDataValidations::ReadDVAL(const TBIFFRecordView& dval, const TBIFFNextRecord& next) {
    std::copy_n(dval.Bytes(0, dval_.size()), dval_.size(), dval_.begin());
    const uint32_t count = dval.U32(14);
    std::vector<uint8_t> data;
    // The count is the file's word: the records that follow decide how many are read.
    for (uint32_t i = 0; i < count; ++i) {
        if (!next(ID_DV, data)) throw EFormatError("Excpected record missing: DV");
        Add()->ReadDV(TBIFFRecordView(data, "DV"));
    }
}
