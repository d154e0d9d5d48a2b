#include "UVersion.h"

#include "UFormat.h"

#ifndef QUILLMOOR_VERSION_MAJOR
#define QUILLMOOR_VERSION_MAJOR 0
#define QUILLMOOR_VERSION_MINOR 0
#define QUILLMOOR_VERSION_RELEASE 0
#define QUILLMOOR_VERSION_BUILD 0
#endif

TVersionNumbers ProgramVersionNumbers() {
    return {QUILLMOOR_VERSION_MAJOR, QUILLMOOR_VERSION_MINOR, QUILLMOOR_VERSION_RELEASE, QUILLMOOR_VERSION_BUILD};
}

std::string ProgramVersion() {
    const TVersionNumbers v = ProgramVersionNumbers();
    return Format("%d.%d.%d.%d", v.Major, v.Minor, v.Release, v.Build);
}

std::string BuildArchitecture() {
#if defined(__x86_64__)
    return "x64";
#elif defined(__i386__)
    return "x86";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__arm__)
    return "arm";
#else
    return "unknown";
#endif
}
