// UDataConvertView.h — the base of every wizard page's view: it keeps the page's control
// events so that they can be silenced while the page is filled from the model, and fires the
// page's change event when the user changes something.
#pragma once
#include <string>
#include <vector>

#include "UObject.h"
#include "UUIControls.h"

class TDataConvertView : public TObject {
public:
    ~TDataConvertView() override;

    // Fired (with the control that changed) after a user change of the page.
    TControlEvent OnChange;

    // Registers the control's named event ("OnChange" or "OnClick") for DisableEvents.
    void RegisterEvent(IControl* control, const std::string& eventName);
    // Takes the registered events away from their controls (nothing when already done).
    void DisableEvents();
    // Gives them back.
    void EnableEvents();
    bool EventsDisabled() const { return eventsDisabled_; }
    // Fires OnChange.
    void DoChange(IControl* sender);
    // The page's check; it tells the user what is wrong.
    virtual bool Validate() { return true; }

private:
    struct TRegisteredEvent {
        IControl* control;
        std::string eventName;
        TControlEvent saved;
    };
    std::vector<TRegisteredEvent> events_;
    bool eventsDisabled_ = false;
};
