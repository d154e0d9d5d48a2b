#include "UUpdateCheck.h"

#include <cmath>
#include <optional>
#include <vector>

#include "UAppSettings.h"
#include "UFormat.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "UStrUtils.h"
#include "USystemHelpers.h"
#include "UVersion.h"

namespace {

// "1", "2.5", "10.0.3.7": one to four numbers of at most nine digits; nullopt otherwise.
std::optional<std::vector<int>> ParseVersion(const std::string& text) {
    const std::vector<std::string> parts = SplitByChar(text, '.');
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    std::vector<int> numbers;
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 9) return std::nullopt;
        for (const char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        numbers.push_back(std::stoi(part));
    }
    numbers.resize(4, 0);
    return numbers;
}

}  // namespace

TUpdateCheck::TUpdateCheck(std::string address) : address_(std::move(address)) { http_.Cancel = &cancel_; }

TUpdateCheck::~TUpdateCheck() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

std::string TUpdateCheck::ConfiguredAddress() { return ReadConfigString("Web", "UpdateUrl"); }

bool TUpdateCheck::StartAuto(TDateTime now) {
    if (address_.empty()) return false;
    try {
        const std::string value = ReadRegistryString(kProductRegistryKey, "NotNotifyUpdate");
        const bool first = value.empty();
        if (first) WriteRegistryString(kProductRegistryKey, "NotNotifyUpdate", "False");
        if (TAppSettings::TextToBool(value)) return false;
        // The first check asks at once; later ones once a day.
        if (!first && !IsCheckDue(now)) return false;
    } catch (const std::exception&) {
        return false;
    }
    Start();
    return true;
}

void TUpdateCheck::StartManual() {
    manual_ = true;
    Start();
}

void TUpdateCheck::Start() {
    currentVersion_ = ReadCurrentVersion();
    requestUrl_ = VersionRequestUrl();
    InitHttp();
    worker_ = std::thread([this] { QueryServerVersion(); });
}

void TUpdateCheck::QueryServerVersion() {
    try {
        const THttpReply reply = HttpGet(requestUrl_, http_);
        if (reply.Status == 200)
            reply_ = reply.Body;
        else
            failure_ = Format("The update server answered with status %ld.", reply.Status);
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    finished_ = true;
}

bool TUpdateCheck::Conclude(TDateTime now) {
    if (worker_.joinable()) worker_.join();
    // A server that cannot be asked has nothing newer to offer.
    serverVersion_ = failure_.empty() ? Trim(reply_) : currentVersion_;
    const bool newer = IsNewerVersion(serverVersion_, currentVersion_);
    try {
        StoreCheckDate(now);
    } catch (const std::exception&) {
        // The check itself is done; an unwritable store only means it is asked again.
    }
    return newer;
}

std::string TUpdateCheck::VersionRequestUrl() const {
    return JoinUrl(address_, "versioncheck.php") + "?product=" + kProductName +
           "&version=" + UrlEncode(GetFileVersion(ProgramFilePath())) + "&username=";
}

std::string TUpdateCheck::ProductPageUrl() const {
    const std::string homepage = ReadConfigString("Help", "Homepage");
    return homepage.empty() ? address_ : homepage;
}

std::string TUpdateCheck::UpdateNewsUrl() const {
    return JoinUrl(address_, "update_news.php") + "?product=" + kProductName;
}

std::string TUpdateCheck::ReadCurrentVersion() { return GetMajorMinorVersion(ProgramFilePath()); }

bool TUpdateCheck::IsNewerVersion(const std::string& server, const std::string& current) {
    const auto offered = ParseVersion(server);
    if (!offered || *offered == std::vector<int>(4, 0)) return false;
    const auto running = ParseVersion(current);
    return !running || *offered > *running;
}

bool TUpdateCheck::IsDateDue(const std::string& stored, TDateTime now) {
    int year = 0, month = 0, day = 0;
    TDateTime last = 0;
    const bool digits = stored.size() == 8 && stored.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || !TryStrToInt(stored.substr(0, 4), year) || !TryStrToInt(stored.substr(4, 2), month) ||
        !TryStrToInt(stored.substr(6, 2), day) || !TryEncodeDate(year, month, day, last))
        return true;
    return std::fabs(now - last) > 1.0;
}

std::string TUpdateCheck::DateText(TDateTime now) {
    const TDateParts parts = DecodeDateTime(now);
    return Format("%04d%02d%02d", parts.Year, parts.Month, parts.Day);
}

bool TUpdateCheck::NotifyIsOff() {
    return TAppSettings::TextToBool(ReadRegistryString(kProductRegistryKey, "NotNotifyUpdate"));
}

void TUpdateCheck::SetNotifyOff(bool off) {
    WriteRegistryString(kProductRegistryKey, "NotNotifyUpdate", off ? "-1" : "0");
}

bool TUpdateCheck::IsCheckDue(TDateTime now) {
    const std::string stored = ReadRegistryString(kProductRegistryKey, "CheckUpdateDate");
    if (stored.empty()) {
        StoreCheckDate(now);
        return false;
    }
    return IsDateDue(stored, now);
}

void TUpdateCheck::StoreCheckDate(TDateTime now) {
    WriteRegistryString(kProductRegistryKey, "CheckUpdateDate", DateText(now));
}
