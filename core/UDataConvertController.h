// UDataConvertController.h — the base of every wizard page's controller: it binds the page's
// control set and option model, owns the page's view and moves settings between the two;
// TSourceController is the base of the source pages' controllers.
#pragma once
#include <memory>
#include <string>

#include "UConvertSessionFormMapper.h"
#include "UDataConvertView.h"
#include "UObject.h"
#include "UPartUIPackage.h"

class TDataConvertModel;

class TDataConvertController : public TObject, public IDataConvertController {
public:
    ~TDataConvertController() override;

    // Fired after a user change of the page (wired to the view's change event by InitUI).
    TControlEvent OnChange;

    // The page's controls (not owned); InitUI builds the view over them.
    void SetUIPackage(TPartUIPackage* package) { uiPackage_ = package; }
    TPartUIPackage* UIPackage() const { return uiPackage_; }
    TDataConvertView* View() const { return view_.get(); }
    TDataConvertModel* Model() const { return model_; }

    // Creates the view (in the pages' controllers); the base wires its change event.
    virtual void InitUI();
    // Binds the option model (not owned).
    virtual void SetModel(TDataConvertModel* model) { model_ = model; }

    void LoadSessionOptions() override { DoLoadSessionOptions(); }
    void SaveSessionOptions() override { DoSaveSessionOptions(); }
    // The view's check (true without a view).
    bool Validate() override { return view_ ? view_->Validate() : true; }

protected:
    // Model to page.
    virtual void DoLoadSessionOptions() {}
    // Page to model.
    virtual void DoSaveSessionOptions() {}

    std::unique_ptr<TDataConvertView> view_;

private:
    TPartUIPackage* uiPackage_ = nullptr;
    TDataConvertModel* model_ = nullptr;
};

class TSourceController : public TDataConvertController {
public:
    // Shows the file as the page's source file.
    virtual void SetFileName(const std::string& fileName) { (void)fileName; }
};
