// UDrvMetaData.h — the metadata base of the database-access layer: a listing of one kind
// ("Tables", "Columns", "Indexes", …) filtered by restrictions ("TABLE_NAME=orders"), given
// as an in-memory result with the layer's column layout. Providers fill the kinds they know.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "UDrvRecordSet.h"

class TDrvConnection;

// Restrictions as "NAME=value" texts.
using TRestrictions = std::vector<std::string>;

class TDrvMetaData {
public:
    TDrvMetaData();
    virtual ~TDrvMetaData();
    TDrvMetaData(const TDrvMetaData&) = delete;
    TDrvMetaData& operator=(const TDrvMetaData&) = delete;

    void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    TDrvConnection* Connection() const { return connection_; }

    // The listing of `kind` (any case). Throws "Unsupported metadata kind" for a kind the
    // provider does not list.
    TMemData GetMetaData(const std::string& kind, const TRestrictions& restrictions = {});

    // The restriction's value, trimmed; empty when it is not given.
    static std::string RestrictionValue(const TRestrictions& restrictions, const std::string& name);
    // Throws "NAME restriction must be set" when the value is empty.
    static std::string RequiredRestriction(const TRestrictions& restrictions, const std::string& name);

protected:
    // The kinds a provider lists, after "MetaDataKinds" and "Restrictions".
    virtual std::vector<std::string> MetaDataKinds() const { return {}; }
    // Fills `data` for a kind of MetaDataKinds.
    virtual void GetData(const std::string& kind, const TRestrictions& restrictions, TMemData& data);
    virtual std::unique_ptr<TDrvRecordSet> CreateRecordSet();
    // The comparison operator of name conditions.
    virtual std::string ComparisonOperator() const { return "="; }

    // Result layouts of the kinds every provider shares.
    static void CreateTablesFields(TMemData& data);
    static void CreateColumnsFields(TMemData& data);
    static void CreateIndexesFields(TMemData& data);
    static void CreateIndexColumnsFields(TMemData& data);
    static void CreateConstraintsFields(TMemData& data);
    static void CreateConstraintColumnsFields(TMemData& data);

    TDrvConnection* connection_ = nullptr;
};
