// USQLInfo.h — how a dialect writes identifiers: quote characters, when a name needs quotes,
// splitting a qualified name, and finding the tables that a SELECT reads. Each provider
// derives its own; the base quotes with double quotes.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "USQLParser.h"

enum class TIdentCase { Upper, Lower, Mixed };

// One table of a statement: its name as written (normalised), alias and full name.
struct TTableInfo {
    std::string TableName;
    std::string TableAlias;
    std::string FullName;
    int KeyCount = 0;
};
using TTablesInfo = std::vector<TTableInfo>;

// Parts of a qualified object name, unquoted.
struct TSQLObjName {
    std::string Catalog;
    std::string Schema;
    std::string Name;
};

class TSQLInfo {
public:
    virtual ~TSQLInfo() = default;

    virtual char LeftQuote() const { return '"'; }
    virtual char RightQuote() const { return '"'; }
    virtual TIdentCase IdentCase() const { return TIdentCase::Mixed; }

    // True when the name is enclosed in the dialect's quotes.
    virtual bool IsQuoted(const std::string& name) const;
    // True unless the name matches [A-Za-z_][A-Za-z0-9_$]*.
    virtual bool QuotesNeeded(const std::string& name) const;
    // The name in the dialect's quotes, a closing quote inside it doubled.
    virtual std::string Quote(const std::string& name) const;
    // A quoted name without its quotes, a doubled closing quote inside it made single.
    std::string UnQuote(const std::string& name) const;
    std::string QuoteIfNeeded(const std::string& name) const;
    // Each part of a dotted name unquoted, then quoted again when `quote` and it needs it.
    std::string NormalizeName(const std::string& name, bool quote) const;

    // Splits "catalog.schema.name" (fewer parts fill from the right), each part unquoted.
    virtual void SplitObjectName(const std::string& name, TSQLObjName& parts) const;
    // The tables that the SELECTs of a statement read, in order, without duplicates.
    virtual void ParseTablesInfo(const std::string& sql, TTablesInfo& tables) const;

    // The lexer of the dialect over `text`.
    virtual std::unique_ptr<TSQLParser> CreateParser(const std::string& text) const;

protected:
    // Splits a dotted name into its parts as written (quotes kept).
    std::vector<std::string> SplitParts(const std::string& name) const;
};
