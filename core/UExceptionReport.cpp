#include "UExceptionReport.h"

#include <algorithm>

#include "UApp.h"
#include "UAppSettings.h"
#include "UDateTime.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "USpecialFolders.h"
#include "UStrUtils.h"
#include "USystemHelpers.h"
#include "UTextFile.h"
#include "UVersion.h"

namespace {

// The database-access layer puts its name into the messages it raises itself.
const char* const kDatabaseLayerName = "DAC";

TExceptionReport::TAdviser& Adviser() {
    static TExceptionReport::TAdviser adviser;
    return adviser;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "%s (%s)" of a program's version and architecture; empty when the version is unknown.
std::string VersionAndArch(const std::string& version, const std::string& arch) {
    return version.empty() ? std::string() : Format("%s (%s)", version.c_str(), arch.c_str());
}

bool IsScreenshotField(const std::string& name) { return LowerCase(name).find("screenshot") != std::string::npos; }

// A new folder in `parent` named after the time; a number follows when the name is taken.
std::string NewReportFolder(const std::string& parent) {
    const std::string base = IncludeTrailingPathDelimiter(parent) +
                             FormatDateTime("\"report-\"yyyymmdd\"-\"hhnnss", Now(), TFormatSettings::UsEnglish());
    std::string folder = base;
    for (int n = 2; DirectoryExists(folder) || FileExists(folder); ++n) folder = base + "-" + std::to_string(n);
    if (!ForceDirectories(folder)) throw EFileError("Cannot create \"" + folder + "\"");
    return folder + "/";
}

}  // namespace

std::string TExceptionReport::ConfiguredAddress() { return ReadConfigString("Web", "ReportUrl"); }

std::string TExceptionReport::ReportsFolder() { return PerUserFolder() + "reports/"; }

void TExceptionReport::SetAdviser(TAdviser adviser) { Adviser() = std::move(adviser); }

std::string TExceptionReport::DisplayText(const std::string& message) {
    if (StartsWith(message, "Assertion failure")) return "Assertion failure";
    if (StartsWith(message, "Access violation")) return "Memory Error";
    if (message.find(kDatabaseLayerName) != std::string::npos) return "Database Error";
    return message;
}

void TExceptionReport::SetField(const std::string& name, const std::string& value) {
    auto at = std::find_if(fields_.begin(), fields_.end(), [&](const TField& f) { return f.first == name; });
    if (value.empty()) {
        if (at != fields_.end()) fields_.erase(at);
    } else if (at != fields_.end()) {
        at->second = value;
    } else {
        fields_.emplace_back(name, value);
    }
}

std::string TExceptionReport::Field(const std::string& name) const {
    for (const TField& f : fields_)
        if (f.first == name) return f.second;
    return std::string();
}

void TExceptionReport::FillReportFields() {
    const TApp* app = TApp::Instance();
    SetField("app_name", kProductName);
    SetField("os_version", GetOSVersionText());
    SetField("app_version", GetAppVersionText());
    SetField("access_version", VersionAndArch(GetAccessVersion(), GetAccessArch()));
    SetField("excel_version", VersionAndArch(GetExcelVersion(), GetExcelArch()));
    SetField("info", "Exception: " + message_ + "\r\n\r\nSystem Info: " + (app ? app->GetSystemInfo() : std::string()));
    SetField("msg", message_);
}

std::string TExceptionReport::FindSolution(const std::string& logText) {
    const TAdviser& adviser = Adviser();
    std::string advice, keyword;
    if (!adviser || !(adviser(message_, advice, keyword) || adviser(logText, advice, keyword))) return std::string();
    SetField("keyword", keyword);
    return advice;
}

void TExceptionReport::AddScreenshotField(bool include, const std::string& path) {
    SetField("screenshot", include ? path : std::string());
}

void TExceptionReport::AddLogField(bool include) {
    if (!include) {
        SetField("log", std::string());
        return;
    }
    SetField("log", TDebugHelper::GetLogText());
    TDebugHelper::Clear();
}

std::string TExceptionReport::ScreenshotContentType(const std::string& path) {
    const std::string lower = LowerCase(path);
    if (lower.find("jpg") != std::string::npos) return "mime/jpeg";
    if (lower.find("gif") != std::string::npos) return "mime/gif";
    if (lower.find("png") != std::string::npos) return "mime/png";
    return std::string();
}

std::vector<TFormPart> TExceptionReport::FormParts() const {
    std::vector<TFormPart> parts;
    for (const TField& f : fields_) {
        TFormPart part;
        part.Name = f.first;
        part.Value = f.second;
        if (IsScreenshotField(f.first)) {
            part.IsFile = true;
            part.ContentType = ScreenshotContentType(f.second);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string TExceptionReport::Upload(const std::string& address, const THttpOptions& options) const {
    const THttpReply reply = HttpPostForm(JoinUrl(address, "report_exception.php"), FormParts(), options);
    if (reply.Status < 200 || reply.Status > 299)
        throw Exception(Format("The report site answered with status %ld.", reply.Status));
    return reply.Body;
}

std::string TExceptionReport::SaveToFolder(const std::string& parent) const {
    const std::string folder = NewReportFolder(parent);
    std::string facts;
    for (const TField& f : fields_) {
        if (f.first == "msg" || f.first == "log" || IsScreenshotField(f.first)) continue;
        facts += f.first + ": " + f.second + "\n";
    }
    WriteFileBytes(folder + "message.txt", message_ + "\n");
    WriteFileBytes(folder + "facts.txt", facts);
    const std::string log = Field("log");
    if (!log.empty()) WriteFileBytes(folder + "log.txt", log);
    const std::string screenshot = Field("screenshot");
    if (!screenshot.empty() && FileExists(screenshot))
        WriteFileBytes(folder + "screenshot" + ExtractFileExt(screenshot), ReadFileBytes(screenshot));
    return folder;
}
