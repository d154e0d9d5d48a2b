#include "UObject.h"

#include <cxxabi.h>

#include <cstdlib>

std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Keep the class's own name: "(anonymous namespace)::TFoo" and "ns::TFoo" become "TFoo".
    if (name.find('<') == std::string::npos) {
        const size_t colons = name.rfind("::");
        if (colons != std::string::npos) name = name.substr(colons + 2);
    }
    return name;
}
