// UXc12Borders.h — cell borders (seven sides with style and colour), in one list whose
// position is the border id; border 0 has no lines.
#pragma once
#include <array>
#include <string>

#include "UXLSStyleObject.h"

enum TXc12CellBorderStyle : uint8_t {
    cbsNone, cbsThin, cbsMedium, cbsDashed, cbsDotted, cbsThick, cbsDouble, cbsHair, cbsMediumDashed,
    cbsDashDot, cbsMediumDashDot, cbsDashDotDot, cbsMediumDashDotDot, cbsSlantedDashDot
};

struct TXc12BorderPr {
    TXc12Color Color;
    TXc12CellBorderStyle Style = cbsNone;
    void Clear() { *this = TXc12BorderPr(); }
    bool Equal(const TXc12BorderPr& o) const { return Style == o.Style && Xc12ColorEqual(Color, o.Color); }
};

class TXc12Border : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;

    // Options: 1 diagonal down, 2 diagonal up, 4 outline.
    uint8_t GetOptions() const { return options_; }
    void SetOptions(uint8_t v) { options_ = v; }
    void Clear();

    TXc12BorderPr Left, Top, Right, Bottom, Diagonal, Horizontal, Vertical;

    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;
    std::string GetDebugText(int level) const override;

private:
    std::array<const TXc12BorderPr*, 7> Sides() const {
        return {&Left, &Top, &Right, &Bottom, &Diagonal, &Horizontal, &Vertical};
    }
    uint8_t options_ = 0;
};

class TXc12Borders : public TXLSStyleList<TXc12Border> {
public:
    const char* ItemName() const override { return "Border"; }
    // One border without lines, locked.
    void AddDefaults() override;
    TXc12Border* GetDefaultBorder() const { return Items(0); }
};
