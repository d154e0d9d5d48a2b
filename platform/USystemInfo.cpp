#include "USystemInfo.h"

#include <arpa/inet.h>
#include <langinfo.h>
#include <locale.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "UFileUtils.h"
#include "UStringList.h"
#include "UStrUtils.h"

namespace {

std::string LocaleFromEnvironment() {
    // The first non-empty variable wins, in the order LC_ALL, LC_MESSAGES, LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return "C";
}

std::string ArchName(const std::string& machine) {
    if (machine == "x86_64" || machine == "amd64") return "x64";
    // Matches four-character names such as "i386" or "i686": 'i', any character, then "86".
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return "x86";
    if (machine == "aarch64" || machine == "arm64") return "arm64";
    // This comes after the aarch64 test, so "armv7l" → "arm" while "aarch64" stays "arm64".
    if (StartsText("arm", machine)) return "arm";
    return machine;
}

}  // namespace

std::string OSVersionText() {
    std::string pretty = "Linux";
    if (FileExists("/etc/os-release")) {
        try {
            TStringList lines;
            lines.LoadFromFile("/etc/os-release");
            std::string v = Trim(lines.Values("PRETTY_NAME"));
            // os-release may quote its values with single or double quotes; only a matching pair
            // at both ends is stripped.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            if (!v.empty()) pretty = v;
        } catch (const std::exception&) {
        }
    }
    utsname u;
    // If uname fails, the distribution name is returned alone.
    if (::uname(&u) != 0) return pretty;
    return pretty + " (" + u.sysname + " " + u.release + " " + u.machine + ")";
}

std::string MachineArchitecture() {
    utsname u;
    if (::uname(&u) != 0) return "unknown";
    return ArchName(u.machine);
}

std::string SystemLanguageName() {
    const std::string name = LocaleFromEnvironment();
    // newlocale returns null for a locale that is not installed; the language then stays empty and
    // US English is reported.
    locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    std::string language, territory;
    if (loc) {
        language = ::nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, loc);
        territory = ::nl_langinfo_l(_NL_IDENTIFICATION_TERRITORY, loc);
        ::freelocale(loc);
    }
    // The C locales identify themselves as "i18n"/"ISO"-like placeholders: report US English,
    // as the program's formats do for them.
    if (language.empty() || name == "C" || name == "POSIX" || StartsText("C.", name) || language == "i18n")
        return "English (United States)";
    if (territory == "USA") territory = "United States";
    return territory.empty() ? language : language + " (" + territory + ")";
}

bool IsLocalPortInUse(int port) {
    // Ports outside 1–65535 report false without opening a socket.
    if (port < 1 || port > 65535) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // An accepted connection on the loopback address means something is listening there.
    const bool accepts = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (accepts) return true;
    // Nobody answers; the port may still be bound (for example listening with a full
    // queue, or held by a socket not yet listening): try to take it ourselves.
    const int binder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (binder < 0) return false;
    // Any bind failure is taken to mean the port is in use, not only EADDRINUSE.
    const bool taken = ::bind(binder, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    ::close(binder);
    return taken;
}
