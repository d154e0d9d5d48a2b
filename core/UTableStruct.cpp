#include "UTableStruct.h"

void TTableStruct::Clear() {
    Schema.clear();
    TableName.clear();
    UpdateKey.clear();
    ImportMode = "Replace";
    FieldNames.Clear();
    FieldTypes.clear();
}

void TTableStruct::SetFieldNames(const TStringList& names) {
    FieldNames = names;
}

TStringList TTableStruct::GetFieldTypeNames() const {
    TStringList result;
    for (const auto& name : FieldNames.Items()) {
        const auto it = FieldTypes.find(name);
        result.Add(name + "=ft" + FieldTypeName(it == FieldTypes.end() ? ftUnknown : it->second));
    }
    return result;
}
