#include "UOfficeVersionSolution.h"

#include "UStrUtils.h"
#include "USystemHelpers.h"

namespace {

const char* const kEngineAdvice =
    "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and install Microsoft "
    "Access Database Engine.";
const char* const kReinstallAdvice = "Please reinstall Quillmoor {ChangeToArch} version. ";
const char* const kChangeToArch = "{ChangeToArch}";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

TOfficeFacts TOfficeFacts::OfThisSystem() {
    return {GetOSArch(), GetProcessArch(), GetAccessArch(), GetAccessVersion()};
}

bool TOfficeVersionSolution::Analyse(const std::string& message) {
    message_ = message;
    advice_.clear();
    keyword_.clear();
    facts_ = fixed_ ? *fixed_ : TOfficeFacts::OfThisSystem();
    return IsDatabaseMessage() && AnalyseByArch();
}

bool TOfficeVersionSolution::AnalyseByArch() {
    if (facts_.ProcessArch == "x86") return AnalyseX86();
    if (facts_.ProcessArch == "x64") return AnalyseX64();
    return false;
}

bool TOfficeVersionSolution::AnalyseX86() {
    if (!IsAccdbMessage()) return false;
    if (facts_.AccessArch == "x86") {
        if (!IsAccessBefore2007()) return false;
        AdviseEngine();
        return true;
    }
    if (facts_.AccessArch == "x64") {
        AdviseEngine();
        return true;
    }
    return false;
}

bool TOfficeVersionSolution::AnalyseX64() {
    if (IsAccdbMessage()) {
        if (!IsAccessBefore2007() && facts_.AccessArch != "x86") return false;
        AdviseEngine();
        return true;
    }
    // ".mdb" or "Cannot create ODBC alias": the 32-bit drivers are what a 64-bit program lacks.
    if (!HasNoAccessVersion() && facts_.AccessArch != "x86") return false;
    AdviseReinstall();
    return true;
}

void TOfficeVersionSolution::AdviseEngine() {
    advice_ = kEngineAdvice;
    keyword_ = "office_engine";
}

void TOfficeVersionSolution::AdviseReinstall() {
    advice_ = FillChangeToArch(kReinstallAdvice);
    keyword_ = "arch";
}

std::string TOfficeVersionSolution::FillChangeToArch(const std::string& text) const {
    const size_t at = text.find(kChangeToArch);
    if (at == std::string::npos) return text;
    std::string result = text;
    result.replace(at, std::string(kChangeToArch).size(), facts_.ProcessArch == "x64" ? "x86" : "x64");
    return result;
}

bool TOfficeVersionSolution::IsDatabaseMessage() const {
    return Contains(message_, ".mdb") || Contains(message_, ".accdb") || Contains(message_, "Cannot create ODBC alias");
}

bool TOfficeVersionSolution::IsAccdbMessage() const { return Contains(message_, ".accdb"); }

bool TOfficeVersionSolution::IsMajorBelow12(const std::string& versionText) {
    if (versionText.empty()) return true;
    const size_t v = versionText.find('v');
    const std::string afterV = v == std::string::npos ? std::string() : versionText.substr(v + 1);
    const size_t dot = afterV.find('.');
    const std::string major = dot == std::string::npos ? std::string() : afterV.substr(0, dot);
    return StrToIntDef(major, 0) < 12;
}

TDriverAdviser DriverAdviser(TOfficeFacts facts) {
    return [facts](const std::string& text, std::string& advice, std::string& keyword) {
        TOfficeVersionSolution solution(facts);
        if (!solution.Analyse(text)) return false;
        advice = solution.Advice();
        keyword = solution.Keyword();
        return true;
    };
}
