#include "UDBFDBDictionary.h"

#include "UDBFDBHelper.h"
#include "UDrvRecordSet.h"
#include "UStrUtils.h"

void TDBFDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TDBTableInfo& info) {
    TMemData data;
    try {
        data = ReadMetaData("IndexColumns", schema, table);
    } catch (const std::exception&) {
        data = ReadMetaData("IndexColumns", schema, QuoteDBFName(table));
    }
    for (size_t r = 0; r < data.Rows.size(); ++r) {
        const std::string column = MetaText(data, r, "COLUMN_NAME");
        if (column.empty() || SameText(column, "DELETED")) continue;
        info.Indexes.SetValue(column, column);
        info.Uniques.SetValue(column, "NON_UNIQUE");
    }
}

TStringList TDBFDBDictionary::GetUniqueKeys(const std::string& schema, const std::string& table) {
    TDBTableInfo info;
    ReadIndexes(schema, table, info);
    TStringList keys;
    for (int i = 0; i < info.Indexes.Count(); ++i) keys.Add(info.Indexes.ValueFromIndex(i));
    return keys;
}

std::string TDBFDBDictionary::GetDropTableSql(const std::string&, const std::string& table) {
    return "drop table " + table;
}
