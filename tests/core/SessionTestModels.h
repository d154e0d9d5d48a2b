// SessionTestModels.h — stand-ins for the workbook source and the table destination in tests
// of the conversion model: a "sheet" is a small text file of comma-separated rows, the table
// keeps its records in memory. They are registered under the class names the product's
// factory asks for, and a test factory with the product's registrations is installed.
#pragma once
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UException.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "UFileHelpers.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "USessionObjectFactory.h"
#include "UStringHelpers.h"
#include "UTextFile.h"

// Rows of comma-separated texts; the first holds the names when the header flag is set.
class TTestSheetReader : public TDataReader {
public:
    std::string FileName;
    bool UnknownTotal = false;
    int OpenCount = 0;

    void Open() override {
        ++OpenCount;
        rows_.clear();
        names_.clear();
        TStringList lines;
        lines.SetText(ReadTextFile(FileName));
        for (const auto& line : lines.Items()) {
            TStringList cells;
            SplitText(line, ",", cells);
            rows_.push_back(cells.Items());
        }
        if (hasHeader_ && !rows_.empty()) {
            names_ = rows_.front();
            rows_.erase(rows_.begin());
        }
        width_ = int(names_.size());
        for (const auto& r : rows_) width_ = std::max(width_, int(r.size()));
        if (!hasHeader_)
            for (int k = 0; k < width_; ++k) names_.push_back(std::string(1, 'F').append(std::to_string(k + 1)));
        pos_ = 0;
        recNo_ = 1;
    }
    void Close() override {}
    void GotoIndex(int index) override {
        pos_ = index - 1;
        recNo_ = index;
    }
    bool HasNext() override { return pos_ >= 0 && pos_ < int(rows_.size()); }
    void Next() override {
        ++pos_;
        ++recNo_;
    }
    std::string GetFieldName(int index) override {
        return index < int(names_.size()) ? names_[size_t(index)] : std::string();
    }
    std::string GetValue(int index) override {
        if (pos_ < 0 || pos_ >= int(rows_.size())) throw Exception("no current record");
        const auto& r = rows_[size_t(pos_)];
        return index < int(r.size()) ? r[size_t(index)] : std::string();
    }
    int GetRecordCount() override { return UnknownTotal ? -1 : int(rows_.size()); }
    int GetFieldCount() override { return width_; }
    bool IsTotalUnknown() override { return UnknownTotal; }
    std::string GetSourceDescription() override { return "From File: " + FileName; }
    std::string GetBadFileName() override { return FileName + "_bad.csv"; }

private:
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::string> names_;
    int width_ = 0;
    int pos_ = 0;
};

class TTestExcelSourceOptions : public TFileSourceOptions {
public:
    std::string SourceFile, SourceUrl, Sheet;
    bool Header = true;

    std::string GetSourceFile() override { return SourceFile; }
    void SetSourceFile(const std::string& fileName) override {
        SourceFile = fileName;
        SourceName = SourceDisplayName = ExtractFileBaseName(fileName);
    }
    std::unique_ptr<TDataReader> CreateDataReader() override { return std::make_unique<TTestSheetReader>(); }
    void PrepareDataReader() override {
        auto* reader = static_cast<TTestSheetReader*>(RawReader());
        reader->FileName = SourceFile;
        reader->SetHasHeader(Header);
    }
    bool HasColumnNames() override { return Header; }
    void CheckSelectedColumns() override {}
    std::string GetSourceDescription() override { return "File: " + SourceFile + ", Sheet: " + Sheet; }
    std::string GetSourceItemName() override { return SourceName; }
    void SetSourceItem(const std::string& item) override { SetSourceFile(item); }
    void SetSourceProperty(const std::string&, const std::string&) override {}
    std::string GetSourceProperty(const std::string&) override { return ""; }

    void SaveToFile(const std::string& fileName, const std::string& section) override {
        TSourceOptions::SaveToFile(fileName, section);
        TIniFile ini(fileName);
        ini.WriteString(section, "SourceFile", SourceFile);
        ini.WriteString(section, "SourceUrl", SourceUrl);
        ini.WriteString(section, "Sheet", Sheet);
        ini.WriteBool(section, "Header", Header);
    }
    void LoadFromFile(const std::string& fileName, const std::string& section) override {
        TSourceOptions::LoadFromFile(fileName, section);
        TMyIniFile ini(ExpandFileName(fileName));
        std::string file = ini.ReadString(section, "SourceFile", "");
        if (file.empty()) file = ini.ReadString(section, "DataFile", "");
        SetSourceFile(file);
        SourceUrl = ini.ReadString(section, "SourceUrl", "");
        Sheet = ini.ReadString(section, "Sheet", "");
        Header = ini.ReadBool(section, "Header", true);
    }
    bool SameAs(TDataConvertModel& other) override {
        auto& o = SameAsCast<TTestExcelSourceOptions>(other);
        return TSourceOptions::SameAs(other) && SourceFile == o.SourceFile && SourceUrl == o.SourceUrl &&
               Sheet == o.Sheet && Header == o.Header;
    }
};

class TTestMemoryWriter : public TDataWriter {
public:
    TStringList Names;
    std::vector<std::vector<std::string>> Records;
    TStringList StructNames;
    bool SawSample = false;

    const TStringList& GetFieldNames() override { return Names; }
    void NewRecord() override { Records.emplace_back(size_t(Names.Count())); }
    void SetValue(int index, const std::string& text) override { Records.back().at(size_t(index)) = text; }
    bool NeedSourceSample() override { return true; }
    void InitBySourceTableStruct(TTableStruct& tableStruct) override { StructNames = tableStruct.FieldNames; }
    void ReadSourceSample(const TSampleRows&) override { SawSample = true; }
    std::string GetTargetDescription() override { return "To Table: memory"; }
};

class TTestTableDestOptions : public TDestOptions {
public:
    std::string DestSchema, DestTable, LoadType = "Append", UpdateKey, SaveTo = "Database Table", SaveToSqlFile,
                                       SqlToSqlEncoding;
    TStringList FieldTypes;

    void CreateDataWriters() override {}
    void PrepareDataWriter() override {
        auto writer = std::make_unique<TTestMemoryWriter>();
        writer->Names = FieldNames;
        SetDataWriter(std::move(writer));
    }
    void RefreshAfterNTo1First(const TStringList&) override {}
    bool TransfersData() override { return LoadType != "Struct Only"; }
    std::string GetTargetDescription() override {
        return DestTable.empty() ? std::string() : "DB: memory, Table: " + DestTable;
    }
    std::string GetTargetName() override { return DestTable; }
    void AddDefaultFields() override {}

    void SaveToFile(const std::string& fileName, const std::string& section) override {
        TStringList entries;
        for (int i = 0; i < GetFieldCount(); ++i)
            entries.Add(EscapeSessionName(GetFieldName(i)) + "*" + (i < FieldTypes.Count() ? FieldTypes[i] : "") +
                        "*" + EscapeSessionName(GetFieldFormat(i)) + "*" + EscapeSessionName(GetFieldNullIf(i)));
        TIniFile ini(fileName);
        ini.WriteString(section, "DestSchema", DestSchema);
        ini.WriteString(section, "DestTable", DestTable);
        ini.WriteString(section, "LoadType", LoadType);
        ini.WriteString(section, "UpdateKey", UpdateKey);
        ini.WriteString(section, "SaveTo", SaveTo);
        ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
        ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
        ini.WriteString(section, "DestFields", entries.Join("|"));
    }
    void LoadFromFile(const std::string& fileName, const std::string& section) override {
        TMyIniFile ini(ExpandFileName(fileName));
        auto read = [&](const char* key, const char* older) {
            std::string v = ini.ReadString(section, key, "");
            return v.empty() && older ? ini.ReadString(section, older, "") : v;
        };
        DestSchema = read("DestSchema", "Schema");
        DestTable = read("DestTable", "Table");
        LoadType = read("LoadType", nullptr);
        UpdateKey = read("UpdateKey", nullptr);
        SaveTo = read("SaveTo", nullptr);
        SaveToSqlFile = read("SaveToSqlFile", nullptr);
        SqlToSqlEncoding = read("SqlToSqlEncoding", nullptr);
        ClearFields();
        FieldTypes.Clear();
        const std::string fields = read("DestFields", "Fields");
        if (fields.empty()) return;
        TStringList entries;
        SplitText(fields, "|", entries);
        for (const auto& entry : entries.Items()) {
            TStringList parts;
            SplitText(entry, "*", parts);
            while (parts.Count() < 4) parts.Add("");
            TDestItemInfo info;
            info.FieldName = UnescapeSessionName(parts[0]);
            info.DataFormat = UnescapeSessionName(parts[2]);
            info.NullIf = UnescapeSessionName(parts[3]);
            RestoreField(info);
            FieldTypes.Add(parts[1]);
        }
    }
    bool SameAs(TDataConvertModel& other) override {
        auto& o = SameAsCast<TTestTableDestOptions>(other);
        return TDestOptions::SameAs(other) && DestSchema == o.DestSchema && DestTable == o.DestTable &&
               LoadType == o.LoadType && SaveTo == o.SaveTo;
    }
};

// The product's registrations, over the stand-ins above.
class TTestSessionObjectFactory : public TConvertSessionObjectFactory {
protected:
    void RegisterExtensions() override {
        RegisterExtension(".xlf", "ExcelToTable");
        RegisterExtension(".xln", "ExcelSetToTable");
    }
    void RegisterSessionFileSettings() override {
        RegisterSessionFileSetting("ExcelToTable",
                                   {"SessionList", "1 To 1 Excel Load Session (*.xlf)|*.xlf", "xlf", "Load"});
        RegisterSessionFileSetting("ExcelSetToTable",
                                   {"NTo1SessionList", "N To 1 Excel Load Session (*.xln)|*.xln", "xln", "Load"});
    }
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override {
        RegisterSourceTypeClass("Excel", "SourceOptions", "ExcelSourceOptions");
        RegisterSourceTypeClass("Excel", "SourceSetChoiceOptions", "FolderChoiceOptions");
        RegisterDestTypeClass("Table", "DestOptions", "TableDestOptions");
        TRttiUtil::RegisterClass("UExcelSourceOptions.TExcelSourceOptions",
                                 [] { return std::unique_ptr<TObject>(new TTestExcelSourceOptions()); });
        TRttiUtil::RegisterClass("UTableDestOptions.TTableDestOptions",
                                 [] { return std::unique_ptr<TObject>(new TTestTableDestOptions()); });
        TRttiUtil::RegisterClass<TFolderChoiceOptions>();
    }
};

inline void WriteTestFile(const std::string& path, const std::string& bytes) {
    ForceDirectories(ExtractFileDir(path));
    WriteFileBytes(path, bytes);
}
