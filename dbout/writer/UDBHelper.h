// UDBHelper.h — the SQL dialect of one database kind: name and string quoting, how a
// parameter stands in a statement, the one-by-one executor's transaction and commit policy,
// large-object type names and the adjustment of proposed column types.
#pragma once
#include <string>
#include <vector>

#include "UFieldTypes.h"
#include "UObject.h"
#include "UStringList.h"

class TDBHelper : public TObject {
public:
    virtual std::string QuoteName(const std::string& name) const;
    // Every "'" doubled.
    virtual std::string QuoteString(const std::string& text) const;
    virtual bool UseTransaction() const;
    // Rows between commits of the one-by-one executor.
    virtual int GetCommitCount() const;
    // The kind's upsert statement; the base has none and raises.
    virtual std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& key,
                                     const TStringList& fieldNames, const TStringList& paramExpressions) const;
    virtual std::string GetParamExpression(const std::string& paramName, const std::string& dbType) const;
    virtual std::string GetSpecialParamExpression(const std::string& paramName, const std::string& dbType) const;
    // A date literal written without quotes (empty: every date is quoted).
    virtual std::string GetUnquotedDateValue() const;
    // Whether date parameters go through a string-to-date function; the base raises.
    virtual bool NeedStringToDateFunction() const;
    virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
    virtual std::string GetTestSql() const;
    virtual std::string GetOpenFirstSql(const std::string& sql) const;
    virtual std::string QuoteTableName(const std::string& name) const;
    virtual std::string QuoteFieldName(const std::string& name) const;
    virtual std::string GetBlobTypeName() const;
    virtual std::string GetClobTypeName() const;
    virtual bool NeedQueryRecCount(const std::string& sql) const;
    // Rewrites "name=type" entries of a proposed table for the kind (base: nothing).
    virtual void AdjustFieldTypes(TStringList& list) const;

    // QuoteName(trimmed table), prefixed by QuoteName(trimmed schema) + "." when there is one.
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    // The names, each quoted, joined by ",".
    std::string JoinQuotedNames(const std::vector<std::string>& names) const;
};
