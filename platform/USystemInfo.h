// USystemInfo.h — facts about the running system: the operating system's description, the
// machine's architecture, the language of the system locale, and a probe of local TCP ports.
#pragma once
#include <string>

// "PRETTY_NAME of /etc/os-release (Linux kernel-release machine)", for example
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)".
std::string OSVersionText();
// The machine's architecture as "x64", "x86", "arm64", "arm" or uname's own name.
std::string MachineArchitecture();
// The language of the system locale (LC_ALL, LC_MESSAGES, LANG) as "Language (Territory)",
// for example "German (Germany)"; "English (United States)" for the C and POSIX locales.
std::string SystemLanguageName();
// True when something accepts TCP connections on 127.0.0.1 at `port`, or the port cannot be
// bound there (it is taken). Ports outside 1..65535 give false.
bool IsLocalPortInUse(int port);
