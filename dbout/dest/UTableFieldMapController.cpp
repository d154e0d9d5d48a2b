#include "UTableFieldMapController.h"

#include "USessionObjectFactory.h"
#include "UStrUtils.h"
#include "UTableDestOptions.h"
#include "URttiUtil.h"

using G = IFieldMapGridControl;

TTableFieldMapView::TTableFieldMapView(TFieldMapUIPackage& package, bool supportNullIf)
    : TFieldMapView(package, supportNullIf) {
    Grid().SetEvent("OnIncludeChange", [this](IControl* sender) {
        if (OnIncludeChange) OnIncludeChange(sender);
    });
    Grid().SetEvent("OnDestFieldChange", [this](IControl* sender) {
        if (OnDestFieldChanged) OnDestFieldChanged(sender);
    });
    Grid().SetEvent("OnSelectCell", [this](IControl* sender) {
        if (OnSelectCell) OnSelectCell(sender);
    });
}

std::string TTableFieldMapView::Choice(int index) const {
    const std::vector<std::string> choices = Grid().Choices(G::kDest);
    return index >= 0 && index < int(choices.size()) ? choices[index] : std::string();
}

std::string TTableFieldMapView::GetDestField(int row) const { return Choice(Grid().ListIndex(row)); }

void TTableFieldMapView::SetDestField(int row, const std::string& name) {
    TStringList choices;
    for (const auto& c : Grid().Choices(G::kDest)) choices.Add(c);
    Grid().SetListIndex(row, name.empty() ? -1 : choices.IndexOf(name));
}

void TTableFieldMapView::SetDestFieldList(const TStringList& names) { Grid().SetChoices(G::kDest, names.Items()); }

std::string TTableFieldMapView::GetEditedDestField() const { return Choice(Grid().EditedListIndex()); }

void TTableFieldMapController::InitUI() {
    TFieldMapUIPackage* package = PackageAs<TFieldMapUIPackage>();
    auto view = std::make_unique<TTableFieldMapView>(*package, ConvertSessionObjectFactory().SupportNullIf());
    view->OnDestFieldChanged = [this](IControl*) { DestFieldChanged(); };
    view->OnSelectCell = [this](IControl* sender) {
        if (OnSelectCell) OnSelectCell(sender);
    };
    view_ = std::move(view);
    TDataConvertController::InitUI();
    RefreshDateFormats();
}

void TTableFieldMapController::SetDestOptions(TDestOptions* options) {
    tableOptions_ = nullptr;
    if (options && !(tableOptions_ = dynamic_cast<TTableDestOptions*>(options))) throw EInvalidCast();
    StoreDestOptions(options);
}

void TTableFieldMapController::SourceChanged() {
    FillSourceFields();
    AutoMapIfReady();
}

void TTableFieldMapController::DestChanged() {
    FillSourceFields();
    FillDestFields();
    AutoMapIfReady();
}

void TTableFieldMapController::FillSourceFields() {
    TFieldMapView* view = FieldMapView();
    if (!view || !SourceOptions()) return;
    const TStringList& names = SourceOptions()->ColumnNames;
    view->SetRowCount(names.Count());
    for (int row = 0; row < names.Count(); ++row) {
        view->SetChecked(row, true);
        view->SetSourceField(row, names[row]);
        view->SetDestField(row, "");
        view->SetNullIf(row, "NULL");
    }
}

void TTableFieldMapController::FillDestFields() {
    if (TableView() && tableOptions_) TableView()->SetDestFieldList(tableOptions_->ColumnNames());
}

void TTableFieldMapController::DestFieldChanged() {
    TTableFieldMapView* view = TableView();
    if (view && view->SelectedRow() >= 0) UpdateDetectedFormat(view->GetEditedDestField(), view->SelectedRow());
}

void TTableFieldMapController::AutoMapIfReady() {
    TFieldMapView* view = FieldMapView();
    if (!view || !tableOptions_ || !SourceOptions()) return;
    if (tableOptions_->ColumnNames().IsEmpty() || view->RowCount() == 0) return;
    if (SourceOptions()->ColumnNames.Count() < view->RowCount()) return;
    AutoMap();
}

// By the trimmed name, then by the name with ".", ":", "\" and "/" made "_", then, when the
// table has exactly one field per row, by position.
void TTableFieldMapController::AutoMap() {
    TFieldMapView* view = FieldMapView();
    const TStringList& fields = tableOptions_->ColumnNames();
    const int rows = view->RowCount();
    for (int row = 0; row < rows; ++row) {
        view->ClearRow(row);
        const std::string name = Trim(SourceOptions()->ColumnNames[row]);
        view->MapRow(row, name);
        if (view->GetDestField(row).empty()) {
            std::string cleaned = name;
            for (char& c : cleaned)
                if (c == '.' || c == ':' || c == '\\' || c == '/') c = '_';
            view->MapRow(row, cleaned);
        }
        if (view->GetDestField(row).empty() && fields.Count() == rows) view->SetDestField(row, fields[row]);
        const std::string dest = view->GetDestField(row);
        if (!dest.empty()) UpdateDetectedFormat(dest, row);
    }
}

bool TTableFieldMapController::DoValidate() {
    const std::string key = tableOptions_ ? tableOptions_->UpdateKey() : std::string();
    TFieldMapView* view = FieldMapView();
    if (key.empty() || !view) return true;
    for (int row = 0; row < view->RowCount(); ++row)
        if (view->Checked(row) && view->GetDestField(row) == key) return true;
    if (UIPackage() && UIPackage()->Owner()) UIPackage()->Owner()->ShowMessage("Please check Update Key: " + key);
    return false;
}
