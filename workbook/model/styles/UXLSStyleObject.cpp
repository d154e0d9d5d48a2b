#include "UXLSStyleObject.h"

#include "UFormat.h"

int TXLSStyleObjectList::GetLockedCount() const {
    int n = 0;
    while (n < Count() && StyleItems(n)->Locked()) ++n;
    return n;
}

std::string ColorDebugText(const TXc12Color& color, int level) {
    const std::string ind = MakeIndent(level);
    std::string s = ind + Format("ARGB: %08X\r", color.RGB);
    s += ind + Format("Tint: %.2f\r", color.Tint);
    s += ind + "Color type:";
    switch (color.ColorType) {
    case exctAuto: s += "Auto"; break;
    case exctIndexed: s += Format("Indexed: %d", color.Index); break;
    case exctRgb: s += Format("RGB: %08X", color.ARGB); break;
    case exctTheme: s += Format("Theme: %d", color.Index); break;
    default: s += "!UNASSIGNED!"; break;
    }
    return s + "\r";
}
