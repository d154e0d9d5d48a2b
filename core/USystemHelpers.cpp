#include "USystemHelpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "UByteOrder.h"
#include "UException.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "UFormatSettings.h"
#include "UProcess.h"
#include "URegistryHelpers.h"
#include "USpecialFolders.h"
#include "UStreams.h"
#include "USystemInfo.h"
#include "UTextFile.h"
#include "UUnicode.h"
#include "UVersion.h"

namespace {

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string ProductPathKey() { return "Software\\Harrowell\\" + ExtractFileBaseName(ProgramFilePath()); }

}  // namespace

std::string GetFileVersion(const std::string& fileName) {
    return SameFile(fileName, ProgramFilePath()) ? ProgramVersion() : std::string("x.x.x.x");
}

std::string TakeVersionPart(std::string& version) {
    const size_t dot = version.find('.');
    std::string part = version.substr(0, dot);
    version = dot == std::string::npos ? std::string() : version.substr(dot + 1);
    return part.empty() ? std::string("x") : part;
}

TVersionParts SplitVersion(const std::string& version) {
    std::string rest = version;
    TVersionParts parts;
    parts.Major = TakeVersionPart(rest);
    parts.Minor = TakeVersionPart(rest);
    parts.Release = TakeVersionPart(rest);
    parts.Rest = rest;
    return parts;
}

std::string GetMajorMinorVersion(const std::string& fileName) {
    const TVersionParts parts = SplitVersion(GetFileVersion(fileName));
    return Format("%s.%s", parts.Major.c_str(), parts.Minor.c_str());
}

std::string GetOSVersionText() { return OSVersionText(); }

bool IsOS64Bit() {
    const std::string arch = MachineArchitecture();
    return arch == "x64" || arch == "arm64" || arch.find("64") != std::string::npos;
}

std::string GetOSArch() { return MachineArchitecture(); }

std::string GetAppVersionText() { return GetFileVersion(ProgramFilePath()) + " (" + GetProcessArch() + ")"; }

std::string GetProcessArch() { return BuildArchitecture(); }

std::string GetExcelPath() { return GetRegistryString(ProductPathKey(), "ExcelPath"); }
std::string GetAccessPath() { return GetRegistryString(ProductPathKey(), "AccessPath"); }

std::string GetExcelVersion() {
    const std::string path = GetExcelPath();
    return path.empty() ? std::string() : GetFixedFileVersionText(path);
}

std::string GetAccessVersion() {
    const std::string path = GetAccessPath();
    return path.empty() ? std::string() : GetFixedFileVersionText(path);
}

std::string GetExcelArch() { return GetExeArch(GetExcelPath()); }
std::string GetAccessArch() { return GetExeArch(GetAccessPath()); }

std::string GetExeArch(const std::string& fileName) {
    try {
        if (!FileExists(fileName)) return "x86";
        TFileStream stream(fileName, TFileMode::OpenRead);
        unsigned char head[64] = {};
        const size_t n = stream.Read(head, sizeof head);
        // ELF: class byte 2 is a 64-bit object.
        if (n >= 5 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return head[4] == 2 ? "x64" : "x86";
        // Windows PE: the "PE\0\0" header at the offset stored at 0x3C, its machine word after.
        if (n >= 64 && head[0] == 'M' && head[1] == 'Z') {
            const uint32_t at = GetU32LE(head + 0x3C);
            if (int64_t(at) + 6 > stream.Size()) return "x86";
            unsigned char pe[6] = {};
            stream.SetPosition(at);
            if (stream.Read(pe, 6) != 6 || std::memcmp(pe, "PE\0\0", 4) != 0) return "x86";
            const unsigned machine = GetU16LE(pe + 4);
            return machine == 0x8664 || machine == 0xAA64 ? "x64" : "x86";
        }
    } catch (const std::exception&) {
    }
    return "x86";
}

std::string GetFixedFileVersionText(const std::string& fileName) {
    if (SameFile(fileName, ProgramFilePath())) {
        const TVersionNumbers v = ProgramVersionNumbers();
        return Format("v%d.%d.%d build %d", v.Major, v.Minor, v.Release, v.Build);
    }
    const int code = FileExists(fileName) ? ENODATA : ENOENT;
    return Format("GetFileVersionInfo failed: (%d) %s", code, std::strerror(code));
}

std::string GetAppDataPath() { return AppDataFolder(); }

std::string GetMyDocumentsPath() { return DocumentsFolder(); }

std::string GetAppDataSubFolder(const std::string& name) {
    const std::string base = AppDataFolder();
    const std::string folder = base + "/" + name;
    if (base.empty() || !ForceDirectories(folder)) throw EFileError("Cannot create \"" + folder + "\"");
    return folder + "/";
}

std::string GetExceptionLogPath(const std::string& name) { return GetAppDataSubFolder(name) + "exception.log"; }

std::string RunCommandCapture(const std::string& command, const std::string& folder) {
    const TCaptureResult r = RunShellCapture(command, folder);
    return r.Started ? DecodeText(r.Output) : std::string();
}

bool IsPortListening(int port) { return IsLocalPortInUse(port); }

std::string GetSystemLanguageName() {
    const std::string name = SystemLanguageName();
    return Utf8Length(name) > 255 ? name.substr(0, Utf8Offset(name, 255)) : name;
}

char GetDecimalSeparator() { return TFormatSettings::FromLocale().DecimalSeparator; }
