#include "UConvertSessionFormMapper.h"

void TConvertSessionFormMapper::LoadSessionOptions() {
    for (auto* c : controllers_) c->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveSessionOptions() {
    for (auto* c : controllers_) c->SaveSessionOptions();
}

bool TConvertSessionFormMapper::Validate() {
    for (auto* c : controllers_)
        if (!c->Validate()) return false;
    return true;
}
