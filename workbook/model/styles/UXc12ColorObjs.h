// UXc12ColorObjs.h — the colour lists of a style sheet: the most recently used colours of the
// styles part, and the workbook's own palette entries.
#pragma once
#include "UXLSStyleObject.h"

class TXc12ColorObj : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;
    TXc12Color& GetColor() { return color_; }
    void SetColor(const TXc12Color& c) { color_ = c; }
    void CalcHash() override { StoreHash(Xc12ColorHash(color_)); }
    bool Equal(const TXLSStyleObject& o) const override {
        return Xc12ColorEqual(color_, static_cast<const TXc12ColorObj&>(o).color_);
    }

private:
    TXc12Color color_;
};

class TXc12ColorObjs : public TXLSStyleList<TXc12ColorObj> {
public:
    const char* ItemName() const override { return "Colour"; }
    void AddDefaults() override {}
    TXc12ColorObj* AddColor(const TXc12Color& c) {
        TXc12ColorObj* o = Add();
        o->SetColor(c);
        return o;
    }
    // Resolved RGB of every indexed colour from the current palette.
    void UpdateIndexColors() {
        for (int i = 0; i < Count(); ++i) {
            TXc12Color& c = Items(i)->GetColor();
            if (c.ColorType == exctIndexed) c.RGB = Xc12ColorToRGB(c);
        }
    }
};

class TXc12IndexColorObj : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;
    uint32_t GetRGB() const { return rgb_; }
    void SetRGB(uint32_t v) { rgb_ = v; }
    void CalcHash() override { StoreHash(int32_t(rgb_)); }
    bool Equal(const TXLSStyleObject& o) const override {
        return rgb_ == static_cast<const TXc12IndexColorObj&>(o).rgb_;
    }

private:
    uint32_t rgb_ = 0;
};

class TXc12IndexColorObjs : public TXLSStyleList<TXc12IndexColorObj> {
public:
    const char* ItemName() const override { return "Palette entry"; }
    void AddDefaults() override {}
};
