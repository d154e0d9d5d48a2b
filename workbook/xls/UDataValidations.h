// UDataValidations.h — the data validations of a BIFF sheet: the sheet's DVAL record and one
// validation per DV record, with its kind, messages, formulas (BIFF tokens, seen as text through
// the workbook's formula handler) and the ranges it applies to. Read along with a workbook and
// never applied to the cells.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "UBIFFRecordView.h"
#include "UCollectionMoveCopy.h"

class TBasicSheet;
class TDataValidations;
class TFormulaHandler;

enum TValidationType : uint8_t { vtAny, vtInteger, vtNumber, vtList, vtDate, vtTime, vtTextLength, vtCustom };
enum TValidationOperator : uint8_t {
    vopBetween, vopNotBetween, vopEqual, vopNotEqual, vopGreater, vopLess, vopGreateEqual, vopLessEqual
};
enum TValidationStyle : uint8_t { vsStop, vsWarning, vsInfo };
enum TValidationOption : uint8_t { voAllowEmptyCells, voSupressDropDown, voShowPromptBox, voShowErrorBox };
using TValidationOptions = uint8_t;  // bit (1 << TValidationOption)
constexpr TValidationOptions ValidationOptionBit(TValidationOption o) { return TValidationOptions(1u << o); }

class TDataValidation : public TCollectionItemMoveCopy {
public:
    explicit TDataValidation(const TDataValidations* owner) : owner_(owner) {}

    // Decodes a DV record. Throws EFormatError for a record too short for its fields and
    // "Unhandled string in DV" for a text whose option byte is neither 0 nor 1; what was read
    // before stays.
    void ReadDV(const TBIFFRecordView& dv);

    // Set by every write below except of the texts, and by AssignFrom.
    bool Assigned() const { return assigned_; }
    // The DV record's option word, as read.
    uint32_t OptionWord() const { return optionWord_; }
    TValidationOptions Options() const { return options_; }
    void SetOptions(TValidationOptions v) { options_ = v, assigned_ = true; }
    TValidationType ValidationType() const { return type_; }
    void SetValidationType(TValidationType v) { type_ = v, assigned_ = true; }
    TValidationStyle ValidationStyle() const { return style_; }
    void SetValidationStyle(TValidationStyle v) { style_ = v, assigned_ = true; }
    TValidationOperator ValidationOperator() const { return operator_; }
    void SetValidationOperator(TValidationOperator v) { operator_ = v, assigned_ = true; }

    // The formulas' text ("" when a formula has no tokens). The items of an explicit list are
    // shown separated by commas. EXLSError for tokens that do not decode.
    std::string Expression1() const { return Expression(formula1_); }
    std::string Expression2() const { return Expression(formula2_); }
    // Compiles the text into at most 512 bytes of BIFF tokens and keeps them; raises the
    // encoder's errors ("Formula buffer overflow." when they do not fit).
    void SetExpression1(const std::string& text) { SetExpression(formula1_, text); }
    void SetExpression2(const std::string& text) { SetExpression(formula2_, text); }
    const std::vector<uint8_t>& Formula1() const { return formula1_; }
    const std::vector<uint8_t>& Formula2() const { return formula2_; }

    // Copies everything but the option set; the ranges get new running numbers.
    void AssignFrom(const TDataValidation& source);

    std::string InputTitle, ErrorTitle, InputMsg, ErrorMsg;

private:
    std::string Expression(const std::vector<uint8_t>& tokens) const;
    void SetExpression(std::vector<uint8_t>& tokens, const std::string& text);

    const TDataValidations* owner_;
    bool assigned_ = false;
    uint32_t optionWord_ = 0;
    TValidationOptions options_ = ValidationOptionBit(voAllowEmptyCells) | ValidationOptionBit(voShowPromptBox) |
                                  ValidationOptionBit(voShowErrorBox);
    TValidationType type_ = vtNumber;
    TValidationStyle style_ = vsStop;
    TValidationOperator operator_ = vopEqual;
    std::vector<uint8_t> formula1_, formula2_;
};

class TDataValidations : public TCollectionMoveCopy<TDataValidation> {
public:
    // `sheet` gives the sheet index formulas are decoded on; `formulas` decodes and encodes them.
    // Neither is owned; either may be null (formulas then cannot be seen as text).
    TDataValidations(const TBasicSheet* sheet, TFormulaHandler* formulas);

    TDataValidation* Add() { return Append(std::make_unique<TDataValidation>(this)); }
    // Keeps the DVAL record, then reads the DV records it announces from `next`, one validation
    // each. Throws EFormatError for a DVAL shorter than 18 bytes and "Excpected record missing:
    // DV" when fewer DV records follow (the record found instead is left for the caller); the
    // validations read so far, the failing one too, stay.
    void ReadDVAL(const TBIFFRecordView& dval, const TBIFFNextRecord& next);
    // Empties the list and restores the DVAL fields of a sheet without validations.
    void Reset();

    // The DVAL record as read: options, left and top position, drop-down object id (-1: none)
    // and the number of DV records.
    const std::array<uint8_t, 18>& DVAL() const { return dval_; }
    uint32_t DropDownObjectId() const;
    const TBasicSheet* Owner() const { return sheet_; }
    TFormulaHandler* Formulas() const { return formulas_; }

private:
    const TBasicSheet* sheet_;
    TFormulaHandler* formulas_;
    std::array<uint8_t, 18> dval_{};
};
