// UTableFieldMapController.h — the field map of a table destination: one row per source
// column, the destination table's fields offered in the list column, a mapping proposed by
// name (then by a cleaned name, then by position when the counts agree), the date format
// detected when a field is chosen, and the check that the update key is among the mapped
// fields.
#pragma once
#include <string>

#include "UFieldMapView.h"
#include "UPageControllers.h"

class TTableDestOptions;

// The destination-field column is a list of the table's fields (matched without regard to
// case); the controller hears its changes and the grid's cell selection.
class TTableFieldMapView : public TFieldMapView {
public:
    TTableFieldMapView(TFieldMapUIPackage& package, bool supportNullIf);

    TControlEvent OnIncludeChange, OnDestFieldChanged, OnSelectCell;

    std::string GetDestField(int row) const override;
    void SetDestField(int row, const std::string& name) override;
    void SetDestFieldList(const TStringList& names);
    std::string GetEditedDestField() const;

private:
    std::string Choice(int index) const;
};

class TTableFieldMapController : public TFieldMapController {
public:
    // Raised when the grid's selected cell changes.
    TControlEvent OnSelectCell;

    // The package must be a TFieldMapUIPackage.
    void InitUI() override;
    // The options must be TTableDestOptions; the format choices are not refreshed here.
    void SetDestOptions(TDestOptions* options) override;
    void SourceChanged() override;
    void DestChanged() override;
    // The detected format of the field just picked, into the selected row.
    void DestFieldChanged();
    // AutoMap when the table has fields and the source names every grid row.
    void AutoMapIfReady();
    void AutoMap();

protected:
    void FillSourceFields() override;
    void FillDestFields() override;
    // A non-empty update key must be the destination field of a checked row.
    bool DoValidate() override;

private:
    TTableFieldMapView* TableView() const { return static_cast<TTableFieldMapView*>(View()); }
    TTableDestOptions* tableOptions_ = nullptr;
};
