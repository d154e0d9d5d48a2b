// XlsxTestHelpers.h — fixtures of the .xlsx layer's tests: a scratch folder and archives
// made by Python's zipfile, whose tests skip when that interpreter is missing.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

inline const char* kPython = "/usr/bin/python3";

inline bool HavePython() { return ::access(kPython, X_OK) == 0; }

// A fresh folder under the test's working directory, private to this process (CTest runs the
// cases of one executable in parallel processes).
inline std::filesystem::path ScratchDir(const std::string& name) {
    const auto dir = std::filesystem::current_path() / ("scratch_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Removes a scratch folder when it goes out of scope.
struct TScratchGuard {
    std::filesystem::path dir;
    ~TScratchGuard() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Runs a Python script (given as text) with `dir` as working directory; true on exit 0.
inline bool RunPython(const std::filesystem::path& dir, const std::string& script) {
    const auto file = dir / "make.py";
    std::ofstream(file) << script;
    const std::string cmd = "cd '" + dir.string() + "' && " + kPython + " make.py";
    return std::system(cmd.c_str()) == 0;
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#define REQUIRE_PYTHON() \
    do { \
        if (!HavePython()) GTEST_SKIP() << kPython << " is missing"; \
    } while (0)
