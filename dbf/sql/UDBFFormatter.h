// UDBFFormatter.h — writes the portable function calls and macros of the database-access
// layer's SQL syntax for a DBF connection in direct mode. Every function maps to SQL that
// the connection's engine runs: its own operators and functions or a registered xBase one.
#pragma once
#include <string>
#include <vector>

class TDBFFormatter {
public:
    // The SQL of a portable function call with its arguments already written; throws
    // "Unknown function NAME" for a name the table lacks and "Function NAME takes %d
    // arguments" for a wrong count.
    static std::string FormatFunction(const std::string& name, const std::vector<std::string>& args);
    // The value of a predefined macro (PROVIDER "DBF", DBF "", DATETIME "DATE", DOUBLE
    // "DOUBLE", VARCHAR "TEXT"); false for others.
    static bool GetMacro(const std::string& name, std::string& value);
    // The portable names the formatter knows.
    static std::vector<std::string> FunctionNames();
};
