// main.cpp — the quillmoor executable: converts Excel workbooks into DBF tables. With
// name=value arguments it runs unattended; without, it starts the window.
#include <cstdio>
#include <exception>

#include "UAppWiring.h"

int main(int argc, char** argv) {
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
