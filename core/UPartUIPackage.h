// UPartUIPackage.h — the base of the control sets of wizard pages: the form that holds a
// page's controls, with lookup of a control by name and type.
#pragma once
#include <string>

#include "UException.h"
#include "UObject.h"
#include "UUIControls.h"

class TPartUIPackage : public TObject {
public:
    explicit TPartUIPackage(IFormControl* owner) : owner_(owner) {}
    IFormControl* Owner() const { return owner_; }

protected:
    // The control of that name and type; null when missing and not required, otherwise
    // "Can not find '<name>' in '<owner>'".
    template <class T>
    T* Find(const std::string& name, bool required = true) {
        T* control = owner_ ? dynamic_cast<T*>(owner_->FindControl(name)) : nullptr;
        if (control == nullptr && required)
            throw Exception("Can not find '" + name + "' in '" + (owner_ ? owner_->Name() : "") + "'");
        return control;
    }

private:
    IFormControl* owner_;
};

// The base of the source pages' control sets.
class TSourceUIPackage : public TPartUIPackage {
public:
    using TPartUIPackage::TPartUIPackage;
};
