// UDBFSQLInfo.h — how the provider "DBF" writes names: as SQLite does (in brackets, mixed case),
// and quoted also when the name is a keyword of the DBF statements, of SQLite, or holds a point.
#pragma once
#include "USQLiteInfo.h"

class TDBFSQLInfo : public TSQLiteInfo {
public:
    bool QuotesNeeded(const std::string& name) const override;
    // The object shared by the provider's connections.
    static const TDBFSQLInfo& Shared();
};
