#include "UFileSourceOptions.h"

#include "UApp.h"
#include "UException.h"
#include "UFileDownloader.h"
#include "UFileHelpers.h"
#include "UFileReader.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "UStrUtils.h"

void TFileSourceOptions::SetSourceFile(const std::string& fileName) {
    SourceFile = fileName;
    SourceName = SourceDisplayName = ExtractFileBaseName(fileName);
}

std::string TFileSourceOptions::GetSourceItemName() {
    return ExtractFileName(GetSourceFile());
}

void TFileSourceOptions::SetSourceProperty(const std::string& name, const std::string& value) {
    if (SameText(name, "url")) SourceUrl = value;
}

std::string TFileSourceOptions::GetSourceProperty(const std::string& name) {
    if (SameText(name, "url")) return SourceUrl;
    if (SameText(name, "datafile")) return GetSourceFile();
    return std::string();
}

void TFileSourceOptions::PrepareDataReader() {
    auto* reader = CheckedCast<TFileReader>(RawReader());
    reader->FileNameAsColumn = FileNameAsColumn;
    reader->WithoutExt = WithoutExt;
}

void TFileSourceOptions::RefreshTableStruct() {
    SelectAllColumns();
    UpdateTableStruct();
    TableStruct().ReadSourceSampleForFieldTypes(SampleRows);
}

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "SourceFile", GetSourceFile());
    ini.WriteString(section, "SourceUrl", SourceUrl);
}

void TFileSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(ExpandFileName(fileName));
    SetSourceFile(ini.ReadString(section, "SourceFile", ""));
    if (GetSourceFile().empty()) SetSourceFile(ini.ReadString(section, "DataFile", ""));
    SourceUrl = ini.ReadString(section, "SourceUrl", "");
    if (!SourceUrl.empty() && (!IsGUIMode() || !FileExists(GetSourceFile()))) Download();
}

bool TFileSourceOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TFileSourceOptions>(other);
    if (SetType == "SetType1To1") {
        if (!SourceUrl.empty()) {
            if (SourceUrl != o.SourceUrl) return false;
        } else if (GetSourceFile() != o.GetSourceFile()) {
            return false;
        }
    }
    return TSourceOptions::SameAs(other);
}

void TFileSourceOptions::Download() {
    TLogger& log = TLog::GetLogger("cmdline");
    log.Info("Start download");
    log.Info("From " + SourceUrl);
    log.Info("To " + GetSourceFile());
    std::string failure;
    {
        TMockProgressMonitor monitor;
        TFileDownloader downloader;
        downloader.SetProgressMonitor(&monitor);
        if (!caFile_.empty()) downloader.SetCaFile(caFile_);
        try {
            downloader.Download(SourceUrl, GetSourceFile());
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    log.Info("End download");
    if (!failure.empty()) throw Exception("Download exception: " + failure);
}
