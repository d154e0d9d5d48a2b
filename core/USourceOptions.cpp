#include "USourceOptions.h"

#include <algorithm>

#include "UException.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UStringHelpers.h"
#include "UStrUtils.h"

namespace {

constexpr int kSampleRows = 10;

}  // namespace

TSourceOptions::TSourceOptions() : tableStruct_(std::make_unique<TTableStruct>()) {}

TSourceOptions::~TSourceOptions() = default;

std::unique_ptr<TTableStruct> TSourceOptions::CreateTableStruct() {
    return std::make_unique<TTableStruct>();
}

TDataReader* TSourceOptions::RawReader() {
    if (!rawReader_) rawReader_ = CreateDataReader();
    if (!rawReader_) throw Exception(ClassName() + " made no data reader");
    return rawReader_.get();
}

TDataReader* TSourceOptions::GetDataReader() {
    if (IsAllSelected()) return RawReader();
    SyncSelectionByNames();
    for (int k = 0; k < SelectedIndexes.Count(); ++k)
        if (SelectedIndexes[k] == "-1")
            throw EConvertError("The selected column \"" + LineBreaksToSpaces(SelectedNames[k]) +
                                "\" is not among the columns of the source " + GetSourceDescription());
    return adapter_.NewReader(RawReader(), &SelectedIndexes);
}

void TSourceOptions::UpdateTableStruct() {
    tableStruct_->SetFieldNames(GetSelectedColumnNames());
}

TStringList TSourceOptions::GetSelectedColumnNames() {
    TStringList names;
    for (const auto& text : SelectedIndexes.Items()) {
        int i = -1;
        names.Add(TryStrToInt(text, i) && i >= 0 && i < ColumnNames.Count() ? ColumnNames[i] : std::string());
    }
    return names;
}

void TSourceOptions::CheckSelectedColumns() {
    for (const auto& text : SelectedIndexes.Items()) {
        int i = -1;
        if (TryStrToInt(text, i) && i >= ColumnNames.Count()) {
            SelectedIndexes.Clear();
            return;
        }
    }
}

int TSourceOptions::IndexOfColumn(const std::string& name) {
    const auto& items = ColumnNames.Items();
    const auto it = std::find(items.begin(), items.end(), name);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TSourceOptions::Refresh() {
    ColumnNames.Clear();
    SampleRows.clear();
    tableStruct_->Clear();
    PrepareSampleReader();
    TDataReader* reader = RawReader();
    reader->OpenFirst(kSampleRows);
    const int total = reader->GetRecordCount();
    const int n = reader->GetFieldCount();
    for (int k = 0; k < n; ++k) ColumnNames.Add(reader->GetFieldName(k));
    // An unknown total: read while there are records, up to the sample size.
    const int rows = total < 0 ? kSampleRows : std::min(total, kSampleRows);
    for (int i = 0; i < rows; ++i) {
        if (total < 0 && !reader->HasNext()) break;
        std::vector<std::string> row;
        for (int k = 0; k < n; ++k) row.push_back(reader->GetValue(k));
        SampleRows.push_back(std::move(row));
        if (i + 1 < rows) reader->Next();
    }
    reader->Close();
}

void TSourceOptions::PrepareConvert() {
    BeforePrepareConvert();
    Refresh();
    CheckSelectedColumns();
    if (SelectedIndexes.IsEmpty()) SelectAllColumns();
    UpdateTableStruct();
    PrepareDataReader();
}

void TSourceOptions::SelectAllColumns() {
    SelectedIndexes.Clear();
    for (int k = 0; k < ColumnNames.Count(); ++k) SelectedIndexes.Add(std::to_string(k));
    SelectedNames = ColumnNames;
}

void TSourceOptions::ClearSelection() {
    SelectedIndexes.Clear();
    SelectedNames.Clear();
}

void TSourceOptions::SelectColumn(int index, const std::string& name) {
    SelectedIndexes.Add(std::to_string(index));
    SelectedNames.Add(name);
}

bool TSourceOptions::IsColumnSelected(int index) const {
    return IndexOfSelected(index) >= 0;
}

int TSourceOptions::IndexOfSelected(int index) const {
    const std::string text = std::to_string(index);
    const auto& items = SelectedIndexes.Items();
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TSourceOptions::SyncSelectionByNames() {
    if (SelectedNames.IsEmpty()) return;
    SelectedIndexes.Clear();
    for (const auto& name : SelectedNames.Items()) SelectedIndexes.Add(std::to_string(IndexOfColumn(name)));
}

void TSourceOptions::ClearUnmappedSelection() {
    if (!MapColumns) ClearSelection();
}

bool TSourceOptions::IsAllSelected() {
    if (HasColumnNames() && !SelectedNames.IsEmpty()) return SelectedNames.Items() == ColumnNames.Items();
    if (SelectedIndexes.Count() != ColumnNames.Count()) return false;
    for (int k = 0; k < SelectedIndexes.Count(); ++k)
        if (SelectedIndexes[k] != std::to_string(k)) return false;
    return true;
}

std::string TSourceOptions::GetDescription() {
    return TDataConvertModel::GetDescription() + "\r\nSource:" + GetSourceDescription();
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TStringList columns, names;
    for (int k = 0; k < SelectedIndexes.Count(); ++k) {
        int i = -1;
        columns.Add(TryStrToInt(SelectedIndexes[k], i) ? std::to_string(i + 1) : SelectedIndexes[k]);
        names.Add(EscapeSessionName(k < SelectedNames.Count() ? SelectedNames[k] : std::string()));
    }
    // A selection made by index alone keeps no names: empty names would read back as names.
    if (SelectedNames.IsEmpty()) names.Clear();
    TIniFile ini(fileName);
    ini.WriteString(section, "Columns", columns.Join("|"));
    ini.WriteString(section, "SelectedColumnNames", names.Join("|"));
    ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(ExpandFileName(fileName));
    const std::string columns = ini.ReadString(section, "Columns", "");
    if (!columns.empty()) {
        TStringList parts;
        SplitText(columns, "|", parts);
        SelectedIndexes.Clear();
        for (const auto& part : parts.Items()) {
            int i = 0;
            if (!TryStrToInt(Trim(part), i))
                throw EConvertError("Session file " + fileName + ": \"" + part +
                                    "\" in key Columns is not a column number");
            SelectedIndexes.Add(std::to_string(i - 1));
        }
    }
    const std::string names = ini.ReadString(section, "SelectedColumnNames", "");
    if (!names.empty()) {
        TStringList parts;
        SplitText(names, "|", parts);
        SelectedNames.Clear();
        for (const auto& part : parts.Items()) SelectedNames.Add(UnescapeSessionName(part));
    }
    MapColumns = ini.ReadBool(section, "MapColumns", false);
}

bool TSourceOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TSourceOptions>(other);
    return SelectedIndexes.Text() == o.SelectedIndexes.Text() && SelectedNames.Text() == o.SelectedNames.Text() &&
           MapColumns == o.MapColumns;
}

TSourceSetOptions::TSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> sourceOptions)
    : sourceType_(std::move(sourceType)), sourceOptions_(std::move(sourceOptions)) {
    if (!sourceOptions_) throw Exception("TSourceSetOptions: no source options for type " + sourceType_);
}
