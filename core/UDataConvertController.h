// UDataConvertController.h — the base of every wizard page's controller: it binds the page's
// control set and option model, owns the page's view, moves settings between the two for
// itself and its sub-controllers, and checks the page. TSourceController is the base of the
// source pages' controllers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UConvertSessionFormMapper.h"
#include "UDataConvertView.h"
#include "UObject.h"
#include "UPartUIPackage.h"
#include "URttiUtil.h"

class TDataConvertModel;

class TDataConvertController : public TObject, public IDataConvertController {
public:
    ~TDataConvertController() override;

    // Fired after a change of the page; assigned by the controller's owner.
    TControlEvent OnChange;

    // Keeps the package (not owned), builds the view (InitUI), wires the view's change event
    // to ViewChange, then initialises the sub-controllers (InitUIForSubControllers).
    void Init(TPartUIPackage* package);
    // The page's controls (not owned); InitUI builds the view over them.
    void SetUIPackage(TPartUIPackage* package) { uiPackage_ = package; }
    TPartUIPackage* UIPackage() const { return uiPackage_; }
    TDataConvertView* View() const { return view_.get(); }
    TDataConvertModel* Model() const { return model_; }
    const std::vector<TDataConvertController*>& SubControllers() const { return subControllers_; }

    // Creates the view (in the pages' controllers); the base wires its change event.
    virtual void InitUI();
    // Binds the option model (not owned).
    virtual void SetModel(TDataConvertModel* model) { model_ = model; }

    // Model to page: this page first, then each sub-controller in order. A failure is logged
    // ("Class: <class>.LoadSessionOptions, <message>") and raised as "Can not load session".
    void LoadSessionOptions() override;
    // Page to model: the sub-controllers first, then this page (whose values win). Failures
    // as above with "SaveSessionOptions" and "Can not save session".
    void SaveSessionOptions() override;
    // The view's check, this controller's own, then each sub-controller's; false at the first
    // that fails (each shows its own message).
    bool Validate() override;
    // Saves the subtree, then reports a change.
    void CommitChanges();

    // A change of the view: saves this page only, then DoChange.
    void ViewChange(IControl* sender);
    // Refreshes the model and fires OnChange; nothing at all when OnChange is not assigned.
    void DoChange(IControl* sender);

protected:
    // Model to page.
    virtual void DoLoadSessionOptions() {}
    // Page to model.
    virtual void DoSaveSessionOptions() {}
    // The controller's own check, after the view's.
    virtual bool DoValidate() { return true; }
    // Initialises each sub-controller with its part of the package. A composite controller
    // must override it: the base raises "Should inherited InitUIForSubControllers for <class>"
    // when there are sub-controllers.
    virtual void InitUIForSubControllers();
    // Appends a sub-controller (not owned: the descendant that made it frees it).
    void AddSubController(TDataConvertController* controller) { subControllers_.push_back(controller); }

    // The package as the class the controller expects ("Cast Error: TPartUIPackage to …").
    template <class T>
    T* PackageAs() const {
        return CheckedCast<T>(uiPackage_);
    }

    std::unique_ptr<TDataConvertView> view_;

private:
    TPartUIPackage* uiPackage_ = nullptr;
    TDataConvertModel* model_ = nullptr;
    std::vector<TDataConvertController*> subControllers_;
};

class TSourceController : public TDataConvertController {
public:
    // "SetType1To1", "SetTypeNTo1" or "SetTypeNToN".
    virtual void SetSetType(const std::string& setType) { setType_ = setType; }
    const std::string& SetType() const { return setType_; }
    // Shows the file as the page's source file.
    virtual void SetFileName(const std::string& fileName) { (void)fileName; }

private:
    std::string setType_ = "SetType1To1";
};
