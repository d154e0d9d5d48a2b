// UDBTableStruct.h — the table structure of a destination table, filled from the table itself
// through a "where 1=0" select on the destination connection: every column with its
// data-access field type and a database type text.
#pragma once
#include <string>

#include "UDacFieldType.h"
#include "UFieldTypes.h"
#include "UTableStruct.h"

class TDrvConnection;

class TDBTableStruct : public TTableStruct {
public:
    using TTableStruct::TTableStruct;

    // The destination connection (not owned).
    void SetConnection(TDrvConnection* connection) { connection_ = connection; }
    TDrvConnection* Connection() const { return connection_; }

    // All columns, field names, field types and database types from the table
    // (schema and table name of the structure); errors of the select propagate.
    void FillStruct();
    // Empties all columns, field names and types, then reads them from the result of `sql`.
    void FetchFieldNamesAndTypes(const std::string& sql);

private:
    TDrvConnection* connection_ = nullptr;
};

// The data-access field type of a result column's data type.
TFieldType FieldTypeOfDataType(TDacDataType type);
