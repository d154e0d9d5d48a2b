// UConvertSessionFormMapper.h — the page controllers of one wizard, in the order they were
// added, moving settings between the pages and the session's models and checking the pages.
#pragma once
#include <vector>

#include "UObject.h"

// What the mapper needs of a wizard page's controller; the user interface implements it.
class IDataConvertController {
public:
    virtual ~IDataConvertController() = default;
    // Model to page.
    virtual void LoadSessionOptions() = 0;
    // Page to model.
    virtual void SaveSessionOptions() = 0;
    // The page's check (it tells the user what is wrong).
    virtual bool Validate() = 0;
};

class TConvertSessionFormMapper : public TObject {
public:
    // Not owned.
    void AddController(IDataConvertController* controller) { controllers_.push_back(controller); }
    void LoadSessionOptions();
    void SaveSessionOptions();
    // False at the first controller that fails; the later ones are not asked.
    bool Validate();

private:
    std::vector<IDataConvertController*> controllers_;
};
