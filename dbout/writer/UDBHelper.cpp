#include "UDBHelper.h"

#include "UException.h"
#include "UStrUtils.h"

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

std::string TDBHelper::QuoteString(const std::string& text) const { return ReplaceAll(text, "'", "''"); }

bool TDBHelper::UseTransaction() const { return true; }

int TDBHelper::GetCommitCount() const { return 1000; }

std::string TDBHelper::GetUpsertSql(const std::string&, const std::string&, const std::string&, const TStringList&,
                                    const TStringList&) const {
    throw Exception("Class: " + ClassName() + " has no upsert statement");
}

std::string TDBHelper::GetParamExpression(const std::string& paramName, const std::string&) const {
    return ":" + paramName;
}

std::string TDBHelper::GetSpecialParamExpression(const std::string& paramName, const std::string&) const {
    return ":" + paramName;
}

std::string TDBHelper::GetUnquotedDateValue() const { return {}; }

bool TDBHelper::NeedStringToDateFunction() const {
    throw Exception("Class: " + ClassName() + " Should implement NeedStringToDateFunction");
}

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
    if (NeedStringToDateFunction())
        throw Exception("Class: " + ClassName() + " Should implement GetStringToDateFunction");
    return {};
}

std::string TDBHelper::GetTestSql() const { return {}; }

std::string TDBHelper::GetOpenFirstSql(const std::string& sql) const { return sql; }

std::string TDBHelper::QuoteTableName(const std::string& name) const { return QuoteName(name); }

std::string TDBHelper::QuoteFieldName(const std::string& name) const { return QuoteName(name); }

std::string TDBHelper::GetBlobTypeName() const { return "BLOB"; }

std::string TDBHelper::GetClobTypeName() const { return "CLOB"; }

bool TDBHelper::NeedQueryRecCount(const std::string&) const { return true; }

void TDBHelper::AdjustFieldTypes(TStringList&) const {}

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const {
    std::string result = QuoteName(Trim(table));
    const std::string s = Trim(schema);
    if (!s.empty()) result = QuoteName(s) + "." + result;
    return result;
}

std::string TDBHelper::JoinQuotedNames(const std::vector<std::string>& names) const {
    std::string result;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) result += ",";
        result += QuoteName(names[i]);
    }
    return result;
}
