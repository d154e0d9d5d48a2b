// UXc12Fills.h — cell fills (pattern or gradient), in one list whose position is the fill id.
// Fill 0 is "none" and fill 1 "gray125", as every workbook has them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSStyleObject.h"

enum TXc12FillPattern : uint8_t {
    efpNone, efpSolid, efpMediumGray, efpDarkGray, efpLightGray, efpDarkHorizontal, efpDarkVertical,
    efpDarkDown, efpDarkUp, efpDarkGrid, efpDarkTrellis, efpLightHorizontal, efpLightVertical,
    efpLightDown, efpLightUp, efpLightGrid, efpLightTrellis, efpGray125, efpGray0625
};

struct TXc12GradientStop {
    TXc12Color Color;
    double Position = 0;
    const TXc12Color& GetColor() const { return Color; }
    void SetColor(const TXc12Color& c) { Color = c; }
    double GetPosition() const { return Position; }
    void SetPosition(double p) { Position = p; }
};

class TXc12GradientStopList {
public:
    TXc12GradientStop* Add();
    TXc12GradientStop* AddStop(const TXc12Color& color, double position);
    int Count() const { return int(stops_.size()); }
    TXc12GradientStop& Items(int index);
    const TXc12GradientStop& Items(int index) const;
    void Clear() { stops_.clear(); }
    // Same count; each colour equal and each position within 0.000001.
    bool Equal(const TXc12GradientStopList& other) const;

private:
    std::vector<TXc12GradientStop> stops_;
};

// A gradient, always owned by its fill.
class TXc12GradientFill : public TXLSStyleObject {
public:
    TXc12GradientFill() : TXLSStyleObject(nullptr) {}

    TXc12GradientStopList& GetStops() { return stops_; }
    const TXc12GradientStopList& GetStops() const { return stops_; }
    uint8_t GetGradientType() const { return type_; }
    void SetGradientType(uint8_t t) { type_ = t; }
    double GetDegree() const { return degree_; }
    void SetDegree(double d) { degree_ = d; }
    double GetLeft() const { return left_; }
    double GetRight() const { return right_; }
    double GetTop() const { return top_; }
    double GetBottom() const { return bottom_; }
    // These also mark the corner as assigned.
    void SetLeft(double v) { left_ = v, leftSet_ = true; }
    void SetRight(double v) { right_ = v, rightSet_ = true; }
    void SetTop(double v) { top_ = v, topSet_ = true; }
    void SetBottom(double v) { bottom_ = v, bottomSet_ = true; }
    bool LeftAssigned() const { return leftSet_; }
    bool RightAssigned() const { return rightSet_; }
    bool TopAssigned() const { return topSet_; }
    bool BottomAssigned() const { return bottomSet_; }

    // A gradient's hash is never computed: it stays 0.
    void CalcHash() override {}
    bool Equal(const TXLSStyleObject& other) const override;

private:
    TXc12GradientStopList stops_;
    uint8_t type_ = 0;
    double degree_ = 0, left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    bool leftSet_ = false, rightSet_ = false, topSet_ = false, bottomSet_ = false;
};

class TXc12Fill : public TXLSStyleObject {
public:
    explicit TXc12Fill(TXLSStyleObjectList* owner);

    bool IsGradientFill() const { return gradient_ != nullptr; }
    // True creates the gradient when missing; false frees it.
    void SetIsGradientFill(bool v);
    TXc12GradientFill* GetGradientFill() const { return gradient_.get(); }
    TXc12FillPattern GetPatternType() const { return pattern_; }
    void SetPatternType(TXc12FillPattern p) { pattern_ = p; }
    const TXc12Color& GetFgColor() const { return fg_; }
    void SetFgColor(const TXc12Color& c) { fg_ = c; }
    const TXc12Color& GetBgColor() const { return bg_; }
    void SetBgColor(const TXc12Color& c) { bg_ = c; }
    TXc12Color* GetPFgColor() { return &fg_; }
    TXc12Color* GetPBgColor() { return &bg_; }

    // No gradient, pattern none, automatic colours.
    void Clear();
    // A gradient source gives this fill a copy of it (gradient type not copied); a pattern
    // source copies pattern and colours, and a gradient this fill has stays.
    void Assign(const TXc12Fill& other);
    void UpdateIndexColors();

    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;
    std::string GetDebugText(int level) const override;

private:
    std::unique_ptr<TXc12GradientFill> gradient_;
    TXc12FillPattern pattern_ = efpNone;
    TXc12Color fg_, bg_;
};

class TXc12Fills : public TXLSStyleList<TXc12Fill> {
public:
    const char* ItemName() const override { return "Fill"; }
    // Fill 0 pattern none, fill 1 gray125; both locked.
    void AddDefaults() override;
    TXc12Fill* GetDefaultFill() const { return Items(0); }
    void UpdateIndexColors();
};

// Names of the patterns as the debug texts show them.
extern const char* const FillPatternNames[19];
