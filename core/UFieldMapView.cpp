#include "UFieldMapView.h"

#include <cmath>

using G = IFieldMapGridControl;

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package, bool supportNullIf) : package_(package) {
    package_.btnSelectAll->SetEvent("OnClick", [this](IControl* sender) { CheckAll(true), DoChange(sender); });
    package_.btnSelectNone->SetEvent("OnClick", [this](IControl* sender) { CheckAll(false), DoChange(sender); });
    if (package_.cbMapColumns) {
        package_.cbMapColumns->SetEvent("OnClick", [this](IControl*) { MapColumnsClicked(); });
        RegisterEvent(package_.cbMapColumns, "OnClick");
        for (IControl* c : {static_cast<IControl*>(package_.grdFields), package_.btnSelectAll, package_.btnSelectNone})
            c->SetVisible(false);
    }
    if (!supportNullIf) HideNullIfColumn();
}

void TFieldMapView::SetSourceField(int row, const std::string& name) { Grid().SetCell(G::kSource, row, name); }
void TFieldMapView::SetFormat(int row, const std::string& format) { Grid().SetCell(G::kFormat, row, format); }
void TFieldMapView::SetNullIf(int row, const std::string& text) { Grid().SetCell(G::kNullIf, row, text); }

void TFieldMapView::ClearRow(int row) {
    SetDestField(row, "");
    SetFormat(row, "");
    SetNullIf(row, "");
}

void TFieldMapView::MapRow(int row, const std::string& name) {
    SetDestField(row, name);
    SetNullIf(row, "NULL");
}

bool TFieldMapView::IsMapColumns() const { return !package_.cbMapColumns || package_.cbMapColumns->Checked(); }

void TFieldMapView::SetMapColumns(bool value) {
    if (package_.cbMapColumns) package_.cbMapColumns->SetChecked(value);
}

TStringList TFieldMapView::CheckedRows() const {
    TStringList rows;
    for (int i = 0; i < RowCount(); ++i)
        if (Checked(i)) rows.Add(std::to_string(i));
    return rows;
}

void TFieldMapView::SetDateFormats(const std::vector<std::string>& formats) {
    if (formats.empty()) return HideFormatColumn();
    Grid().SetChoices(G::kFormat, formats);
    DateFormatsChanged();
}

bool TFieldMapView::Validate() {
    if (package_.cbMapColumns && !package_.cbMapColumns->Checked()) return true;
    const TStringList checked = CheckedRows();
    if (checked.IsEmpty()) {
        ShowMessage("please select table fields.");
        Grid().SetFocus();
        return false;
    }
    std::vector<int> rows;
    for (const auto& text : checked.Items()) rows.push_back(std::stoi(text));
    for (int row : rows)
        if (GetDestField(row).empty()) return Refuse("please config field #" + std::to_string(row + 1), row);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (GetDestField(rows[i]) == GetDestField(rows[j]))
                return Refuse("field #" + std::to_string(rows[j] + 1) + " should not same as field #" +
                                  std::to_string(rows[i] + 1) + " please change it.",
                              rows[j]);
    return true;
}

void TFieldMapView::ShowMessage(const std::string& text) {
    if (package_.Owner()) package_.Owner()->ShowMessage(text);
}

bool TFieldMapView::Refuse(const std::string& message, int row) {
    ShowMessage(message);
    Grid().SelectRow(row);
    Grid().SetFocus();
    return false;
}

void TFieldMapView::CheckAll(bool value) {
    for (int i = 0; i < RowCount(); ++i) SetChecked(i, value);
}

void TFieldMapView::MapColumnsClicked() {
    const bool shown = package_.cbMapColumns->Checked();
    for (IControl* c : {static_cast<IControl*>(package_.grdFields), package_.btnSelectAll, package_.btnSelectNone})
        c->SetVisible(shown);
    DoChange(package_.cbMapColumns);
}

// The hidden column's width goes to the source and destination columns.
void TFieldMapView::HideFormatColumn() {
    const int half = int(std::nearbyint(Grid().ColWidth(G::kFormat) / 2.0));
    Grid().SetColumnVisible(G::kFormat, false);
    for (int c : {G::kSource, G::kDest}) Grid().SetColWidth(c, Grid().ColWidth(c) + half);
}

void TFieldMapView::HideNullIfColumn() {
    const int half = Grid().ColWidth(G::kNullIf) / 2;
    Grid().SetColumnVisible(G::kNullIf, false);
    const bool formatShown = Grid().ColumnVisible(G::kFormat);
    for (int c : {G::kSource, G::kDest}) Grid().SetColWidth(c, Grid().ColWidth(c) + half - (formatShown ? 5 : 0));
    if (formatShown) Grid().SetColWidth(G::kFormat, Grid().ColWidth(G::kFormat) + 8);
}
