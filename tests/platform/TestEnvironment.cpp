// What the program takes from its surroundings when they are not as expected: a locale that
// is not installed, a per-user folder that cannot be made.
#include <gtest/gtest.h>

#include <langinfo.h>

#include <cstring>

#include "TestTempDir.h"
#include "UEnvironmentLocale.h"
#include "UEnvironmentWarnings.h"
#include "UFileUtils.h"
#include "URegistryStore.h"
#include "USpecialFolders.h"
#include "UTextFile.h"

namespace {

// The locale variables of the test, every other one cleared.
class TScopedLocale {
public:
    TScopedLocale(const char* lang, const char* all = "", const char* paper = "", const char* ctype = "")
        : all_("LC_ALL", all), paper_("LC_PAPER", paper), ctype_("LC_CTYPE", ctype), lang_("LANG", lang) {
        ClearEnvironmentWarnings();
    }

private:
    TScopedEnv all_, paper_, ctype_, lang_;
};

}  // namespace

TEST(EnvironmentLocale, TheVariableThatDecidesAndTheFallBackToC) {
    const struct {
        const char* lang;
        const char* all;
        const char* paper;
        const char* name;     // the name the environment gives LC_PAPER
        const char* warning;  // "" when the locale opens
    } cases[] = {
        {"C.UTF-8", "", "", "C.UTF-8", ""},
        {"", "", "", "C", ""},
        {"xx_XX.UTF-8", "", "", "xx_XX.UTF-8",
         "The locale \"xx_XX.UTF-8\" of LANG is not installed; \"C\" is used instead."},
        {"C.UTF-8", "xx_XX", "C", "xx_XX",
         "The locale \"xx_XX\" of LC_ALL is not installed; \"C\" is used instead."},
        {"C.UTF-8", "", "xx_XX.UTF-8", "xx_XX.UTF-8",
         "The locale \"xx_XX.UTF-8\" of LC_PAPER is not installed; \"C\" is used instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + "/" + c.all + "/" + c.paper);
        TScopedLocale env(c.lang, c.all, c.paper);
        EXPECT_EQ(EnvironmentLocaleName(LC_PAPER), c.name);
        locale_t loc = NewEnvironmentLocale(LC_PAPER);
        ASSERT_NE(loc, locale_t(0));
        // "C" answers A4; a crash here was the fault.
        EXPECT_GT(int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc))), 0);
        freelocale(loc);
        // Asked again: the warning is given once.
        freelocale(NewEnvironmentLocale(LC_PAPER));
        const auto warnings = EnvironmentWarnings();
        if (*c.warning)
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(warnings.empty());
    }
}

TEST(EnvironmentLocale, TheCharacterSetDecidesUtf8) {
    const struct { const char* lang; const char* ctype; bool utf8; } cases[] = {
        {"C.UTF-8", "", true},
        {"C", "", false},
        {"C", "C.UTF-8", true},
        {"", "", false},
        {"xx_XX.UTF-8", "", false},  // not installed: "C"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + "/" + c.ctype);
        TScopedLocale env(c.lang, "", "", c.ctype);
        EXPECT_EQ(EnvironmentCharsetIsUtf8(), c.utf8);
    }
}

TEST(EnvironmentWarnings, EachTextOnceAndTheListenerHearsIt) {
    ClearEnvironmentWarnings();
    std::vector<std::string> heard;
    SetEnvironmentWarningListener([&](const std::string& text) { heard.push_back(text); });
    WarnEnvironment("a");
    WarnEnvironment("b");
    WarnEnvironment("a");
    SetEnvironmentWarningListener(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(EnvironmentWarnings(), heard);
    ClearEnvironmentWarnings();
}

// A home that cannot hold the per-user folder: a warning and settings in memory.
TEST(SpecialFolders, APerUserFolderThatCannotBeMadeKeepsSettingsInMemory) {
    TTestTempDir dir;
    WriteFileBytes(dir.File("file"), "x");
    TScopedEnv config("XDG_CONFIG_HOME", "");
    TScopedEnv home("HOME", dir.File("file"));
    ClearEnvironmentWarnings();
    EXPECT_EQ(AvailablePerUserFolder(), "");
    EXPECT_EQ(EnvironmentWarnings(), std::vector<std::string>{"Cannot create \"" + dir.File("file") +
                                                              "/.config/Quillmoor\": settings are kept in memory "
                                                              "for this run."});
    TRegistryStore& store = TRegistryStore::Default();
    EXPECT_EQ(store.FileName(), "");
    store.WriteString("Software\\Harrowell\\Quillmoor", "NotShowLaunch", "1");
    std::string value;
    EXPECT_TRUE(store.ReadString("software\\harrowell\\quillmoor", "notshowlaunch", value));
    EXPECT_EQ(value, "1");
    ClearEnvironmentWarnings();
}
