// UTableCreateHelper.h — the columns proposed for a new destination table: the source's
// field types (name=ftType) turned into column type texts of the destination kind, then
// adjusted by the kind's database helper (older DBF formats take char, date and numeric).
#pragma once
#include <string>

#include "UDataFieldTypeMap.h"
#include "UObject.h"
#include "UStringList.h"

class TTableCreateHelper : public TObject {
public:
    std::string Schema;
    std::string TableName;
    // Proposed columns, name=type, in source order.
    TStringList FieldTypes;
    // Proposed column names without types.
    TStringList FieldNames;

    // Fills FieldTypes from name=ftType entries; a name given twice gives one column, typed
    // by its last entry.
    void MapFieldTypes(const TStringList& sourceTypes, const std::string& destDBType);

private:
    TDataFieldTypeMap typeMap_;
};
