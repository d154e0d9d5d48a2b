// USystemHelpers.h — version, system and folder helpers: file versions (the program's own
// comes from the build), the system's description and architecture, the per-user folders,
// shell commands with captured output, the local port probe and the locale's language.
#pragma once
#include <string>

// The program file's version ("0.1.0.0"); "x.x.x.x" for any other file, which carries none.
std::string GetFileVersion(const std::string& fileName);
// Takes the text before the first "." ("x" when empty) and removes it and the dot from
// `version`.
std::string TakeVersionPart(std::string& version);
struct TVersionParts {
    std::string Major, Minor, Release, Rest;
};
// The first three parts and the rest: "10.2.3.4" gives 10, 2, 3 and 4.
TVersionParts SplitVersion(const std::string& version);
// "major.minor" of GetFileVersion.
std::string GetMajorMinorVersion(const std::string& fileName);

std::string GetOSVersionText();
// True when the machine is a 64-bit one.
bool IsOS64Bit();
// The machine's architecture: "x64", "x86", "arm64", ...
std::string GetOSArch();
// The program's version and the architecture it was built for: "0.1.0.0 (x64)".
std::string GetAppVersionText();
// The architecture the program was built for.
std::string GetProcessArch();

// Paths recorded in the registry under "Software\Harrowell\" + the program's base name
// ("ExcelPath", "AccessPath"); read, never set, by the program.
std::string GetExcelPath();
std::string GetAccessPath();
// GetFixedFileVersionText of the recorded program; empty when none is recorded.
std::string GetExcelVersion();
std::string GetAccessVersion();
std::string GetExcelArch();
std::string GetAccessArch();
// "x64" when the file is a 64-bit executable (ELF or Windows PE32+); "x86" otherwise, errors
// included.
std::string GetExeArch(const std::string& fileName);
// "v%d.%d.%d build %d" of the program file's version; for other files
// "GetFileVersionInfo failed: (%d) %s" with the system's error number and text.
std::string GetFixedFileVersionText(const std::string& fileName);

// The application-data folder ($XDG_CONFIG_HOME or ~/.config), created; empty when unknown.
std::string GetAppDataPath();
// The documents folder; empty when unknown.
std::string GetMyDocumentsPath();
// GetAppDataPath + "/" + name + "/", created when missing. Throws EFileError
// "Cannot create \"folder\"".
std::string GetAppDataSubFolder(const std::string& name);
// GetAppDataSubFolder(name) + "exception.log".
std::string GetExceptionLogPath(const std::string& name);

// Runs the command with "/bin/sh -c" in `folder`; standard output and error in one text
// (decoded as UTF-8 when valid, else the ANSI code page); empty when it cannot start.
std::string RunCommandCapture(const std::string& command, const std::string& folder);
// True when the local TCP port is taken (something listens or holds it on 127.0.0.1).
bool IsPortListening(int port);
// The language of the system locale, at most 255 characters.
std::string GetSystemLanguageName();
// The decimal separator of the user's locale.
char GetDecimalSeparator();
