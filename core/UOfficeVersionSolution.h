// UOfficeVersionSolution.h — advice for errors of the Access and Excel database drivers, whose
// failures depend on whether the program, the system and the installed Access are 32-bit or
// 64-bit. Two situations are known: the Access database engine is missing (keyword
// "office_engine"), and the program's architecture does not match the drivers (keyword
// "arch"). Those drivers exist on Windows only; this system's workbook reader never uses them.
#pragma once
#include <functional>
#include <optional>
#include <string>

// The four facts an analysis reads: architectures as "x86" or "x64", the Access version as
// "v%d.%d.%d build %d" (empty when no Access is known).
struct TOfficeFacts {
    std::string OSArch, ProcessArch, AccessArch, AccessVersion;
    // The facts of this machine and program (USystemHelpers).
    static TOfficeFacts OfThisSystem();
};

class TOfficeVersionSolution {
public:
    // Reads the facts of this system at each analysis.
    TOfficeVersionSolution() = default;
    // Uses the given facts instead.
    explicit TOfficeVersionSolution(TOfficeFacts facts) : fixed_(std::move(facts)) {}

    // True, with Advice and Keyword set, when the message is one of the known situations.
    bool Analyse(const std::string& message);
    const std::string& Advice() const { return advice_; }
    const std::string& Keyword() const { return keyword_; }
    const TOfficeFacts& Facts() const { return facts_; }

    // The steps of Analyse, on the kept message and facts.
    bool AnalyseByArch();
    bool AnalyseX86();
    bool AnalyseX64();
    void AdviseEngine();
    void AdviseReinstall();
    // The first "{ChangeToArch}" of `text` replaced by the other architecture than the program's.
    std::string FillChangeToArch(const std::string& text) const;

    // The message names ".mdb", ".accdb" or "Cannot create ODBC alias" (exact case).
    bool IsDatabaseMessage() const;
    bool IsAccdbMessage() const;
    bool HasNoAccessVersion() const { return facts_.AccessVersion.empty(); }
    bool IsAccessBefore2007() const { return IsMajorBelow12(facts_.AccessVersion); }
    // True for an empty text; else the number between the first "v" and the next "." (0
    // when there is none) is below 12, the major version of Office 2007.
    static bool IsMajorBelow12(const std::string& versionText);

private:
    std::optional<TOfficeFacts> fixed_;
    TOfficeFacts facts_;
    std::string message_, advice_, keyword_;
};

// The rules above as an adviser of exception reports (TExceptionReport::SetAdviser) on fixed
// facts: true with the advice text and keyword set when the text is a known situation.
using TDriverAdviser = std::function<bool(const std::string& text, std::string& advice, std::string& keyword)>;
TDriverAdviser DriverAdviser(TOfficeFacts facts);
