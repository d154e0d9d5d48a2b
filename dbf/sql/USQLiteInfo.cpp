#include "USQLiteInfo.h"

#include "ULiteParserVirtual.h"
#include "UStrUtils.h"

bool TSQLiteInfo::IsQuoted(const std::string& name) const {
    if (name.size() <= 1) return false;
    const char f = name.front(), l = name.back();
    return (f == '"' || f == '[' || f == '`') && (l == '"' || l == ']' || l == '`');
}

std::string TSQLiteInfo::Quote(const std::string& name) const {
    if (name.find(']') == std::string::npos) return "[" + name + "]";
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

void TSQLiteInfo::SplitObjectName(const std::string& name, TSQLObjName& parts) const {
    TSQLInfo::SplitObjectName(name, parts);
    if (parts.Catalog.empty()) {
        parts.Catalog = parts.Schema;
    } else if (!parts.Schema.empty()) {
        parts.Catalog += "." + parts.Schema;
    }
    parts.Schema.clear();
}

void TSQLiteInfo::ParseTablesInfo(const std::string& sql, TTablesInfo& tables) const {
    TSQLInfo::ParseTablesInfo(sql, tables);
    for (auto& t : tables) {
        t.FullName = t.TableName;
        TSQLObjName parts;
        SplitObjectName(t.TableName, parts);
        t.TableName = QuoteIfNeeded(parts.Name);
    }
}

std::unique_ptr<TSQLParser> TSQLiteInfo::CreateParser(const std::string& text) const {
    return std::make_unique<TLiteParser>(text);
}

const TSQLiteInfo& TSQLiteInfo::Shared() {
    static const TSQLiteInfo info;
    return info;
}
