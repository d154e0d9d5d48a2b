#include "UDataConvertController.h"

#include "UDataConvertModel.h"
#include "ULog.h"

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::Init(TPartUIPackage* package) {
    uiPackage_ = package;
    InitUI();
    InitUIForSubControllers();
}

void TDataConvertController::InitUI() {
    if (!view_) return;
    view_->OnChange = [this](IControl* sender) { ViewChange(sender); };
}

void TDataConvertController::InitUIForSubControllers() {
    if (!subControllers_.empty())
        throw Exception("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::LoadSessionOptions() {
    try {
        DoLoadSessionOptions();
        for (TDataConvertController* sub : subControllers_) sub->LoadSessionOptions();
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error("Class: " + ClassName() + ".LoadSessionOptions, " + e.what());
        throw Exception("Can not load session");
    }
}

void TDataConvertController::SaveSessionOptions() {
    try {
        for (TDataConvertController* sub : subControllers_) sub->SaveSessionOptions();
        DoSaveSessionOptions();
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Error("Class: " + ClassName() + ".SaveSessionOptions, " + e.what());
        throw Exception("Can not save session");
    }
}

bool TDataConvertController::Validate() {
    if (view_ && !view_->Validate()) return false;
    if (!DoValidate()) return false;
    for (TDataConvertController* sub : subControllers_)
        if (!sub->Validate()) return false;
    return true;
}

void TDataConvertController::CommitChanges() {
    SaveSessionOptions();
    DoChange(nullptr);
}

void TDataConvertController::ViewChange(IControl* sender) {
    DoSaveSessionOptions();
    DoChange(sender);
}

void TDataConvertController::DoChange(IControl* sender) {
    if (!OnChange) return;
    if (model_) model_->Refresh();
    OnChange(sender);
}
