#include "UDBFTableName.h"

#include "UException.h"
#include "UFormat.h"

namespace {

// The name as a message shows it: control characters as \xNN, so the log stays one line.
std::string Shown(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            out += Format("\\x%02X", unsigned(c));
        else
            out += char(c);
    }
    return out;
}

const char* Problem(const std::string& name) {
    if (name.empty()) return "it is empty";
    if (name == "." || name == "..") return "it names a folder";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "it contains a path separator";
        if (c < 0x20 || c == 0x7F) return "it contains a control character";
    }
    return nullptr;
}

}  // namespace

void CheckTableName(const std::string& name) {
    if (const char* problem = Problem(name))
        throw EFormatError(Format("\"%s\" cannot be a table name: %s; a table is a file of the database folder",
                                  Shown(name).c_str(), problem));
}
