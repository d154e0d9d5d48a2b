// UFormUseMode.h — how a logon form is used, and the two look-ups of a form's controls by
// name that the logon forms and every page's control set rely on.
#pragma once
#include <string>

#include "UException.h"
#include "UUIControls.h"

enum TFormUseMode {
    fumConfig,       // the form configures a connection; its button tests it
    fumSingleLogon,  // the form logs on and closes
    fumMultiLogon,
    fumSwitchLogon,  // connect button, help button and status label hidden
};

// "Can not find '<name>' in '<form>'".
Exception MissingComponent(const IFormControl& owner, const std::string& name);
// The control of that name on the form; raises MissingComponent.
IControl* GetComponent(IFormControl& owner, const std::string& name);
// The same look-up, nullptr when the form has no such control.
IControl* TryGetComponent(IFormControl& owner, const std::string& name);

// GetComponent as the control class T (a control of another class counts as missing).
template <class T>
T* GetComponentAs(IFormControl& owner, const std::string& name) {
    T* control = dynamic_cast<T*>(owner.FindControl(name));
    if (control == nullptr) throw MissingComponent(owner, name);
    return control;
}
