#include "UPageControllers.h"

#include "UFieldMapView.h"

void TSourceSetController::SetModel(TDataConvertModel* model) {
    TDataConvertController::SetModel(model);
    sourceSet_ = CheckedCast<TSourceSetOptions>(model);
}

void TSourceSetController::SetFileName(const std::string& fileName) {
    if (itemSource_) itemSource_->SetFileName(fileName);
}

void TDestSetController::SetModel(TDataConvertModel* model) {
    TDataConvertController::SetModel(model);
    destSet_ = CheckedCast<TDestSetOptions>(model);
}

TFieldMapView* TFieldMapController::FieldMapView() const { return dynamic_cast<TFieldMapView*>(View()); }

void TFieldMapController::SetDestOptions(TDestOptions* options) {
    StoreDestOptions(options);
    if (options && options->DateFormatMatcher() && options->DateFormatMatcher()->CanMatch()) RefreshDateFormats();
}

void TFieldMapController::RefreshDateFormats() {
    TFieldMapView* view = FieldMapView();
    if (!view || !destOptions_ || !destOptions_->DateFormatMatcher()) return;
    view->SetDateFormats(destOptions_->DateFormatMatcher()->GetMaskChoices());
}

std::string TFieldMapController::DetectDateFormat(const std::string& fieldName, int column) {
    if (!destOptions_ || !sourceOptions_ || !destOptions_->DateFormatMatcher()) return std::string();
    return destOptions_->DateFormatMatcher()->Match(fieldName, column, sourceOptions_->SampleRows);
}

void TFieldMapController::UpdateDetectedFormat(const std::string& fieldName, int row) {
    if (TFieldMapView* view = FieldMapView()) view->SetFormat(row, DetectDateFormat(fieldName, row));
}

void TFieldMapController::DoSaveSessionOptions() {
    TFieldMapView* view = FieldMapView();
    if (!view || !sourceOptions_ || !destOptions_) return;
    sourceOptions_->MapColumns = view->IsMapColumns();
    if (!sourceOptions_->MapColumns) return;
    sourceOptions_->ClearSelection();
    destOptions_->ClearFields();
    for (int row = 0; row < view->RowCount(); ++row) {
        if (!view->Checked(row)) continue;
        sourceOptions_->SelectColumn(row, view->SourceField(row));
        destOptions_->AddField({view->GetDestField(row), view->Format(row), view->NullIf(row), view->GetFieldFlag(row)});
    }
}

// Rows of selected columns take the stored fields in turn; with as many stored fields as rows
// or more, a row takes the field at its column's place in the selection.
void TFieldMapController::DoLoadSessionOptions() {
    TFieldMapView* view = FieldMapView();
    if (!view || !sourceOptions_ || !destOptions_) return;
    view->SetMapColumns(sourceOptions_->MapColumns);
    if (!view->IsMapColumns()) return;
    FillSourceFields();
    FillDestFields();
    sourceOptions_->SyncSelectionByNames();
    const int fields = destOptions_->GetFieldCount();
    int k = 0;
    for (int row = 0; row < view->RowCount(); ++row) {
        if (sourceOptions_->SelectedColumnCount() > 0 && !sourceOptions_->IsColumnSelected(row)) {
            view->SetChecked(row, false);
            view->SetDestField(row, "");
            continue;
        }
        view->SetChecked(row, true);
        if (fields > 0) {
            const int m = fields < view->RowCount() ? k : sourceOptions_->IndexOfSelected(k);
            if (m >= 0 && m < fields) {
                view->SetDestField(row, destOptions_->GetFieldName(m));
                view->SetFormat(row, destOptions_->GetFieldFormat(m));
                view->SetNullIf(row, destOptions_->GetFieldNullIf(m));
                view->SetFieldFlag(row, destOptions_->IsFieldFlagged(m));
            }
        }
        ++k;
    }
}
