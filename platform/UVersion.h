// UVersion.h — the program's name and version, fixed when it is built (from the project
// version of the build files), and the build's processor architecture.
#pragma once
#include <string>

inline constexpr const char* kProductName = "Quillmoor";

// "major.minor.release.build", for example "0.1.0.0".
std::string ProgramVersion();
// The four numbers of ProgramVersion().
struct TVersionNumbers {
    int Major = 0, Minor = 0, Release = 0, Build = 0;
};
TVersionNumbers ProgramVersionNumbers();
// The architecture the program was built for: "x64", "x86", "arm64", "arm" or the
// compiler's own name for it.
std::string BuildArchitecture();
