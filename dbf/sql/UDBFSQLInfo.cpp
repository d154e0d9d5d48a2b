// UDBFSQLInfo.cpp — names of the provider "DBF".
#include "UDBFSQLInfo.h"

#include <sqlite3.h>

#include "UDBFParser.h"
#include "UStrUtils.h"

bool TDBFSQLInfo::QuotesNeeded(const std::string& name) const {
    if (TSQLiteInfo::QuotesNeeded(name)) return true;
    if (TDBFParser::DBFKeywords().count(UpperCase(name)) || name.find('.') != std::string::npos) return true;
    return sqlite3_keyword_check(name.data(), int(name.size())) != 0;
}

const TDBFSQLInfo& TDBFSQLInfo::Shared() {
    static const TDBFSQLInfo info;
    return info;
}
