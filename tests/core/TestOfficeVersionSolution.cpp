#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UOfficeVersionSolution.h"

namespace {
const char* const kEngine =
    "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and install Microsoft "
    "Access Database Engine.";
}

TEST(OfficeVersionSolution, AdviceForTheKnownSituations) {
    const struct {
        const char* name;
        TOfficeFacts facts;  // system, program, Access architecture, Access version
        const char* message;
        const char* advice;  // "" for none
        const char* keyword;
    } cases[] = {
        {"32-bit program, 32-bit Access 2003", {"x64", "x86", "x86", "v11.0.8166 build 0"},
         "Could not find file 'C:\\data\\a.accdb'.", kEngine, "office_engine"},
        {"32-bit program, 32-bit Access 2016", {"x64", "x86", "x86", "v16.0.4266 build 1001"},
         "Could not find file 'C:\\data\\a.accdb'.", "", ""},
        {"32-bit program, 64-bit Access", {"x64", "x86", "x64", "v16.0.4266 build 1001"},
         "Unrecognized database format 'b.accdb'.", kEngine, "office_engine"},
        {"32-bit program, only an .mdb", {"x64", "x86", "x86", ""}, "Cannot open c.mdb", "", ""},
        {"32-bit program, no Access known", {"x86", "x86", "x86", ""}, "d.accdb is locked", kEngine, "office_engine"},
        {"no database file named", {"x64", "x86", "x64", ""}, "Table is in use", "", ""},
        {"exact case only", {"x64", "x86", "x64", ""}, "Cannot open E.ACCDB", "", ""},
        {"64-bit program, .accdb, 32-bit Access 2016", {"x64", "x64", "x86", "v16.0.4266 build 1001"},
         "f.accdb", kEngine, "office_engine"},
        {"64-bit program, .accdb, 64-bit Access 2016", {"x64", "x64", "x64", "v16.0.4266 build 1001"},
         "f.accdb", "", ""},
        {"64-bit program, .mdb, no Access", {"x64", "x64", "x86", ""}, "g.mdb", "Please reinstall Quillmoor x86 version. ",
         "arch"},
        {"64-bit program, ODBC alias, 32-bit Access", {"x64", "x64", "x86", "v16.0.4266 build 1001"},
         "Cannot create ODBC alias", "Please reinstall Quillmoor x86 version. ", "arch"},
        {"64-bit program, .mdb, 64-bit Access", {"x64", "x64", "x64", "v16.0.4266 build 1001"}, "g.mdb", "", ""},
        {"another architecture", {"arm64", "arm64", "x86", ""}, "h.accdb", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOfficeVersionSolution solution(c.facts);
        EXPECT_EQ(solution.Analyse(c.message), *c.advice != '\0');
        EXPECT_EQ(solution.Advice(), c.advice);
        EXPECT_EQ(solution.Keyword(), c.keyword);
    }
}

TEST(OfficeVersionSolution, VersionAndArchitectureTexts) {
    const struct { const char* version; bool below12; } versions[] = {
        {"", true},                       // no Access counts as older than 2007
        {"v11.0.8166 build 0", true},
        {"v12.0.4518 build 1014", false},  // Office 2007
        {"v16.0.4266 build 1001", false},
        {"v16", true},                    // no "." after the number: 0
        {"16.0.1", true},                 // no "v": 0
        {"vX.0", true},
        {"GetFileVersionInfo failed: (2) No such file or directory", true},
    };
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        EXPECT_EQ(TOfficeVersionSolution::IsMajorBelow12(v.version), v.below12);
    }
    TOfficeVersionSolution x64(TOfficeFacts{"x64", "x64", "x86", ""});
    x64.Analyse("");
    EXPECT_EQ(x64.FillChangeToArch("Use {ChangeToArch}, not {ChangeToArch}"), "Use x86, not {ChangeToArch}");
    TOfficeVersionSolution x86(TOfficeFacts{"x64", "x86", "x86", ""});
    x86.Analyse("");
    EXPECT_EQ(x86.FillChangeToArch("Use {ChangeToArch}."), "Use x64.");
    // This system's own facts: no Access is known here.
    TTestUserHome home;
    EXPECT_EQ(TOfficeFacts::OfThisSystem().AccessVersion, "");
}
