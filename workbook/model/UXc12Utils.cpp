#include "UXc12Utils.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "UException.h"
#include "UStrUtils.h"

const std::array<const char*, 10> CellErrorTexts = {
    "_ERROR_ERROR_", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA",
    "Undefined"};

std::string TrueText = "TRUE";
std::string FalseText = "FALSE";

namespace {

const std::array<const char*, errPython - errSpill + 1> kNewerErrorTexts = {
    "#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#BUSY!", "#UNKNOWN!", "#EXTERNAL!", "#PYTHON!"};

}  // namespace

const char* CellErrorText(int error) {
    if (error > errUnknown && error <= errGettingData) return CellErrorTexts[size_t(error)];
    if (error >= errSpill && error <= errPython) return kNewerErrorTexts[size_t(error - errSpill)];
    return CellErrorTexts[errUnknown];
}

TXc12CellError ErrorTextToCellError(std::string_view text) {
    for (int i = 1; i <= errGettingData; ++i)
        if (text == CellErrorTexts[size_t(i)]) return TXc12CellError(i);
    for (int i = errSpill; i <= errPython; ++i)
        if (text == kNewerErrorTexts[size_t(i - errSpill)]) return TXc12CellError(i);
    return errUnknown;
}

void ClearCellArea(TXLSCellArea& area) { area = TXLSCellArea(); }

void SetCellArea(TXLSCellArea& area, int col1, int row1, int col2, int row2) {
    area.Col1 = col1;
    area.Row1 = row1;
    area.Col2 = col2;
    area.Row2 = row2;
}

void SetCellAreaCell(TXLSCellArea& area, int col, int row) { SetCellArea(area, col, row, col, row); }

TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2) {
    TXLSCellArea a;
    SetCellArea(a, col1, row1, col2, row2);
    return a;
}

TXLSCellArea MakeCellAreaCell(int col, int row) { return MakeCellArea(col, row, col, row); }

bool ValidColRow(int col, int row) { return col >= 0 && col <= XLS_MAXCOL && row >= 0 && row <= XLS_MAXROW; }

bool ValidArea(int col1, int row1, int col2, int row2) {
    return ValidColRow(col1, row1) && ValidColRow(col2, row2);
}

bool AreaInSheet(int col1, int row1, int col2, int row2) { return ValidArea(col1, row1, col2, row2); }

std::string ColToStr(int col) {
    char buf[8];
    int n = 0;
    for (int c = col; c >= 0 && n < 8; c = c / 26 - 1) buf[n++] = char('A' + c % 26);
    return std::string(std::make_reverse_iterator(buf + n), std::make_reverse_iterator(buf));
}

std::string ColRowToRefStr(int col, int row) { return ColRowToRefStrAbs(col, row, false, false); }

std::string ColRowToRefStrAbs(int col, int row, bool colAbs, bool rowAbs) {
    std::string s;
    if (colAbs) s += '$';
    s += ColToStr(col);
    if (rowAbs) s += '$';
    s += std::to_string(int64_t(row) + 1);  // a 32-bit reference's row reaches INT_MAX
    return s;
}

std::string AreaToRefStrAbs(int col1, int row1, int col2, int row2, bool c1Abs, bool r1Abs, bool c2Abs,
                            bool r2Abs) {
    std::string s = ColRowToRefStrAbs(col1, row1, c1Abs, r1Abs);
    s += ':';
    s += ColRowToRefStrAbs(col2, row2, c2Abs, r2Abs);
    return s;
}

std::string PackedAreaToRefStr(int col1, int row1, int col2, int row2) {
    const auto c = [](int v) { return int(uint32_t(v) & 0x7FFF); };
    const auto r = [](int v) { return int(uint32_t(v) & 0x7FFFFFFF); };
    return AreaToRefStrAbs(c(col1), r(row1), c(col2), r(row2), col1 & 0x8000, uint32_t(row1) & 0x80000000u,
                           col2 & 0x8000, uint32_t(row2) & 0x80000000u);
}

namespace {

bool IsUpper(char ch) { return ch >= 'A' && ch <= 'Z'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Letters at `pos` into a 0-based column; stops early once past any valid column.
bool ParseLetters(std::string_view t, size_t& pos, int& col) {
    const size_t start = pos;
    long v = 0;
    while (pos < t.size() && IsUpper(t[pos])) {
        if (v <= XLS_MAXCOL + 1) v = v * 26 + (t[pos] - 'A' + 1);
        ++pos;
    }
    col = int(v > XLS_MAXCOL + 2 ? XLS_MAXCOL + 2 : v) - 1;  // past the last column stays invalid
    return pos > start;
}

// Digits at `pos` into a 1-based number, capped just past the largest row.
bool ParseDigits(std::string_view t, size_t& pos, long& n) {
    const size_t start = pos;
    n = 0;
    while (pos < t.size() && IsDigit(t[pos])) {
        if (n <= XLS_MAXROW + 1) n = n * 10 + (t[pos] - '0');
        ++pos;
    }
    return pos > start;
}

}  // namespace

bool RefStrToColRowAbs(std::string_view text, int& col, int& row, bool& colAbs, bool& rowAbs) {
    size_t pos = 0;
    colAbs = pos < text.size() && text[pos] == '$';
    if (colAbs) ++pos;
    if (!ParseLetters(text, pos, col)) return false;
    rowAbs = pos < text.size() && text[pos] == '$';
    if (rowAbs) ++pos;
    std::string_view digits = text.substr(pos);
    int64_t n = 0;
    if (!TryStrToInt64(digits, n))
        throw EConvertError("'" + std::string(digits) + "' is not a valid integer value");
    if (n < 1 || n > XLS_MAXROW + 1) return false;
    row = int(n - 1);
    return col >= 0 && col <= XLS_MAXCOL;
}

bool RefStrToColRow(std::string_view text, int& col, int& row) {
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '$') ++pos;
    int c = 0;
    if (!ParseLetters(text, pos, c)) return false;
    if (pos < text.size() && text[pos] == '$') ++pos;
    long n = 0;
    if (!ParseDigits(text, pos, n) || pos != text.size()) return false;
    if (c > XLS_MAXCOL || n < 1 || n > XLS_MAXROW + 1) return false;
    col = c;
    row = int(n - 1);
    return true;
}

bool ColStrToCol(std::string_view text, int& col) {
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '$') ++pos;
    int c = 0;
    if (!ParseLetters(text, pos, c) || pos != text.size() || c > XLS_MAXCOL) return false;
    col = c;
    return true;
}

bool RowStrToRow(std::string_view text, int& row) {
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '$') ++pos;
    long n = 0;
    if (!ParseDigits(text, pos, n) || pos != text.size() || n < 1 || n > XLS_MAXROW + 1) return false;
    row = int(n - 1);
    return true;
}

bool AreaStrToColRow(std::string_view text, int& col1, int& row1, int& col2, int& row2) {
    const size_t bang = text.find('!');
    if (bang != std::string_view::npos && bang >= 1) text = text.substr(bang + 1);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        int c = 0, r = 0;
        if (!RefStrToColRow(text, c, r)) return false;
        col1 = col2 = c;
        row1 = row2 = r;
        return true;
    }
    const std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (RefStrToColRow(a, c1, r1) && RefStrToColRow(b, c2, r2)) {
        col1 = c1, row1 = r1, col2 = c2, row2 = r2;
        return true;
    }
    if (ColStrToCol(a, c1) && ColStrToCol(b, c2) && c2 >= c1) {
        col1 = c1, col2 = c2, row1 = 0, row2 = XLS_MAXROW;
        return true;
    }
    if (RowStrToRow(a, r1) && RowStrToRow(b, r2) && r2 >= r1) {
        row1 = r1, row2 = r2, col1 = 0, col2 = XLS_MAXCOL;
        return true;
    }
    return false;
}

bool AreaStrToColRowAbs(std::string_view text, int& col1, int& row1, int& col2, int& row2, bool& c1Abs,
                        bool& r1Abs, bool& c2Abs, bool& r2Abs) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    return RefStrToColRowAbs(text.substr(0, colon), col1, row1, c1Abs, r1Abs) &&
           RefStrToColRowAbs(text.substr(colon + 1), col2, row2, c2Abs, r2Abs);
}

bool RefStrToCellArea(std::string_view text, TXLSCellArea& area) {
    if (text.empty()) {
        ClearCellArea(area);
        return true;
    }
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (text.find(':') != std::string_view::npos) {
        if (!AreaStrToColRow(text, c1, r1, c2, r2)) return false;
        SetCellArea(area, c1, r1, c2, r2);
        return true;
    }
    if (!RefStrToColRow(text, c1, r1)) return false;
    SetCellAreaCell(area, c1, r1);
    return true;
}

uint8_t PtgToRefClass(uint8_t id) {
    if (id > 0x7F) return id;
    if (id & 0x40) return uint8_t((id | 0x20) & 0x3F);
    return uint8_t(id & 0x3F);
}

namespace {

constexpr uint32_t Swap(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The .xls format's default palette for indexes 0..63, as 0xRRGGBB.
constexpr uint32_t kDefaultRRGGBB[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

constexpr std::array<uint32_t, 66> MakeDefaultPalette() {
    std::array<uint32_t, 66> p{};
    for (int i = 0; i < 64; ++i) p[size_t(i)] = Swap(kDefaultRRGGBB[i]);
    p[64] = p[65] = 0x0F000000;
    return p;
}

}  // namespace

const std::array<uint32_t, 66> Xc12DefaultIndexColorPalette = MakeDefaultPalette();
const std::array<uint32_t, 13> Xc12DefaultTheme = {0xFFFFFF, 0x000000, 0xE1ECEE, 0x7D491F, 0xBD814F,
                                                   0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7,
                                                   0xFF0000, 0x800080, 0x7F7F7F};

std::array<uint32_t, 66> Xc12IndexColorPalette = [] {
    std::array<uint32_t, 66> p{};
    for (size_t i = 9; i < 66; ++i) p[i] = MakeDefaultPalette()[i];
    return p;
}();

void ResetPaletteFromDefault() {
    for (size_t i = 9; i < 66; ++i) Xc12IndexColorPalette[i] = Xc12DefaultIndexColorPalette[i];
}

void ResetPaletteFull() { Xc12IndexColorPalette = Xc12DefaultIndexColorPalette; }

void IndexToXc12Color(int index, TXc12Color& color) {
    color.ColorType = exctIndexed;
    color.Tint = 0;
    if (index >= 0 && index <= 64) {
        color.Index = uint8_t(index);
        color.RGB = Xc12IndexColorPalette[size_t(index)];
    } else {
        color.Index = 64;
        color.RGB = 0xF0000000u;
    }
}

void RGBToXc12Color(uint32_t argb, TXc12Color& color) {
    color.ColorType = exctRgb;
    color.ARGB = argb;
    color.RGB = argb;
    color.Tint = 0;
}

void SetXc12ColorAuto(uint32_t rgb, TXc12Color& color) {
    color.ColorType = exctAuto;
    color.RGB = rgb;
}

THLS RGBToHLS(uint32_t rgb) {
    const int r = int(rgb & 0xFF), g = int((rgb >> 8) & 0xFF), b = int((rgb >> 16) & 0xFF);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), s = mx + mn;
    THLS out{0, uint8_t(s / 2), 0};
    if (mx == mn) return out;
    const int l = s / 2, d = mx - mn;
    out.S = uint8_t(std::min(255, d * 256 / (l >= 128 ? 512 - s : s)));
    int h;
    if (r == mx) h = ((g - b) * 256) / d;
    else if (g == mx) h = ((b - r) * 256) / d + 512;
    else h = ((r - g) * 256) / d + 1024;
    out.H = uint8_t((h / 6) & 0xFF);
    return out;
}

uint32_t HLSToRGB(int h, int l, int s) {
    if (s == 0) return uint32_t(l) | uint32_t(l) << 8 | uint32_t(l) << 16;
    const int m2 = l >= 128 ? l + s - l * s / 256 : l * (s + 256) / 256;
    const int m1 = 2 * l - m2;
    const int g = (m2 - m1) * 6;
    const auto channel = [&](int hue) {
        int v;
        if (hue <= 42) v = m1 + (g * hue) / 256;
        else if (hue < 128) v = m2;
        else if (hue <= 170) v = m1 + (g * (170 - hue)) / 256;
        else v = m1;
        return uint32_t(std::clamp(v, 0, 255));
    };
    const uint32_t r = channel(h < 172 ? h + 85 : h - 171);
    const uint32_t gg = channel(h);
    const uint32_t b = channel(h > 84 ? h - 85 : h + 171);
    return r | gg << 8 | b << 16;
}

uint32_t Xc12ColorToRGB(const TXc12Color& color) {
    switch (color.ColorType) {
    case exctIndexed:
        return color.Index < Xc12IndexColorPalette.size() ? Xc12IndexColorPalette[color.Index] : 0;
    case exctRgb:
        return Swap(color.ARGB & 0xFFFFFF);
    case exctTheme: {
        const uint32_t base = color.Index < Xc12DefaultTheme.size() ? Xc12DefaultTheme[color.Index] : 0;
        if (color.Tint == 0) return base;
        THLS hls = RGBToHLS(base);
        const double t = color.Tint;
        double l = hls.L;
        l = t > 0 ? std::nearbyint((1 - t) * l + 255 - (1 - t) * 255) : std::nearbyint((1 + t) * l);
        return HLSToRGB(hls.H, int(std::clamp(l, 0.0, 255.0)), hls.S);
    }
    default:
        return 0;
    }
}

bool Xc12ColorEqual(const TXc12Color& a, const TXc12Color& b) {
    if (a.ColorType != b.ColorType) return false;
    switch (a.ColorType) {
    case exctAuto: return true;
    case exctIndexed: return a.Index == b.Index;
    case exctRgb: return a.ARGB == b.ARGB;
    case exctTheme: return a.Index == b.Index && std::fabs(a.Tint - b.Tint) < 0.0001;
    default: return false;
    }
}

int32_t Xc12ColorHash(const TXc12Color& color) {
    const int32_t kind = color.ColorType;
    switch (color.ColorType) {
    case exctAuto: return 1;
    case exctIndexed: return kind + color.Index;
    case exctRgb: return int32_t(uint32_t(kind) + color.ARGB);
    case exctTheme: return kind + color.Index + int32_t(std::nearbyint(color.Tint * 10000));
    default: return kind;
    }
}
