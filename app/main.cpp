// main.cpp — the quillmoor executable: converts Excel workbooks into DBF tables. With
// name=value arguments it runs unattended; without, it starts the window.
#include "UAppWiring.h"

int main(int argc, char** argv) {
    StartProgram(argc, argv);
    const int exitCode = RunProgram();
    StopProgram();
    return exitCode;
}
