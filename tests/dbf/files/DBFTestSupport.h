// DBFTestSupport.h — helpers of the table-file tests: whole-file reads, running an external
// reader, and the one text form in which values are compared; scratch folders are those of
// TestTempDir.h.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../platform/TestTempDir.h"
#include "UDBFDBase.h"
#include "UStrUtils.h"

namespace dbftest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A text quoted for the shell.
inline std::string Quote(const std::string& s) {
    return "'" + ReplaceAll(s, "'", "'\\''") + "'";
}

// Runs a shell command; the output (stdout) and the exit status.
inline int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The values of each table as python3-dbf reads them, by (record, field): one run of
// data/dbf_dump.py over "file|codepage|recode" arguments ("-" for no code page, no recoding).
using TDumpedValues = std::map<std::pair<int, int>, std::string>;
inline std::vector<TDumpedValues> DumpWithPythonDbf(const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 " + Quote(std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/data/dbf_dump.py");
    for (const auto& a : arguments) command += " " + Quote(a);
    std::string out;
    EXPECT_EQ(RunCommand(command + " 2>&1", out), 0) << out;
    std::vector<TDumpedValues> values(arguments.size());
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto parts = SplitByChar(line, '\t');
        if (parts.size() != 4) continue;
        const size_t table = size_t(std::stoi(parts[0]));
        if (table < values.size()) values[table][{std::stoi(parts[1]), std::stoi(parts[2])}] = parts[3];
    }
    return values;
}

inline bool HavePythonDbf() {
    std::string out;
    return access("/usr/bin/python3", X_OK) == 0 && RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", out) == 0;
}

inline std::string Corpus(const std::string& name) {
    return std::string(QUILLMOOR_CORPUS_DIR) + "/dbf/" + name;
}

// Escapes line breaks, tabs and backslashes so a value fits one line.
inline std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// The comparison form of a value: null "\N", text without trailing blanks, numbers in
// shortest form ("5.51", "87"), dates ISO, logicals T/F.
inline std::string Normal(const TFieldVariant& v) {
    switch (v.Kind()) {
    case TFieldVariant::vkEmpty:
    case TFieldVariant::vkNull: return "\\N";
    case TFieldVariant::vkBoolean: return v.AsBoolean() ? "T" : "F";
    case TFieldVariant::vkText:
    case TFieldVariant::vkBytes:
    case TFieldVariant::vkBlob: {
        std::string s = v.ToString();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return Escape(s);
    }
    default: return v.ToString();
    }
}

}  // namespace dbftest
