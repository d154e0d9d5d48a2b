/*
 * Tests the system helpers: version strings, version and architecture read from executables,
 * per-user folders, command capture, registry-store values, and startup settings loaded from
 * config.ini and the registry store. Most tests first build a TTestUserHome, under whose config
 * folder the app data path and registry-store values land, as the path checks show. Tests that
 * change global state restore it before they end. The program path is reset to empty, ShowLaunch
 * is set back to true, and InitializeCoreUnits is followed by FinalizeCoreUnits, with environment
 * warnings cleared before and after.
 */
#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UAppSettings.h"
#include "UDBExportSettings.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "URegistryStore.h"
#include "UStartup.h"
#include "UDebugHelper.h"
#include "UEnvironmentWarnings.h"
#include "USystemHelpers.h"
#include "UTextFile.h"
#include "UVersion.h"

// TakeVersionPart removes the leading part and its dot from the string it is given. SplitVersion
// puts "x" in every part it cannot fill, so an empty string gives "x" for major, minor and
// release.
TEST(SystemHelpers, VersionParts) {
    std::string version = "10.2.3.4";
    EXPECT_EQ(TakeVersionPart(version), "10");
    EXPECT_EQ(version, "2.3.4");
    const TVersionParts p = SplitVersion("10.2.3.4");
    EXPECT_EQ(p.Major + "|" + p.Minor + "|" + p.Release + "|" + p.Rest, "10|2|3|4");
    const TVersionParts x = SplitVersion("x.x.x.x");
    EXPECT_EQ(x.Major + x.Minor + x.Release + x.Rest, "xxxx");
    const TVersionParts empty = SplitVersion("");
    EXPECT_EQ(empty.Major + empty.Minor + empty.Release, "xxx");
}

TEST(SystemHelpers, ProgramVersionAndArchitecture) {
    const std::string self = ProgramFilePath();
    // The test binary must report the same version as ProgramVersion. A file without version data,
    // such as /bin/sh, gives the placeholder x.x.x.x.
    EXPECT_EQ(GetFileVersion(self), ProgramVersion());
    EXPECT_EQ(GetFileVersion("/bin/sh"), "x.x.x.x");
    const TVersionParts p = SplitVersion(ProgramVersion());
    EXPECT_EQ(GetMajorMinorVersion(self), p.Major + "." + p.Minor);
    EXPECT_EQ(GetAppVersionText(), ProgramVersion() + " (" + BuildArchitecture() + ")");
    EXPECT_NE(GetAppVersionText().find("(x64)"), std::string::npos) << "built for another architecture";
    const auto v = ProgramVersionNumbers();
    EXPECT_EQ(GetFixedFileVersionText(self),
              "v" + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) +
                  " build " + std::to_string(v.Build));
    // A missing file yields failure text instead of an exception, and only the prefix up to the
    // error code is compared.
    EXPECT_EQ(GetFixedFileVersionText("/no/such/file").rfind("GetFileVersionInfo failed: (2) ", 0), 0u);
    EXPECT_EQ(GetExeArch(self), "x64");
    // GetExeArch falls back to x86 when the file cannot be read, and also when the file holds only
    // the two-byte MZ start and no further header.
    EXPECT_EQ(GetExeArch("/no/such/file"), "x86");
    TTestTempDir dir;
    WriteFileBytes(dir.File("short"), "MZ");
    EXPECT_EQ(GetExeArch(dir.File("short")), "x86");
    EXPECT_TRUE(IsOS64Bit());
    EXPECT_EQ(GetOSArch(), "x64");
}

TEST(SystemHelpers, FoldersFollowTheUsersConfigHome) {
    TTestUserHome home;
    // The app data path is the config folder of the test home. GetAppDataSubFolder adds a trailing
    // slash, and GetExceptionLogPath puts exception.log in a folder named after the name passed
    // in.
    EXPECT_EQ(GetAppDataPath(), home.Dir().File("config"));
    EXPECT_EQ(GetAppDataSubFolder("Quillmoor"), home.Dir().File("config") + "/Quillmoor/");
    EXPECT_EQ(GetExceptionLogPath("Q.EXE"), home.Dir().File("config") + "/Q.EXE/exception.log");
    EXPECT_EQ(GetMyDocumentsPath(), home.Dir().File("home") + "/Documents");
    // A plain file named blocked takes the place of the subfolder, so creating it must throw with
    // the quoted path in the message.
    WriteFileBytes(home.Dir().File("config/blocked"), "");
    try {
        GetAppDataSubFolder("blocked");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create \"" + home.Dir().File("config") + "/blocked\"");
    }
}

TEST(SystemHelpers, CommandsLanguageAndRegistryPaths) {
    TTestUserHome home;
    EXPECT_EQ(RunCommandCapture("printf 'caf\\351'", ""), "caf\xC3\xA9");  // not UTF-8: ANSI
    // A working folder that does not exist yields an empty string, not an exception.
    EXPECT_EQ(RunCommandCapture("echo x", "/no/such/folder"), "");
    {
        // TScopedEnv sets LC_ALL only inside this block.
        TScopedEnv c("LC_ALL", "C");
        EXPECT_EQ(GetSystemLanguageName(), "English (United States)");
    }
    // Port 0 is never reported as listening.
    EXPECT_FALSE(IsPortListening(0));
    // The program path is set for the lookups below and cleared at the end, so later tests see the
    // default.
    SetProgramFilePath("/opt/quillmoor/Quillmoor");
    EXPECT_EQ(GetExcelPath(), "");
    // Once the registry store holds ExcelPath, the path lookup returns it. /bin/sh carries no
    // version data, so the version lookup returns the failure text.
    WriteRegistryString("Software\\Harrowell\\Quillmoor", "ExcelPath", "/bin/sh");
    EXPECT_EQ(GetExcelPath(), "/bin/sh");
    EXPECT_EQ(GetExcelVersion().rfind("GetFileVersionInfo failed: ", 0), 0u);
    EXPECT_EQ(GetAccessVersion(), "");
    SetProgramFilePath("");
}

TEST(RegistryHelpers, ReadingAMissingValueCreatesItEmpty) {
    TTestUserHome home;
    // Reading a value that does not exist returns empty and also stores it as an empty value,
    // which the direct store read then finds. Key and value names match regardless of case.
    EXPECT_EQ(ReadRegistryString("Software\\Harrowell\\Quillmoor", "Fresh"), "");
    std::string value = "unset";
    EXPECT_TRUE(TRegistryStore::Default().ReadString("Software\\Harrowell\\Quillmoor", "Fresh", value));
    EXPECT_EQ(value, "");
    WriteRegistryString("Software\\Harrowell\\Quillmoor", "Fresh", "1");
    EXPECT_EQ(GetRegistryString("software\\harrowell\\quillmoor", "FRESH"), "1");
}

TEST(StartupSettings, ConfigIniAndTheRegistryStore) {
    TTestUserHome home;
    // Without config.ini, Load leaves the flag at its default of false.
    TDBExportSettings::Load();
    EXPECT_FALSE(TDBExportSettings::NotCreateEmptyExportFile());  // no config.ini
    ForceDirectories(home.Dir().File("config/Quillmoor"));
    // config.ini sits in the program's folder under the config home and uses CR LF line ends.
    WriteFileBytes(home.Dir().File("config/Quillmoor/config.ini"), "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
    TDBExportSettings::Load();
    EXPECT_TRUE(TDBExportSettings::NotCreateEmptyExportFile());

    // TextToBool reads "-1", "TRUE" and other numbers such as 7 as true. It reads empty text,
    // zero, "false" and words such as "yes" as false.
    const struct { const char* text; bool value; } bools[] = {
        {"-1", true}, {"0", false}, {"TRUE", true}, {"false", false}, {"7", true}, {"", false}, {"yes", false},
    };
    for (const auto& b : bools) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(TAppSettings::TextToBool(b.text), b.value);
    }
    TAppSettings::Load();  // first run: the value is created empty, the dialog is shown
    EXPECT_TRUE(TAppSettings::ShowLaunch());
    EXPECT_EQ(ReadRegistryString("Software\\Harrowell\\Quillmoor", "NotShowLaunch"), "");
    // ShowLaunch is stored inverted as NotShowLaunch, and true is written as -1.
    TAppSettings::SetShowLaunch(false);
    TAppSettings::Save();
    EXPECT_EQ(ReadRegistryString("Software\\Harrowell\\Quillmoor", "NotShowLaunch"), "-1");
    // ShowLaunch is set to true in memory before Load, which proves Load overwrites it from the
    // store. The last line puts back the default for later tests.
    TAppSettings::SetShowLaunch(true);
    TAppSettings::Load();
    EXPECT_FALSE(TAppSettings::ShowLaunch());
    TAppSettings::SetShowLaunch(true);
}

// A per-user folder that cannot be made: one warning, and the settings keep their defaults in
// memory (the registry store too).
TEST(StartupSettings, InitializeCoreUnitsSurvivesAnUnusableUserFolder) {
    TTestUserHome home;
    // A file sits where the config folder must go, so the settings folder cannot be created.
    WriteFileBytes(home.Dir().File("config"), "a file where the folder should be");
    ClearEnvironmentWarnings();
    // Nothing may reach stderr. The warning must appear only in the debug log, and the log must
    // hold no error entry.
    testing::internal::CaptureStderr();
    InitializeCoreUnits();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string log = TDebugHelper::GetLogText();
    EXPECT_NE(log.find("[warn]\tCannot create \"" + home.Dir().File("config") +
                       "/Quillmoor\": settings are kept in memory for this run."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_TRUE(TAppSettings::ShowLaunch());
    EXPECT_FALSE(TDBExportSettings::NotCreateEmptyExportFile());
    // FinalizeCoreUnits and the second clear undo the global state that InitializeCoreUnits and
    // the warning left behind.
    FinalizeCoreUnits();
    ClearEnvironmentWarnings();
}
