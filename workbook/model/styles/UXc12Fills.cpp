#include "UXc12Fills.h"

#include <cmath>

#include "UFormat.h"

const char* const FillPatternNames[19] = {
    "None", "Solid", "MediumGray", "DarkGray", "LightGray", "DarkHorizontal", "DarkVertical",
    "DarkDown", "DarkUp", "DarkGrid", "DarkTrellis", "LightHorizontal", "LightVertical", "LightDown",
    "LightUp", "LightGrid", "LightTrellis", "Gray125", "Gray0625"};

namespace {
bool Near(double a, double b) { return std::fabs(a - b) < 0.000001; }
}  // namespace

TXc12GradientStop* TXc12GradientStopList::Add() {
    stops_.emplace_back();
    return &stops_.back();
}

TXc12GradientStop* TXc12GradientStopList::AddStop(const TXc12Color& color, double position) {
    stops_.push_back({color, position});
    return &stops_.back();
}

TXc12GradientStop& TXc12GradientStopList::Items(int index) {
    if (index < 0 || index >= Count()) throw EListError(Format("Gradient stop index %d is out of range (the list has %d)", index, Count()));
    return stops_[size_t(index)];
}

const TXc12GradientStop& TXc12GradientStopList::Items(int index) const {
    return const_cast<TXc12GradientStopList*>(this)->Items(index);
}

bool TXc12GradientStopList::Equal(const TXc12GradientStopList& other) const {
    if (Count() != other.Count()) return false;
    for (size_t i = 0; i < stops_.size(); ++i)
        if (!Xc12ColorEqual(stops_[i].Color, other.stops_[i].Color) ||
            !Near(stops_[i].Position, other.stops_[i].Position))
            return false;
    return true;
}

bool TXc12GradientFill::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12GradientFill&>(other);
    return stops_.Equal(o.stops_) && type_ == o.type_ && Near(degree_, o.degree_) && Near(left_, o.left_) &&
           Near(right_, o.right_) && Near(top_, o.top_) && Near(bottom_, o.bottom_);
}

TXc12Fill::TXc12Fill(TXLSStyleObjectList* owner) : TXLSStyleObject(owner) { Clear(); }

void TXc12Fill::SetIsGradientFill(bool v) {
    if (v && !gradient_) gradient_ = std::make_unique<TXc12GradientFill>();
    if (!v) gradient_.reset();
}

void TXc12Fill::Clear() {
    gradient_.reset();
    pattern_ = efpNone;
    fg_ = TXc12Color();
    bg_ = TXc12Color();
}

void TXc12Fill::Assign(const TXc12Fill& other) {
    if (other.gradient_) {
        SetIsGradientFill(true);
        const TXc12GradientFill& src = *other.gradient_;
        TXc12GradientStopList& stops = gradient_->GetStops();
        stops.Clear();
        for (int i = 0; i < src.GetStops().Count(); ++i)
            stops.AddStop(src.GetStops().Items(i).Color, src.GetStops().Items(i).Position);
        gradient_->SetDegree(src.GetDegree());
        gradient_->SetLeft(src.GetLeft());
        gradient_->SetRight(src.GetRight());
        gradient_->SetTop(src.GetTop());
        gradient_->SetBottom(src.GetBottom());
        return;
    }
    pattern_ = other.pattern_;
    fg_ = other.fg_;
    bg_ = other.bg_;
}

void TXc12Fill::UpdateIndexColors() {
    for (TXc12Color* c : {&fg_, &bg_})
        if (c->ColorType == exctIndexed) c->RGB = Xc12ColorToRGB(*c);
    if (gradient_)
        for (int i = 0; i < gradient_->GetStops().Count(); ++i) {
            TXc12Color& c = gradient_->GetStops().Items(i).Color;
            if (c.ColorType == exctIndexed) c.RGB = Xc12ColorToRGB(c);
        }
}

void TXc12Fill::CalcHash() {
    if (gradient_) {
        StoreHash(gradient_->Hash());
        return;
    }
    StoreHash(int32_t(uint32_t(Xc12ColorHash(fg_)) + uint32_t(Xc12ColorHash(bg_)) + pattern_));
}

bool TXc12Fill::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12Fill&>(other);
    if (bool(gradient_) != bool(o.gradient_)) return false;
    if (gradient_) return gradient_->Equal(*o.gradient_);
    return pattern_ == o.pattern_ && Xc12ColorEqual(fg_, o.fg_) && Xc12ColorEqual(bg_, o.bg_);
}

std::string TXc12Fill::GetDebugText(int level) const {
    const std::string ind = MakeIndent(level);
    if (gradient_) return ind + "[Gradient - not shown]\r";
    std::string s = ind + "Pattern:\x1F" + MakeIndent(level + 1) +
                    (pattern_ <= efpGray0625 ? FillPatternNames[pattern_] : "?") + "\r";
    s += ind + "Foreground color:\r" + ColorDebugText(fg_, level + 1);
    s += ind + "Background color:\r" + ColorDebugText(bg_, level + 1);
    return s;
}

void TXc12Fills::AddDefaults() {
    Add()->SetLocked(true);
    TXc12Fill* gray = Add();
    gray->SetPatternType(efpGray125);
    gray->SetLocked(true);
}

void TXc12Fills::UpdateIndexColors() {
    for (int i = 0; i < Count(); ++i) Items(i)->UpdateIndexColors();
}
