#include "UXc12XF.h"

#include "UFormat.h"
#include "UXc12DataStyleSheet.h"

void TXc12CellAlignment::Assign(const TXc12CellAlignment& o) {
    horiz_ = o.horiz_;
    vert_ = o.vert_;
    rotation_ = o.rotation_;
    options_ = o.options_;
    indent_ = o.indent_;
    relIndent_ = o.relIndent_;
    readingOrder_ = o.readingOrder_;
}

int32_t TXc12CellAlignment::CalcHash() {
    hash_ = int32_t(uint32_t(horiz_) + vert_ + uint32_t(rotation_) + options_ + uint32_t(indent_) +
                    uint32_t(relIndent_) + readingOrder_);
    hashValid_ = true;
    return hash_;
}

bool TXc12CellAlignment::Equal(const TXc12CellAlignment& o) const {
    return horiz_ == o.horiz_ && vert_ == o.vert_ && rotation_ == o.rotation_ && options_ == o.options_ &&
           indent_ == o.indent_ && relIndent_ == o.relIndent_ && readingOrder_ == o.readingOrder_;
}

void TXc12XF::Assign(const TXc12XF& other) {
    alignment_.Assign(other.alignment_);
    protection_ = other.protection_;
    numFmt_ = other.numFmt_;
    font_ = other.font_;
    fill_ = other.fill_;
    border_ = other.border_;
    styleXF_ = other.styleXF_ == this ? nullptr : other.styleXF_;
    quotePrefix_ = other.quotePrefix_;
    pivotButton_ = other.pivotButton_;
    SetHashValid(false);
}

void TXc12XF::SetProtection(uint8_t v) {
    if (v != protection_) SetHashValid(false);
    protection_ = v;
}

void TXc12XF::SetQuotePrefix(bool v) {
    if (v != quotePrefix_) SetHashValid(false);
    quotePrefix_ = v;
}

void TXc12XF::SetPivotButton(bool v) {
    if (v != pivotButton_) SetHashValid(false);
    pivotButton_ = v;
}

void TXc12XF::CalcHash() {
    uint32_t h = uint32_t(alignment_.GetHash()) ^ protection_;
    for (TXLSStyleObject* part : {static_cast<TXLSStyleObject*>(numFmt_), static_cast<TXLSStyleObject*>(font_),
                                  static_cast<TXLSStyleObject*>(fill_), static_cast<TXLSStyleObject*>(border_)})
        if (part) h ^= uint32_t(part->GetHash());
    if (styleXF_ && styleXF_ != this) h ^= uint32_t(styleXF_->GetHash());
    h += uint32_t(quotePrefix_) + uint32_t(pivotButton_);
    StoreHash(int32_t(h));
}

namespace {
bool PartsEqual(const TXLSStyleObject* a, const TXLSStyleObject* b) {
    if (!a || !b) return a == b;
    return a->Equal(*b);
}
}  // namespace

bool TXc12XF::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12XF&>(other);
    const bool same = alignment_.Equal(o.alignment_) && protection_ == o.protection_ &&
                      PartsEqual(numFmt_, o.numFmt_) && PartsEqual(font_, o.font_) && PartsEqual(fill_, o.fill_) &&
                      PartsEqual(border_, o.border_) && quotePrefix_ == o.quotePrefix_ &&
                      pivotButton_ == o.pivotButton_;
    if (same && styleXF_ && o.styleXF_) return styleXF_->Index() == o.styleXF_->Index();
    return same;
}

std::string TXc12XF::GetDebugText(int level) const {
    const std::string ind = MakeIndent(level);
    std::string s = ind + Format("This XF: %d\r", Index());
    const auto part = [&](const char* name, const TXLSStyleObject* p) {
        if (!p) return;
        s += ind + Format("%s%d\r", name, p->Index()) + p->GetDebugText(level + 1);
    };
    part("NumberFormat: ", numFmt_);
    part("Font: ", font_);
    part("Fill: ", fill_);
    part("Border: ", border_);
    s += ind + "Alignment: \r";
    if (styleXF_) s += ind + Format("XF: %d\r", styleXF_->Index());
    if (protection_) {
        s += ind + "Protection:\r";
        if (protection_ & 1) s += MakeIndent(level + 1) + "Locked\r";
        if (protection_ & 2) s += MakeIndent(level + 1) + "Hidden\r";
    }
    if (quotePrefix_) s += ind + "QuotePrfix: True\r";
    if (pivotButton_) s += ind + "PivotButton: True\r";
    return s;
}

void TXc12XFs::AddDefaults() {
    TXc12XF* xf = Add();
    xf->SetLocked(true);
    if (styleSheet_) styleSheet_->AssignDefaultParts(*xf);
}

void TXc12XFs::Reset() {
    Clear();
    AddDefaults();
}

int TXc12XFs::AddXF(std::unique_ptr<TXc12XF> xf) { return AddItem(std::move(xf)); }
