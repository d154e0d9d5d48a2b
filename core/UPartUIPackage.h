// UPartUIPackage.h — the base of the control sets of wizard pages: a package binds the named
// controls of the page form it is given, finding each by name and type.
#pragma once
#include <string>

#include "UException.h"
#include "UObject.h"
#include "UUIControls.h"

class TUIPackage : public TObject {
public:
    // Finds the package's controls on `form` (borrowed). The base only remembers the form.
    virtual void Bind(IFormControl* form) { owner_ = form; }
    IFormControl* Owner() const { return owner_; }

protected:
    // The control of that name and type on the bound form; null when missing and not
    // required, otherwise "Can not find '<name>' in '<form>'" (a control of another class
    // counts as missing).
    template <class T>
    T* Find(const std::string& name, bool required = true) {
        T* control = owner_ ? dynamic_cast<T*>(owner_->FindControl(name)) : nullptr;
        if (control == nullptr && required)
            throw Exception("Can not find '" + name + "' in '" + (owner_ ? owner_->Name() : "") + "'");
        return control;
    }

private:
    IFormControl* owner_ = nullptr;
};

// The static type of every part package the session object factory hands out; where a
// session kind has no such page, a plain TPartUIPackage binds nothing.
class TPartUIPackage : public TUIPackage {
public:
    TPartUIPackage() = default;
    // Binds at once (packages whose controls are known when they are made).
    explicit TPartUIPackage(IFormControl* owner) { TUIPackage::Bind(owner); }
};

// The base of the source pages' control sets; the set type says which page family they serve.
class TSourceUIPackage : public TPartUIPackage {
public:
    using TPartUIPackage::TPartUIPackage;
    std::string SetType = "SetType1To1";
};
