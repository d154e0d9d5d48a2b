// UXc12Fonts.h — the fonts of a workbook, in one list whose position is the font id. Cell
// formats, differential formats and the runs of rich texts refer to them; font 0 is the
// workbook's default font. (No font is measured: nothing in the program reads such figures.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UXLSStyleObject.h"

// Bits of TXc12Font's style set.
enum TXc12FontStyle : uint8_t {
    xfsBold, xfsItalic, xfsStrikeOut, xfsOutline, xfsShadow, xfsCondense, xfsExtend
};
using TXc12FontStyles = uint8_t;
constexpr TXc12FontStyles FontStyleBit(TXc12FontStyle s) { return TXc12FontStyles(1u << s); }

enum TXc12Underline : uint8_t { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };
enum TXc12SubSuperscript : uint8_t { xssNone, xssSuperscript, xssSubscript };

class TXc12Font : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;

    // Copies every value (not the index, use count or lock).
    void Assign(const TXc12Font& other);
    // Empty name, numbers 0, automatic colour.
    void Clear();

    const std::string& GetName() const { return name_; }
    int32_t GetCharset() const { return charset_; }
    int32_t GetFamily() const { return family_; }
    TXc12FontStyles GetStyle() const { return style_; }
    TXc12Underline GetUnderline() const { return underline_; }
    TXc12SubSuperscript GetSubSuperscript() const { return subSuperscript_; }
    const TXc12Color& GetColor() const { return color_; }
    TXc12Color* GetPColor() { return &color_; }
    double GetSize() const { return size_; }
    uint8_t GetScheme() const { return scheme_; }

    // Every setter marks the hash invalid.
    void SetName(const std::string& v) { name_ = v, SetHashValid(false); }
    void SetCharset(int32_t v) { charset_ = v, SetHashValid(false); }
    void SetFamily(int32_t v) { family_ = v, SetHashValid(false); }
    void SetStyle(TXc12FontStyles v) { style_ = v, SetHashValid(false); }
    void SetUnderline(TXc12Underline v) { underline_ = v, SetHashValid(false); }
    void SetSubSuperscript(TXc12SubSuperscript v) { subSuperscript_ = v, SetHashValid(false); }
    void SetColor(const TXc12Color& v) { color_ = v, SetHashValid(false); }
    void SetSize(double v) { size_ = v, SetHashValid(false); }
    void SetScheme(uint8_t v) { scheme_ = v, SetHashValid(false); }

    void CalcHash() override;
    // Names equal ignoring case; every other value equal (sizes exactly).
    bool Equal(const TXLSStyleObject& other) const override;
    std::string GetDebugText(int level) const override;

private:
    std::string name_;
    int32_t charset_ = 0;
    int32_t family_ = 0;
    TXc12FontStyles style_ = 0;
    TXc12Underline underline_ = xulNone;
    TXc12SubSuperscript subSuperscript_ = xssNone;
    TXc12Color color_;
    double size_ = 0;
    uint8_t scheme_ = 0;
};

class TXc12Fonts : public TXLSStyleList<TXc12Font> {
public:
    const char* ItemName() const override { return "Font"; }
    // Font 0: "Calibri" 11, theme colour 1, family 2, minor scheme; locked.
    void AddDefaults() override;
    // Appends an existing font; the list owns it from now on.
    TXc12Font* AddFont(std::unique_ptr<TXc12Font> font);
    // The first font Equal to `font`, or null.
    TXc12Font* Find(const TXc12Font& font) const;
    // An equal font of the list, or a copy of `font` appended.
    TXc12Font* FindOrAdd(const TXc12Font& font);
    // "Tahoma" 8, black, family 2, bold when asked: found or appended; locked.
    TXc12Font* FindOrAddCommentFont(bool bold);
    TXc12Font* GetDefaultFont() const { return Items(0); }
    // Resolved RGB of every indexed font colour from the current palette.
    void UpdateIndexColors();
};

// One formatting run of a rich text: the first character of the run (as the file counts
// them) and its font, a font of the style sheet's list.
struct TXc12FontRun {
    int32_t Index = 0;
    TXc12Font* Font = nullptr;
};
using TXc12DynFontRunArray = std::vector<TXc12FontRun>;
