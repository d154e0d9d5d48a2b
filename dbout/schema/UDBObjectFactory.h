// UDBObjectFactory.h — finds the classes of a database kind by name: "U" + kind + role + ".T"
// + kind + role, the kind taken from a provider or type name ("DBF" for the provider "DBF").
// The DBF classes are registered by RegisterDBFClasses (UDBFDBClassInit.h).
#pragma once
#include <memory>
#include <string>

#include "UDBHelper.h"
#include "UDateFormatParser.h"
#include "UObject.h"

class TTableCreator;

class TDBObjectFactory : public TObject {
public:
    // The kind's database helper (role "DBHelper").
    static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& type);
    // The kind's table creator (role "TableCreator").
    static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& type);
};

class TDBConvertObjectFactory : public TObject {
public:
    // The kind's date parser (role "DateFormatParser"), constructed and ready.
    static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& type);
};
