// USQLiteInfo.h — how SQLite writes identifiers: names quoted with [ and ] (and recognised
// in '"' and '`' as well), mixed case, a database name as the catalog of a table. One shared
// object serves quoting and unquoting everywhere in the SQLite layer.
#pragma once
#include "USQLInfo.h"

class TSQLiteInfo : public TSQLInfo {
public:
    char LeftQuote() const override { return '['; }
    char RightQuote() const override { return ']'; }
    TIdentCase IdentCase() const override { return TIdentCase::Mixed; }
    // Longer than one character, opened by '"', '[' or '`' and closed by '"', ']' or '`'.
    bool IsQuoted(const std::string& name) const override;
    // In brackets; a name holding "]" (which SQLite's brackets cannot) in double quotes instead.
    std::string Quote(const std::string& name) const override;
    // The schema part of a qualified name is SQLite's database name: it becomes the catalog.
    void SplitObjectName(const std::string& name, TSQLObjName& parts) const override;
    void ParseTablesInfo(const std::string& sql, TTablesInfo& tables) const override;
    std::unique_ptr<TSQLParser> CreateParser(const std::string& text) const override;

    // The object shared by the layer.
    static const TSQLiteInfo& Shared();
};

// The full name of a table of a query: database name, ".", table name.
struct TSQLiteTableInfo : TTableInfo {};
