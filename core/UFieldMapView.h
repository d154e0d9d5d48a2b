// UFieldMapView.h — the field-map page: which source columns are converted, into which
// destination fields, with a format and a null-if text each. TFieldMapView works the grid of
// the page's TFieldMapUIPackage and checks the mapping; how a row's destination field is
// chosen belongs to a descendant view.
#pragma once
#include <string>
#include <vector>

#include "UConvertUIPackages.h"
#include "UDataConvertView.h"
#include "UStringList.h"

class TFieldMapView : public TDataConvertView {
public:
    // `supportNullIf` false hides the null-if column from the start.
    TFieldMapView(TFieldMapUIPackage& package, bool supportNullIf);

    IFieldMapGridControl& Grid() const { return *package_.grdFields; }
    int RowCount() const { return Grid().RowCount(); }
    void SetRowCount(int rows) { Grid().SetRowCount(rows); }
    bool Checked(int row) const { return Grid().Checked(row); }
    void SetChecked(int row, bool value) { Grid().SetChecked(row, value); }
    std::string SourceField(int row) const { return Grid().Cell(IFieldMapGridControl::kSource, row); }
    void SetSourceField(int row, const std::string& name);
    std::string Format(int row) const { return Grid().Cell(IFieldMapGridControl::kFormat, row); }
    void SetFormat(int row, const std::string& format);
    std::string NullIf(int row) const { return Grid().Cell(IFieldMapGridControl::kNullIf, row); }
    void SetNullIf(int row, const std::string& text);
    int SelectedRow() const { return Grid().SelectedRow(); }

    virtual std::string GetDestField(int row) const = 0;
    virtual void SetDestField(int row, const std::string& name) = 0;
    virtual bool GetFieldFlag(int row) const { (void)row; return false; }
    virtual void SetFieldFlag(int row, bool value) { (void)row, (void)value; }

    // Destination field, format and null-if text emptied.
    void ClearRow(int row);
    // Destination field := name, null-if text := "NULL".
    void MapRow(int row, const std::string& name);
    // The box's state; true on a page without the box.
    bool IsMapColumns() const;
    void SetMapColumns(bool value);
    // The checked rows' indexes as decimal texts, in grid order.
    TStringList CheckedRows() const;
    // Empty: the format column is hidden; otherwise its choices.
    void SetDateFormats(const std::vector<std::string>& formats);
    // No checked row, a checked row without destination field, or two checked rows with the
    // same one: tells the user, selects the row and answers false.
    bool Validate() override;

protected:
    virtual void DateFormatsChanged() {}
    void ShowMessage(const std::string& text);

private:
    void CheckAll(bool value);
    void MapColumnsClicked();
    void HideFormatColumn();
    void HideNullIfColumn();
    bool Refuse(const std::string& message, int row);

    TFieldMapUIPackage& package_;
};
