// UDataApp.h — the application level that sets the process-wide run-time settings.
#pragma once
#include "UApp.h"

class TDataApp : public TApp {
public:
    // Sets the progress-step cap to 1000.
    void InitSettings() override;

protected:
    TDataApp() = default;
};

// The most progress steps a run reports (1000 once the application has started; 0 before).
int ProgressStepCap();
void SetProgressStepCap(int value);
