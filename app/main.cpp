// main.cpp — the quillmoor executable: converts Excel workbooks into DBF tables. With
// name=value arguments it runs unattended; without, it starts the window, which is its own
// executable (quillmoor-window, beside this one), so that this one loads no GUI library.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "UAppWiring.h"
#include "UFileUtils.h"
#include "UProcess.h"

namespace {

// Replaces this process with the window executable; returns only when that fails.
int ExecWindow(char** argv) {
    const std::string window = ExtractFilePath(ProgramFilePath()) + "quillmoor-window";
    ::execv(window.c_str(), argv);
    std::fprintf(stderr, "quillmoor: the window cannot start (%s: %s)\n", window.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= 1) return ExecWindow(argv);
    return RunMain(argc, argv);
}
