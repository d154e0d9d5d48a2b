// UExcelSourceView.h — the logic of the workbook source page: it lists the sheets of the
// chosen workbook ("All" first), guesses the header flag when a sheet is chosen and previews
// the first records with the record count.
#pragma once
#include <memory>
#include <string>

#include "UDataConvertView.h"
#include "UExcelReader.h"
#include "UExcelSourceUIPackage.h"

// Fills the grid with the reader's field names (with a header) and up to `maxRows` records.
void FillPreviewGrid(IStringGridControl& grid, TDataReader& reader, int maxRows);

class TExcelSourceView : public TDataConvertView {
public:
    // `previewReader` null: an adaptive workbook reader of its own.
    explicit TExcelSourceView(TExcelSourceUIPackage& package, std::unique_ptr<TExcelReader> previewReader = nullptr);
    ~TExcelSourceView() override;

    void ClearView();
    void LoadWorkbook();
    void SheetChanged();
    void HeaderClicked();
    void FileChanged();
    void ShowPreview();
    void RefreshPreview();
    std::string GetFileName() const;
    // Clears the page, shows the file and loads its sheets.
    void SetFileName(const std::string& fileName);
    std::string GetSheetText() const;
    // Selects the sheet (also tried with a "$" added or its first "$" removed); tells the
    // user when the workbook lacks it.
    void SelectSheet(const std::string& name);
    bool GetHeader() const;
    void SetHeader(bool value);
    bool IsFileEditUsed() const;
    bool Validate() override;

private:
    void ShowMessage(const std::string& text);
    TExcelSourceUIPackage& package_;
    std::string fileName_;  // the file of a page without file edit
    std::unique_ptr<TExcelReader> reader_;
};
