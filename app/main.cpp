// main.cpp — the quillmoor executable: converts Excel workbooks into DBF tables. With
// name=value arguments it runs unattended; without, it starts the window.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "UAppWiring.h"

namespace {

// The window needs a display; without one Qt would abort the program.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= 1 && !HasDisplay()) {
        std::fprintf(stderr,
                     "quillmoor: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window "
                     "cannot open.\nRun a saved session instead: quillmoor session=FILE logfile=FILE\n");
        return 1;
    }
    // Whatever fails before or around the run ends the program with its reason, never with an
    // uncaught exception: an unattended caller sees the message and exit code 1.
    try {
        StartProgram(argc, argv);
        const int exitCode = RunProgram();
        StopProgram();
        return exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmoor: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quillmoor: unknown error\n");
    }
    return 1;
}
