// window_main.cpp — the quillmoor-window executable: the program with its window, started by
// quillmoor when it is run without arguments. It acts for the quillmoor beside it: the batch
// files and crontab lines it writes name that program, and the settings are that program's.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "UAppWiring.h"
#include "UFileUtils.h"
#include "UProcess.h"
#include "UWindowWiring.h"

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
    SetProgramFilePath(ExtractFilePath(ProgramFilePath()) + "quillmoor");
    return RunMain(argc, argv, InstallWindow, UninstallWindow);
}
