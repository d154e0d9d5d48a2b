// UExcelSourceController.h — the controller of the workbook source page: it builds the page's
// view over its controls and moves the file, sheet and header flag between the page and the
// workbook source options.
#pragma once
#include <string>

#include "UDataConvertController.h"
#include "UExcelSourceOptions.h"
#include "UExcelSourceView.h"

class TExcelSourceController : public TSourceController {
public:
    // The UI package must be a TExcelSourceUIPackage.
    void InitUI() override;
    // The model must be TExcelSourceOptions.
    void SetModel(TDataConvertModel* model) override;
    void SetFileName(const std::string& fileName) override;
    TExcelSourceView* ExcelView() const { return static_cast<TExcelSourceView*>(view_.get()); }
    TExcelSourceOptions* Options() const { return options_; }

protected:
    // Builds the view; tests give it a reader of their own.
    virtual std::unique_ptr<TExcelSourceView> CreateView(TExcelSourceUIPackage& package);
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

private:
    TExcelSourceOptions* options_ = nullptr;
};
