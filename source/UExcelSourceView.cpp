#include "UExcelSourceView.h"

#include <algorithm>
#include <filesystem>

#include "UAdaptiveExcelReader.h"
#include "UStrUtils.h"

namespace {

constexpr int kPreviewRows = 10;
constexpr size_t kMaxCellChars = 600;
constexpr int kMaxColWidth = 300;

bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The first `n` code points of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

size_t CharCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The hourglass cursor while alive.
class TBusyCursor {
public:
    explicit TBusyCursor(IFormControl* form) : form_(form) { if (form_) form_->SetBusyCursor(true); }
    ~TBusyCursor() { if (form_) form_->SetBusyCursor(false); }
private:
    IFormControl* form_;
};

}  // namespace

void FillPreviewGrid(IStringGridControl& grid, TDataReader& reader, int maxRows) {
    const int rows = std::min(reader.GetRecordCount(), maxRows);
    const int cols = reader.GetFieldCount();
    grid.SetColCount(cols + 1);
    grid.SetRowCount(rows + 1);
    const int font = grid.FontSize();
    if (reader.GetHasHeader()) {
        for (int i = 0; i < cols; ++i) {
            std::string name = reader.GetFieldName(i);
            grid.SetCell(i + 1, 0, name);
            if (!name.empty()) grid.SetColWidth(i + 1, std::min(kMaxColWidth, font * int(CharCount(name)) + 5));
        }
    }
    for (int r = 1; r <= rows; ++r) {
        grid.SetCell(0, r, std::to_string(r));
        for (int i = 0; i < cols; ++i) {
            std::string text = FirstChars(reader.GetValue(i), kMaxCellChars);
            grid.SetCell(i + 1, r, text);
            const int width = grid.ColWidth(i + 1);
            const int wanted = font * int(CharCount(text)) + 5;
            if (width >= kMaxColWidth) grid.SetColWidth(i + 1, kMaxColWidth);
            else if (wanted > width) grid.SetColWidth(i + 1, std::min(kMaxColWidth, wanted));
        }
        if (r < rows) reader.Next();
    }
}

TExcelSourceView::TExcelSourceView(TExcelSourceUIPackage& package, std::unique_ptr<TExcelReader> previewReader)
    : package_(package), reader_(std::move(previewReader)) {
    if (!reader_) reader_ = std::make_unique<TAdaptiveExcelReader>();
    if (package_.edtDataFile) {
        package_.edtDataFile->SetEvent("OnChange", [this](IControl*) { FileChanged(); });
        RegisterEvent(package_.edtDataFile, "OnChange");
    }
    package_.cbbSheet->SetEvent("OnChange", [this](IControl*) { SheetChanged(); });
    RegisterEvent(package_.cbbSheet, "OnChange");
    package_.chkHeader->SetEvent("OnClick", [this](IControl*) { HeaderClicked(); });
    RegisterEvent(package_.chkHeader, "OnClick");
}

TExcelSourceView::~TExcelSourceView() = default;

void TExcelSourceView::ShowMessage(const std::string& text) {
    if (package_.Owner()) package_.Owner()->ShowMessage(text);
}

void TExcelSourceView::ClearView() {
    const bool wasDisabled = EventsDisabled();
    DisableEvents();
    package_.cbbSheet->SetItems({});
    package_.chkHeader->SetChecked(false);
    package_.lblRows->SetText("");
    package_.grdSheet->SetRowCount(0);
    package_.grdSheet->SetColCount(0);
    if (!wasDisabled) EnableEvents();
}

void TExcelSourceView::FileChanged() {
    if (Trim(GetFileName()).empty()) return;
    ClearView();
    LoadWorkbook();
}

void TExcelSourceView::LoadWorkbook() {
    const std::string file = GetFileName();
    if (Trim(file).empty()) return;
    if (!FileExists(file)) {
        ShowMessage("Excel File: \"" + file + "\" not exists.");
        return;
    }
    TBusyCursor busy(package_.Owner());
    reader_->OpenWorkbook(file);
    std::vector<std::string> items;
    const TStringList& names = reader_->GetSheetNames();
    for (int i = 0; i < names.Count(); ++i) items.push_back(names[i]);
    if (!items.empty()) items.insert(items.begin(), "All");
    package_.cbbSheet->SetItems(items);
    if (!items.empty()) {
        package_.cbbSheet->SetItemIndex(1);
        SheetChanged();
    }
}

void TExcelSourceView::SheetChanged() {
    package_.lblRows->SetText("");
    package_.grdSheet->SetRowCount(0);
    package_.grdSheet->SetColCount(0);
    if (package_.cbbSheet->ItemIndex() < 0) return;
    bool guess;
    {
        TBusyCursor busy(package_.Owner());
        reader_->SelectSheet(package_.cbbSheet->Text());
        guess = reader_->GuessHasHeader();
    }
    if (package_.chkHeader->Checked() == guess) {
        ShowPreview();
        DoChange(package_.cbbSheet);
    } else {
        // The check box's click event previews and reports the change (when events are on).
        package_.chkHeader->SetChecked(guess);
    }
}

void TExcelSourceView::HeaderClicked() {
    RefreshPreview();
    DoChange(package_.chkHeader);
}

void TExcelSourceView::RefreshPreview() {
    TBusyCursor busy(package_.Owner());
    ShowPreview();
}

void TExcelSourceView::ShowPreview() {
    if (package_.cbbSheet->Items().empty()) return;
    reader_->SetFileName(GetFileName());
    reader_->SetSheetName(package_.cbbSheet->Text());
    reader_->SetHasHeader(package_.chkHeader->Checked());
    reader_->Open();
    try {
        package_.lblRows->SetText(std::to_string(reader_->GetRecordCount()) + " Rows");
        FillPreviewGrid(*package_.grdSheet, *reader_, kPreviewRows);
    } catch (...) {
        reader_->Close();
        throw;
    }
    reader_->Close();
}

std::string TExcelSourceView::GetFileName() const {
    return package_.edtDataFile ? package_.edtDataFile->Text() : fileName_;
}

void TExcelSourceView::SetFileName(const std::string& fileName) {
    ClearView();
    fileName_ = fileName;
    if (package_.edtDataFile) package_.edtDataFile->SetText(fileName);
    LoadWorkbook();
}

std::string TExcelSourceView::GetSheetText() const { return package_.cbbSheet->Text(); }

void TExcelSourceView::SelectSheet(const std::string& name) {
    const std::vector<std::string> items = package_.cbbSheet->Items();
    auto find = [&](const std::string& n) {
        auto it = std::find(items.begin(), items.end(), n);
        return it == items.end() ? -1 : int(it - items.begin());
    };
    int index = find(name);
    if (index < 0) {
        const size_t dollar = name.find('$');
        index = find(dollar == std::string::npos ? name + "$" : name.substr(0, dollar) + name.substr(dollar + 1));
    }
    if (index < 0) {
        ShowMessage("Sheet: \"" + name + "\" not exists.");
        package_.cbbSheet->SetFocus();
        return;
    }
    package_.cbbSheet->SetItemIndex(index);
}

bool TExcelSourceView::GetHeader() const { return package_.chkHeader->Checked(); }

void TExcelSourceView::SetHeader(bool value) {
    package_.chkHeader->SetChecked(value);
    RefreshPreview();
}

bool TExcelSourceView::IsFileEditUsed() const {
    return package_.edtDataFile != nullptr && package_.edtDataFile->Enabled();
}

bool TExcelSourceView::Validate() {
    if (!IsFileEditUsed()) return true;
    const std::string file = Trim(GetFileName());
    if (file.empty()) {
        ShowMessage("Please select data file.");
        package_.edtDataFile->SetFocus();
        return false;
    }
    if (!FileExists(file)) {
        ShowMessage("Excel File: \"" + file + "\" not exists.");
        return false;
    }
    return true;
}
