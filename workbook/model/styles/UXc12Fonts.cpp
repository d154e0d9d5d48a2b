#include "UXc12Fonts.h"

#include <cmath>

#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

void TXc12Font::Assign(const TXc12Font& other) {
    name_ = other.name_;
    charset_ = other.charset_;
    family_ = other.family_;
    style_ = other.style_;
    underline_ = other.underline_;
    subSuperscript_ = other.subSuperscript_;
    color_ = other.color_;
    size_ = other.size_;
    scheme_ = other.scheme_;
    SetHashValid(false);
}

void TXc12Font::Clear() {
    name_.clear();
    charset_ = family_ = 0;
    style_ = 0;
    underline_ = xulNone;
    subSuperscript_ = xssNone;
    color_ = TXc12Color();
    size_ = 0;
    scheme_ = 0;
    SetHashValid(false);
}

void TXc12Font::CalcHash() {
    int64_t h = 0;
    size_t pos = 0;
    while (pos < name_.size()) h += NextCodePoint(name_, pos);
    h += charset_ + family_ + style_ + underline_ + subSuperscript_;
    h += Xc12ColorHash(color_);
    h += int64_t(std::nearbyint(size_ * 100));
    h += scheme_;
    StoreHash(int32_t(uint32_t(uint64_t(h))));
}

bool TXc12Font::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12Font&>(other);
    return SameText(name_, o.name_) && charset_ == o.charset_ && family_ == o.family_ &&
           style_ == o.style_ && underline_ == o.underline_ && subSuperscript_ == o.subSuperscript_ &&
           Xc12ColorEqual(color_, o.color_) && size_ == o.size_ && scheme_ == o.scheme_;
}

std::string TXc12Font::GetDebugText(int level) const {
    const std::string ind = MakeIndent(level), ind1 = MakeIndent(level + 1);
    std::string s = ind + "Name   : " + name_ + "\r";
    s += ind + Format("Size   : %g\r", size_);
    if (charset_) s += ind + Format("CharSet: %d\r", charset_);
    if (family_) s += ind + Format("Family : %d\r", family_);
    if (style_) {
        static const char* const names[] = {"Bold", "Italic", "StrikeOut", "Outline", "Shadow", "Condense", "Extend"};
        s += ind + "Style  :\r";
        for (int i = 0; i < 7; ++i)
            if (style_ & (1 << i)) s += ind1 + names[i] + "\r";
    }
    static const char* const ul[] = {"", "Single", "Double", "SingleAccount", "DoubleAccount"};
    if (underline_ != xulNone && underline_ <= xulDoubleAccount) s += ind + "Underline: " + ul[underline_] + "\r";
    if (subSuperscript_ == xssSuperscript) s += ind + "SubSuperscript: Superscript\r";
    if (subSuperscript_ == xssSubscript) s += ind + "SubSuperscript: Subscript\r";
    if (scheme_ == 1) s += ind + "Scheme : Major\r";
    if (scheme_ == 2) s += ind + "Scheme : Minor\r";
    s += ind + "Color  :\r" + ColorDebugText(color_, level + 1);
    return s;
}

void TXc12Fonts::AddDefaults() {
    TXc12Font* f = Add();
    f->SetName("Calibri");
    f->SetSize(11);
    TXc12Color c;
    c.ColorType = exctTheme;
    c.Index = 1;
    c.Tint = 0;
    f->SetColor(c);
    f->SetFamily(2);
    f->SetScheme(2);
    f->SetLocked(true);
}

TXc12Font* TXc12Fonts::AddFont(std::unique_ptr<TXc12Font> font) {
    TXc12Font* p = font.get();
    AddItem(std::move(font));
    return p;
}

TXc12Font* TXc12Fonts::Find(const TXc12Font& font) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Equal(font)) return Items(i);
    return nullptr;
}

TXc12Font* TXc12Fonts::FindOrAdd(const TXc12Font& font) {
    if (TXc12Font* found = Find(font)) return found;
    auto copy = std::make_unique<TXc12Font>(nullptr);
    copy->Assign(font);
    return AddFont(std::move(copy));
}

TXc12Font* TXc12Fonts::FindOrAddCommentFont(bool bold) {
    auto probe = std::make_unique<TXc12Font>(nullptr);
    probe->SetName("Tahoma");
    probe->SetSize(8);
    TXc12Color black;
    RGBToXc12Color(0, black);
    probe->SetColor(black);
    probe->SetFamily(2);
    probe->SetStyle(bold ? FontStyleBit(xfsBold) : 0);
    TXc12Font* result = Find(*probe);
    if (!result) result = AddFont(std::move(probe));
    result->SetLocked(true);
    return result;
}

void TXc12Fonts::UpdateIndexColors() {
    for (int i = 0; i < Count(); ++i) {
        TXc12Color* c = Items(i)->GetPColor();
        if (c->ColorType == exctIndexed) c->RGB = Xc12ColorToRGB(*c);
    }
}
