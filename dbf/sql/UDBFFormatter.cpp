// UDBFFormatter.cpp — portable functions and macros for the DBF provider.
#include "UDBFFormatter.h"

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

// %0 … %9 stand for the arguments.
struct TFunctionMap {
    const char* name;
    int count;
    const char* text;
};

const TFunctionMap kFunctions[] = {
    {"USER", 0, "''"},
    {"CHAR_LENGTH", 1, "LEN(%0)"},
    {"LOCATE", 2, "AT(%0, %1, 1)"},
    {"SUBSTRING", 3, "SUBSTR(%0, %1, %2)"},
    {"CONCAT", 2, "(%0 || %1)"},
    {"CHAR", 1, "CHR(%0)"},
    {"TRIM", 1, "TRIM(%0)"},
    {"TRUNCATE", 2, "(CAST((%0) * power(10, %1) AS INTEGER) / power(10, %1))"},
    {"CEILING", 1, "CEIL(%0)"},
    {"UPPER", 1, "UPPER(%0)"},
    {"LOWER", 1, "LOWER(%0)"},
    {"CURRENT_DATE", 0, "CURRENT_DATE"},
    {"YEAR", 1, "CAST(strftime('%Y', %0) AS INTEGER)"},
    {"MONTH", 1, "CAST(strftime('%m', %0) AS INTEGER)"},
    {"DAY", 1, "CAST(strftime('%d', %0) AS INTEGER)"},
    {"__DATE_TIME_LITERAL", 1, "(%0)"},
    {"__DATE_LITERAL", 1, "(%0)"},
    {"__TIME_LITERAL", 1, "(%0)"},
    {"TODATE", 1, "(%0)"},
    {"TONUMBER", 1, "(%0)"},
    {"TOCHAR", 1, "(%0)"},
};

}  // namespace

std::string TDBFFormatter::FormatFunction(const std::string& name, const std::vector<std::string>& args) {
    for (const auto& f : kFunctions) {
        if (!SameText(f.name, name)) continue;
        if (int(args.size()) != f.count) throw Exception(Format("Function %s takes %d arguments", f.name, f.count));
        std::string out;
        for (const char* p = f.text; *p; ++p) {
            if (p[0] == '%' && p[1] >= '0' && p[1] <= '9') {
                out += args[size_t(p[1] - '0')];
                ++p;
            } else {
                out += *p;
            }
        }
        return out;
    }
    throw Exception(Format("Unknown function %s", name.c_str()));
}

bool TDBFFormatter::GetMacro(const std::string& name, std::string& value) {
    static const std::pair<const char*, const char*> macros[] = {
        {"PROVIDER", "DBF"}, {"DBF", ""}, {"DATETIME", "DATE"}, {"DOUBLE", "DOUBLE"}, {"VARCHAR", "TEXT"}};
    for (const auto& [n, v] : macros)
        if (SameText(n, name)) {
            value = v;
            return true;
        }
    return false;
}

std::vector<std::string> TDBFFormatter::FunctionNames() {
    std::vector<std::string> names;
    for (const auto& f : kFunctions) names.push_back(f.name);
    return names;
}
