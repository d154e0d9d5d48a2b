#include "UXc12Borders.h"

void TXc12Border::Clear() {
    options_ = 0;
    for (TXc12BorderPr* s : {&Left, &Top, &Right, &Bottom, &Diagonal, &Horizontal, &Vertical}) s->Clear();
}

void TXc12Border::CalcHash() {
    uint32_t h = options_;
    for (const TXc12BorderPr* s : Sides()) h ^= uint32_t(Xc12ColorHash(s->Color)) + s->Style;
    StoreHash(int32_t(h));
}

bool TXc12Border::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12Border&>(other);
    if (options_ != o.options_) return false;
    const auto a = Sides(), b = o.Sides();
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i]->Equal(*b[i])) return false;
    return true;
}

std::string TXc12Border::GetDebugText(int level) const {
    static const char* const sideNames[] = {"Left: ", "Top: ", "Right: ", "Bottom: ", "Diagonal: ", "Horizontal: ",
                                            "Vertical: "};
    static const char* const styleNames[] = {"None", "Thin", "Medium", "Dashed", "Dotted", "Thick", "Double",
                                             "Hair", "MediumDashed", "DashDot", "MediumDashDot", "DashDotDot",
                                             "MediumDashDotDot", "SlantedDashDot"};
    const std::string ind = MakeIndent(level), ind1 = MakeIndent(level + 1);
    std::string s;
    if (options_) {
        s += ind + "Options: \r";
        if (options_ & 1) s += ind1 + "DiagonalDown\r";
        if (options_ & 2) s += ind1 + "DiagonalUp\r";
        if (options_ & 4) s += ind1 + "Outline\r";
    }
    const auto sides = Sides();
    for (size_t i = 0; i < sides.size(); ++i) {
        if (sides[i]->Style == cbsNone) continue;
        s += ind + sideNames[i] + "\r";
        s += ind1 + "Style: " + (sides[i]->Style <= cbsSlantedDashDot ? styleNames[sides[i]->Style] : "?") + "\r";
        s += ind1 + "Color: \r" + ColorDebugText(sides[i]->Color, level + 2);
    }
    return s;
}

void TXc12Borders::AddDefaults() { Add()->SetLocked(true); }
