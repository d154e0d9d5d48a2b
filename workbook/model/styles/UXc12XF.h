// UXc12XF.h — cell formats (XFs) and their alignment. A stored cell keeps the position of its
// XF in the style sheet's XF list; the XF refers to (does not own) a number format, font,
// fill and border of the same style sheet.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "UXc12Borders.h"
#include "UXc12Fills.h"
#include "UXc12Fonts.h"
#include "UXc12NumberFormats.h"

class TXc12DataStyleSheet;

class TXc12CellAlignment {
public:
    void Assign(const TXc12CellAlignment& o);
    // Sum of the seven values; marks the cached hash valid.
    int32_t CalcHash();
    int32_t GetHash() { return hashValid_ ? hash_ : CalcHash(); }
    bool Equal(const TXc12CellAlignment& o) const;

    // 0 general, left, center, right, fill, justify, centerContinuous, distributed.
    uint8_t GetHorizAlignment() const { return horiz_; }
    // 0 top, center, bottom (default 2), justify, distributed.
    uint8_t GetVertAlignment() const { return vert_; }
    int32_t GetRotation() const { return rotation_; }
    // 1 wrap text, 2 shrink to fit, 4 justify last line.
    uint8_t GetOptions() const { return options_; }
    int32_t GetIndent() const { return indent_; }
    int32_t GetRelativeIndent() const { return relIndent_; }
    uint8_t GetReadingOrder() const { return readingOrder_; }
    // Setters store only (the cached hash is not invalidated).
    void SetHorizAlignment(uint8_t v) { horiz_ = v; }
    void SetVertAlignment(uint8_t v) { vert_ = v; }
    void SetRotation(int32_t v) { rotation_ = v; }
    void SetOptions(uint8_t v) { options_ = v; }
    void SetIndent(int32_t v) { indent_ = v; }
    void SetRelativeIndent(int32_t v) { relIndent_ = v; }
    void SetReadingOrder(uint8_t v) { readingOrder_ = v; }

private:
    uint8_t horiz_ = 0;
    uint8_t vert_ = 2;
    int32_t rotation_ = 0;
    uint8_t options_ = 0;
    int32_t indent_ = 0;
    int32_t relIndent_ = 0;
    uint8_t readingOrder_ = 0;
    int32_t hash_ = 0;
    bool hashValid_ = false;
};

class TXc12XF : public TXLSStyleObject {
public:
    explicit TXc12XF(TXLSStyleObjectList* owner) : TXLSStyleObject(owner) {}

    // Copies alignment, protection, the four parts, style XF, quote prefix and pivot button.
    void Assign(const TXc12XF& other);

    TXc12CellAlignment* GetAlignment() { return &alignment_; }
    const TXc12CellAlignment& Alignment() const { return alignment_; }
    TXc12NumberFormat* GetNumberFormat() const { return numFmt_; }
    TXc12Font* GetFont() const { return font_; }
    TXc12Fill* GetFill() const { return fill_; }
    TXc12Border* GetBorder() const { return border_; }
    TXc12XF* GetStyleXF() const { return styleXF_; }
    // The number-format id: the Index of the number format (0 when none is set).
    int NumFmtId() const { return numFmt_ ? numFmt_->Index() : 0; }

    // These store only (no use counts change).
    void SetNumberFormat(TXc12NumberFormat* v) { numFmt_ = v; }
    void SetFont(TXc12Font* v) { font_ = v; }
    void SetFill(TXc12Fill* v) { fill_ = v; }
    void SetBorder(TXc12Border* v) { border_ = v; }
    void SetApply(uint8_t v) { apply_ = v; }
    // Giving the XF itself stores none.
    void SetStyleXF(TXc12XF* v) { styleXF_ = v == this ? nullptr : v; }

    // 1 locked, 2 hidden; a new XF is locked.
    uint8_t GetProtection() const { return protection_; }
    void SetProtection(uint8_t v);
    // 1 number format, 2 font, 4 fill, 8 border, 16 alignment, 32 protection.
    uint8_t GetApply() const { return apply_; }
    bool GetQuotePrefix() const { return quotePrefix_; }
    void SetQuotePrefix(bool v);
    bool GetPivotButton() const { return pivotButton_; }
    void SetPivotButton(bool v);
    // The raw type-and-parent word of a BIFF8 XF record (0 for .xlsx).
    uint16_t BiffTypeParent = 0;

    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;
    std::string GetDebugText(int level) const override;

private:
    TXc12CellAlignment alignment_;
    uint8_t protection_ = 1;
    TXc12NumberFormat* numFmt_ = nullptr;
    TXc12Font* font_ = nullptr;
    TXc12Border* border_ = nullptr;
    TXc12Fill* fill_ = nullptr;
    TXc12XF* styleXF_ = nullptr;
    uint8_t apply_ = 0;
    bool quotePrefix_ = false;
    bool pivotButton_ = false;
};

class TXc12XFs : public TXLSStyleList<TXc12XF> {
public:
    const char* ItemName() const override { return "Cell format"; }
    explicit TXc12XFs(TXc12DataStyleSheet* styleSheet) : styleSheet_(styleSheet) {}

    // One XF, locked, pointing at the default parts.
    void AddDefaults() override;
    // Empties the list and adds the default XF again.
    void Reset() override;
    // Appends an existing XF; returns its index.
    int AddXF(std::unique_ptr<TXc12XF> xf);
    TXc12XF* GetDefaultXF() const { return Items(0); }
    TXc12DataStyleSheet* StyleSheet() const { return styleSheet_; }

private:
    TXc12DataStyleSheet* styleSheet_;
};
