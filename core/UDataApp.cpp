#include "UDataApp.h"

namespace {
int gProgressStepCap = 0;
}

int ProgressStepCap() { return gProgressStepCap; }
void SetProgressStepCap(int value) { gProgressStepCap = value; }

void TDataApp::InitSettings() { SetProgressStepCap(1000); }
