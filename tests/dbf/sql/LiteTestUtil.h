// Shared helpers of the SQLite layer's tests: an in-memory connection and quick queries.
#pragma once
#include <memory>
#include <string>
#include "UDrvRecordSet.h"
#include "USQLiteCommand.h"
#include "USQLiteConnection.h"
#include "USQLiteRecordSet.h"

inline std::unique_ptr<TSQLiteConnection> OpenMemory() {
    auto c = std::make_unique<TSQLiteConnection>();
    c->SetProp(prDirect, TDacValue::FromBool(true));
    c->SetProp(prDatabase, TDacValue::FromString(":memory:"));
    c->Connect("");
    return c;
}

inline TMemData Select(TSQLiteConnection& c, const std::string& sql) {
    TSQLiteRecordSet rs;
    rs.SetConnection(&c);
    rs.SetSQL(sql);
    rs.Open();
    TMemData data;
    rs.ReadAll(data);
    rs.Close();
    return data;
}
