#include "UDataConvertView.h"

TDataConvertView::~TDataConvertView() = default;

void TDataConvertView::RegisterEvent(IControl* control, const std::string& eventName) {
    if (control == nullptr) return;
    events_.push_back({control, eventName, {}});
}

void TDataConvertView::DisableEvents() {
    if (eventsDisabled_) return;
    for (auto& e : events_) {
        e.saved = e.control->Event(e.eventName);
        e.control->SetEvent(e.eventName, {});
    }
    eventsDisabled_ = true;
}

void TDataConvertView::EnableEvents() {
    if (!eventsDisabled_) return;
    for (auto& e : events_) {
        e.control->SetEvent(e.eventName, e.saved);
        e.saved = {};
    }
    eventsDisabled_ = false;
}

void TDataConvertView::DoChange(IControl* sender) {
    if (OnChange) OnChange(sender);
}
