#include "UDataConvertController.h"

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUI() {
    if (!view_) return;
    view_->OnChange = [this](IControl* sender) {
        if (OnChange) OnChange(sender);
    };
}
