#include "UPageControllers.h"

void TSourceSetController::SetModel(TDataConvertModel* model) {
    TDataConvertController::SetModel(model);
    sourceSet_ = CheckedCast<TSourceSetOptions>(model);
}

void TSourceSetController::SetFileName(const std::string& fileName) {
    if (itemSource_) itemSource_->SetFileName(fileName);
}

void TDestSetController::SetModel(TDataConvertModel* model) {
    TDataConvertController::SetModel(model);
    destSet_ = CheckedCast<TDestSetOptions>(model);
}
