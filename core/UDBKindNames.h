// UDBKindNames.h — database kinds and the names built from them: a kind from a provider name
// or a short word, its display name, qualified class names for the class registry, and SQL
// parameter names made from field names.
#pragma once
#include <string>

// By containment in the lower-cased name: "postgres" → "Postgres", "sql server" → "MsSql",
// "mysql" → "Mysql", "sqlite" → "Sqlite", "dbf" → "DBF"; otherwise the name unchanged.
std::string ProviderToDBKind(const std::string& providerName);
// "MsSql" → "SQL Server", "Mysql" → "MySQL", "Postgres" → "PostgreSQL", "Sqlite" → "SQLite".
std::string GetDBDisplayName(const std::string& kind);
// "My" → "Mysql", "Ora" → "Oracle", "PG" → "Postgres", "Sql" → "MsSql", "Mdb" → "Access"
// (exact case); any other word unchanged.
std::string GetDBKindByPrefix(const std::string& word);
// "U" + kind + role + ".T" + kind + role, the kind from ProviderToDBKind:
// ("DBF", "DBHelper") gives "UDBFDBHelper.TDBFDBHelper".
std::string MakeDBClassName(const std::string& providerOrKind, const std::string& role);
// "p_" + the field name with blanks, quotes and punctuation as "_", line breaks removed, cut
// before its first "/", the whole cut to 28 characters, then "_0".
std::string MakeParamName(const std::string& fieldName);
