#include "UDBKindNames.h"

#include <cstring>

#include "UStrUtils.h"
#include "UUnicode.h"

std::string ProviderToDBKind(const std::string& providerName) {
    const std::string lower = AnsiLowerCase(providerName);
    const struct { const char* part; const char* kind; } kinds[] = {
        {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"},
    };
    for (const auto& k : kinds)
        if (lower.find(k.part) != std::string::npos) return k.kind;
    return providerName;
}

std::string GetDBDisplayName(const std::string& kind) {
    if (kind == "MsSql") return "SQL Server";
    if (kind == "Mysql") return "MySQL";
    if (kind == "Postgres") return "PostgreSQL";
    if (kind == "Sqlite") return "SQLite";
    return kind;
}

std::string GetDBKindByPrefix(const std::string& word) {
    if (word == "My") return "Mysql";
    if (word == "Ora") return "Oracle";
    if (word == "PG") return "Postgres";
    if (word == "Sql") return "MsSql";
    if (word == "Mdb") return "Access";
    return word;
}

std::string MakeDBClassName(const std::string& providerOrKind, const std::string& role) {
    const std::string name = ProviderToDBKind(providerOrKind) + role;
    return "U" + name + ".T" + name;
}

std::string MakeParamName(const std::string& fieldName) {
    static const char kToUnderscore[] = " '.-:\"\\?|`~!@#$%^&*()[]<>";
    std::string name;
    for (char c : fieldName) {
        if (c == '\r' || c == '\n') continue;
        name += std::strchr(kToUnderscore, c) && c ? '_' : c;
    }
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name.resize(slash);
    name = "p_" + name;
    if (Utf8Length(name) > 28) name.resize(Utf8Offset(name, 28));
    return name + "_0";
}
