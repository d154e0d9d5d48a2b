// UConditionalFormats.h — the conditional formats of a BIFF sheet: one format per CONDFMT record
// with the ranges it applies to and up to three conditions (CF records), each with its
// comparison, formulas (BIFF tokens, seen as text through the workbook's formula handler) and
// the font, border and pattern it applies. Read along with a workbook, never applied to cells.
// Colour indexes are palette indexes 0 to 64 (64: automatic).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UBIFFRecordView.h"
#include "UByteOrder.h"
#include "UCollectionMoveCopy.h"
#include "UXc12Borders.h"
#include "UXc12Fills.h"
#include "UXc12Fonts.h"

class TBasicSheet;
class TConditionalFormat;
class TConditionalFormats;
class TFormulaHandler;

enum TConditionOperator : uint8_t {
    coNoComparision, coBetween, coNotBetween, coEqual, coNotEqual, coGreater, coLess, coGreateEqual, coLessEqual
};

// The 118-byte font block of a CF record.
class TCondFmtFont {
public:
    static constexpr size_t kSize = 118;
    TCondFmtFont();
    const std::array<uint8_t, kSize>& Block() const { return block_; }
    // Copies a block read from a record; the font becomes assigned.
    void Load(const uint8_t* block);
    bool Assigned() const { return assigned_; }

    // Twips; 0 when not set. Writing 0 unsets it.
    int Height20() const;
    void SetHeight20(int twips);
    TXc12FontStyles FontStyle() const;
    void SetFontStyle(TXc12FontStyles styles);
    TXc12SubSuperscript Escapment() const { return TXc12SubSuperscript(Word(74)); }
    void SetEscapment(TXc12SubSuperscript v);
    TXc12Underline Underline() const;
    void SetUnderline(TXc12Underline v);
    // 64 when not set.
    int Color() const;
    void SetColor(int index);
    void AssignFrom(const TCondFmtFont& source) { block_ = source.block_, assigned_ = source.assigned_; }

private:
    uint16_t Word(size_t at) const { return GetU16LE(block_.data() + at); }
    uint32_t DWord(size_t at) const { return GetU32LE(block_.data() + at); }
    void SetWord(size_t at, uint16_t v) { PutU16LE(block_.data() + at, v); }
    void SetDWord(size_t at, uint32_t v) { PutU32LE(block_.data() + at, v); }

    std::array<uint8_t, kSize> block_{};
    bool assigned_ = false;
};

// The 8-byte border block of a CF record and which of its sides are set.
class TCondFmtBorder {
public:
    static constexpr size_t kSize = 8;
    TCondFmtBorder();
    const std::array<uint8_t, kSize>& Block() const { return block_; }
    // Copies a block read from a record with its side flags.
    void Load(const uint8_t* block, bool left, bool right, bool top, bool bottom);

    TXc12CellBorderStyle LeftStyle() const { return Style(0); }
    TXc12CellBorderStyle RightStyle() const { return Style(4); }
    TXc12CellBorderStyle TopStyle() const { return Style(8); }
    TXc12CellBorderStyle BottomStyle() const { return Style(12); }
    void SetLeftStyle(TXc12CellBorderStyle v) { SetStyle(0, v, LeftSet); }
    void SetRightStyle(TXc12CellBorderStyle v) { SetStyle(4, v, RightSet); }
    void SetTopStyle(TXc12CellBorderStyle v) { SetStyle(8, v, TopSet); }
    void SetBottomStyle(TXc12CellBorderStyle v) { SetStyle(12, v, BottomSet); }
    int LeftColor() const { return Color(0); }
    int RightColor() const { return Color(7); }
    int TopColor() const { return Color(16); }
    int BottomColor() const { return Color(23); }
    void SetLeftColor(int index) { SetColor(0, index); }
    void SetRightColor(int index) { SetColor(7, index); }
    void SetTopColor(int index) { SetColor(16, index); }
    void SetBottomColor(int index) { SetColor(23, index); }
    void AssignFrom(const TCondFmtBorder& source) { *this = source; }

    bool LeftSet = false, TopSet = false, RightSet = false, BottomSet = false;

private:
    TXc12CellBorderStyle Style(int shift) const;
    void SetStyle(int shift, TXc12CellBorderStyle v, bool& flag);
    int Color(int shift) const;
    void SetColor(int shift, int index);
    uint32_t Colors() const;

    std::array<uint8_t, kSize> block_{};
};

// The 4-byte pattern block of a CF record and which of its parts are set.
class TCondFmtPattern {
public:
    static constexpr size_t kSize = 4;
    const std::array<uint8_t, kSize>& Block() const { return block_; }
    void Load(const uint8_t* block, bool pattern, bool backColor, bool foreColor);

    TXc12FillPattern FillPattern() const { return TXc12FillPattern(Word(0) >> 10); }
    void SetFillPattern(TXc12FillPattern v);
    // The colour of bits 0-6 and of bits 7-13 of the second word; 64 when not set.
    int BackColor() const { return Color(0); }
    int ForeColor() const { return Color(7); }
    void SetBackColor(int index) { SetColor(0, index, BackColorSet); }
    void SetForeColor(int index) { SetColor(7, index, ForeColorSet); }
    void AssignFrom(const TCondFmtPattern& source) { *this = source; }

    bool PatternSet = false, BackColorSet = false, ForeColorSet = false;

private:
    uint16_t Word(size_t at) const { return GetU16LE(block_.data() + at); }
    void SetWord(size_t at, uint16_t v) { PutU16LE(block_.data() + at, v); }
    int Color(int shift) const;
    void SetColor(int shift, int index, bool& flag);

    std::array<uint8_t, kSize> block_{};
};

// One condition: the CF record's header, formulas and formatting.
class TCondFmtData {
public:
    explicit TCondFmtData(const TConditionalFormat* owner);

    // Decodes a CF record. Throws EFormatError for a record too short for what its header
    // announces; what was read before stays.
    void LoadRecord(const TBIFFRecordView& cf);

    // The first 12 bytes of the CF record: type, operator, formula sizes, flags, reserved.
    const std::array<uint8_t, 12>& Header() const { return header_; }
    uint32_t Flags() const;
    // True when the cell's value is compared (type 1), false for a formula condition (type 2).
    bool CompareCell() const { return header_[0] == 1; }
    void SetCompareCell(bool v) { header_[0] = v ? 1 : 2; }
    TConditionOperator CompOperator() const { return TConditionOperator(header_[1]); }
    void SetCompOperator(TConditionOperator v) { header_[1] = v; }
    // The formulas' text, "" without tokens; EXLSError for tokens that do not decode.
    std::string Formula1() const;
    std::string Formula2() const;
    // Compiles a text into at most 1,024 bytes of tokens; an empty text removes the formula.
    void SetFormula1(const std::string& text) { SetFormula(formula1_, 2, text); }
    void SetFormula2(const std::string& text) { SetFormula(formula2_, 4, text); }
    const std::vector<uint8_t>& Tokens1() const { return formula1_; }
    const std::vector<uint8_t>& Tokens2() const { return formula2_; }
    void AssignFrom(const TCondFmtData& source);

    TCondFmtFont FmtFont;
    TCondFmtBorder FmtBorder;
    TCondFmtPattern FmtPattern;

private:
    void SetFormula(std::vector<uint8_t>& tokens, size_t sizeAt, const std::string& text);

    const TConditionalFormat* owner_;
    std::array<uint8_t, 12> header_{};
    std::vector<uint8_t> formula1_, formula2_;
};

class TConditionalFormat : public TCollectionItemMoveCopy {
public:
    explicit TConditionalFormat(const TConditionalFormats* owner)
        : owner_(owner), Condition1(this), Condition2(this), Condition3(this) {}
    const TConditionalFormats* Owner() const { return owner_; }
    void AssignFrom(const TConditionalFormat& source);

private:
    const TConditionalFormats* owner_;

public:
    TCondFmtData Condition1, Condition2, Condition3;
};

class TConditionalFormats : public TCollectionMoveCopy<TConditionalFormat> {
public:
    // `sheet` gives the sheet index formulas are decoded on; `formulas` decodes and encodes them.
    // Neither is owned; either may be null.
    TConditionalFormats(const TBasicSheet* sheet, TFormulaHandler* formulas) : sheet_(sheet), formulas_(formulas) {}
    TConditionalFormat* Add() { return Append(std::make_unique<TConditionalFormat>(this)); }
    // Adds a format with the CONDFMT record's ranges, then reads the CF records it announces
    // from `next` into its conditions. Throws "Bad number of CF records." for a count outside 1
    // to 3 and "Excpected record missing: CF" when fewer follow (the record found instead is
    // left for the caller); the format stays with what was read.
    void ReadCONDFMT(const TBIFFRecordView& condfmt, const TBIFFNextRecord& next);

    const TBasicSheet* Owner() const { return sheet_; }
    TFormulaHandler* Formulas() const { return formulas_; }

private:
    const TBasicSheet* sheet_;
    TFormulaHandler* formulas_;
};
