// UTableStruct.h — the table structure of one side of a conversion: field names in the order
// values arrive and their data-access field types. The source options own one and hand it to
// the writer; the database output extends this class with its formats, types and parser.
#pragma once
#include <map>
#include <string>

#include "UFieldTypes.h"
#include "UObject.h"
#include "UStringList.h"

class TTableStruct : public TObject {
public:
    std::string Schema, TableName;
    std::string ImportMode = "Replace";
    std::string UpdateKey;
    TStringList FieldNames;
    // Field name → type; names match exactly.
    std::map<std::string, TFieldType> FieldTypes;

    // Schema, table and update key emptied, import mode "Replace", names and types emptied.
    virtual void Clear();
    // The field names become a copy of `names`.
    void SetFieldNames(const TStringList& names);
    // "name=ftType" for every field name; a name without a type gives "ftUnknown".
    TStringList GetFieldTypeNames() const;
};
