// UDBFConnectionString.h — the connection string of the provider "DBF": "Key=Value" pairs
// separated by ";" (a value in double quotes may hold ";"), each key with a second name of
// spaced words ("DBF Format" for DBFFormat), enumerations by their value names with or
// without the prefix ("dfdBaseIV", "dBaseIV") or by number, and booleans as True/False, Yes/No
// or 1/0. The key IgnoreIndexErrors sets the process-wide flag of that name.
#pragma once
#include <string>

class TDBFConnection;

class TDBFConnectionStringBuilder {
public:
    // Sets the connection's options from `text`. Throws "Unknown connection string key: %s"
    // and "Invalid value of %s: %s".
    static void Apply(const std::string& text, TDBFConnection& connection);
    // The options of the connection that differ from their defaults, in the keys' order.
    static std::string Build(const TDBFConnection& connection);
};
