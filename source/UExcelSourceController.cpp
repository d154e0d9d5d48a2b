#include "UExcelSourceController.h"

#include "URttiUtil.h"

void TExcelSourceController::InitUI() {
    auto* package = CheckedCast<TExcelSourceUIPackage>(UIPackage());
    if (package == nullptr) throw Exception("The workbook source page has no controls");
    view_ = CreateView(*package);
    TSourceController::InitUI();
}

std::unique_ptr<TExcelSourceView> TExcelSourceController::CreateView(TExcelSourceUIPackage& package) {
    return std::make_unique<TExcelSourceView>(package);
}

void TExcelSourceController::SetModel(TDataConvertModel* model) {
    TSourceController::SetModel(model);
    options_ = CheckedCast<TExcelSourceOptions>(model);
}

void TExcelSourceController::SetFileName(const std::string& fileName) {
    ExcelView()->SetFileName(fileName);
}

void TExcelSourceController::DoLoadSessionOptions() {
    TExcelSourceView* view = ExcelView();
    view->DisableEvents();
    try {
        view->SetFileName(options_->GetSourceFile());
        view->SelectSheet(options_->Sheet);
        view->SetHeader(options_->Header);
    } catch (...) {
        view->EnableEvents();
        throw;
    }
    view->EnableEvents();
}

void TExcelSourceController::DoSaveSessionOptions() {
    TExcelSourceView* view = ExcelView();
    options_->SetSourceFile(view->GetFileName());
    options_->SetSheet(view->GetSheetText());
    options_->Header = view->GetHeader();
}
