// TestPython.h — the runner of Python oracles: a script for Debian's python3 and its Debian
// modules (python3-dbf, python3-openpyxl, ...), whose output a test compares with what the
// program made. Every test that asks Python goes through RunPythonOracle.
#pragma once
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "UProcess.h"

inline const char* const kOraclePython = "/usr/bin/python3";

inline bool HaveOraclePython() { return ::access(kOraclePython, X_OK) == 0; }

// `text` quoted for /bin/sh.
inline std::string OracleShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// How long an oracle may run: a reader that loops on a damaged file fails the test instead of
// holding the suite.
inline constexpr int kOracleSeconds = 300;

// Runs `script` (saved to a file of its own temporary folder) with `args`, in `folder` (the
// current folder when empty). Output holds standard output, and standard error with it when
// `withErrors`, in the order written; a script stopped after kOracleSeconds ends with exit code
// 124 and says so in Output. Started is false when python3 is missing.
inline TCaptureResult RunPythonOracle(const std::string& script, const std::vector<std::string>& args = {},
                                      const std::string& folder = "", bool withErrors = true) {
    if (!HaveOraclePython()) return {};
    TTestTempDir temp;
    const std::string file = temp.File("oracle.py");
    std::ofstream(file, std::ios::binary) << script;
    std::string command = "timeout -k 10 " + std::to_string(kOracleSeconds) + " " + kOraclePython + " " +
                          OracleShellQuote(file);
    for (const std::string& arg : args) command += " " + OracleShellQuote(arg);
    if (!withErrors) command += " 2>/dev/null";
    TCaptureResult result = RunShellCapture(command, folder);
    if (result.ExitCode == 124)
        result.Output += "\n[the oracle ran longer than " + std::to_string(kOracleSeconds) + " s and was stopped]\n";
    return result;
}
