// UComponent.h — the base of objects made with an owner (pages, controls, dialogs). The owner
// is a borrowed reference: whoever holds the std::unique_ptr frees the component.
#pragma once
#include <string>

#include "UObject.h"

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    TComponent* owner_;
    std::string name_;
};
