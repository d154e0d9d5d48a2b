#include "UFormUseMode.h"

Exception MissingComponent(const IFormControl& owner, const std::string& name) {
    return Exception("Can not find '" + name + "' in '" + owner.Name() + "'");
}

IControl* GetComponent(IFormControl& owner, const std::string& name) {
    IControl* control = owner.FindControl(name);
    if (control == nullptr) throw MissingComponent(owner, name);
    return control;
}

IControl* TryGetComponent(IFormControl& owner, const std::string& name) { return owner.FindControl(name); }
