// TestLocale.h — POSIX locales for tests that need a real one (German number and date formats)
// whatever the machine has installed: the locale is made once with localedef (package
// "locales") into a folder of the build tree, which LOCPATH then names.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "UFormatSettings.h"

// The folder that holds `name` ("de_DE.UTF-8"), made on first use; "" when localedef failed.
// Several test processes may ask at once: each builds into a folder of its own and renames it
// into place, and a rename that finds the locale there already leaves the first one standing.
inline std::string TestLocaleFolder(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(QUILLMOOR_TEST_LOCALE_DIR);
    const fs::path target = folder / name;
    std::error_code ec;
    if (fs::exists(target / "LC_NUMERIC", ec)) return folder.string();
    const fs::path work = folder / ("work-" + std::to_string(::getpid()));
    fs::create_directories(work, ec);
    const std::string language = name.substr(0, name.find('.'));
    const std::string command = "localedef -i '" + language + "' -f UTF-8 '" + (work / name).string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    if (fs::exists(work / name / "LC_NUMERIC", ec)) fs::rename(work / name, target, ec);
    fs::remove_all(work, ec);
    return fs::exists(target / "LC_NUMERIC", ec) ? folder.string() : std::string();
}

// The format settings of the locale `name`, made as above and read through LOCPATH; the test
// fails when the locale cannot be made.
inline TFormatSettings TestLocaleSettings(const std::string& name) {
    const std::string folder = TestLocaleFolder(name);
    EXPECT_FALSE(folder.empty()) << "localedef could not make " << name << " (package locales)";
    setenv("LOCPATH", folder.c_str(), 1);
    return TFormatSettings::FromLocale(name);
}
