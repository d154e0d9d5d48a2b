// DBOutTestSupport.h — small helpers of the database output's tests: the message a call
// raises, and the standard output of a shell command (for the Python readers of tables).
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "UException.h"

// The message of the Exception that `f` raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// What the command writes to standard output; empty when it cannot start.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}
