// UProcess.h — this process's command line and program file, and child processes started
// through "/bin/sh -c" with their output captured.
#pragma once
#include <string>
#include <vector>

// Records the arguments of main; argv[0] is the program as started.
void SetProgramArguments(int argc, const char* const* argv);
void SetProgramArguments(std::vector<std::string> args);  // args[0] is the program
// The number of arguments after the program.
int ParamCount();
// Argument `index` (0: the program as started); empty when out of range.
std::string ParamStr(int index);

// The program file's full path: the one set by SetProgramFilePath, else /proc/self/exe.
std::string ProgramFilePath();
// Overrides ProgramFilePath (tests name the program as they need); empty restores it.
void SetProgramFilePath(const std::string& path);

struct TCaptureResult {
    bool Started = false;  // false: the shell could not be started
    int ExitCode = -1;     // the shell's exit status; 128 + signal when killed by one
    std::string Output;    // standard output and standard error as they were written
};

// Runs `command` with "/bin/sh -c" in `folder` (the current folder when empty), standard
// input from /dev/null, standard output and error into one pipe read until it ends.
TCaptureResult RunShellCapture(const std::string& command, const std::string& folder);
