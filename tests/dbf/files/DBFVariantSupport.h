// DBFVariantSupport.h — helpers of the variant table tests: column lists, creating and
// opening a table of a variant through the class registry, and reading every value of a
// table in the comparison form of DBFTestSupport.h.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DBFTestSupport.h"
#include "UDBFDBase.h"

namespace dbftest {

struct TVCol {
    const char* name;
    const char* type;
    int length = 0;
    int scale = -1;
    bool notNull = false;
    bool autoinc = false;
};

inline TTableMembers VMembers(std::initializer_list<TVCol> cols) {
    TTableMembers m;
    for (const auto& c : cols) {
        TColumnInfo info;
        info.Name = c.name;
        info.TypeName = c.type;
        info.Length = c.length;
        info.Scale = c.scale;
        info.NotNull = c.notNull;
        info.IsAutoIncrement = c.autoinc;
        m.Columns.push_back(info);
    }
    return m;
}

inline std::unique_ptr<TDBFDBase> CreateVariant(TDBFFormat format, const std::string& folder, const std::string& name,
                                                const TTableMembers& members, TDBFCodePage cp = dpDefault) {
    auto t = TDBFDBase::GetFileClass(format)(folder, name);
    t->SetCodePage(cp);
    t->CreateTable(folder, name, members);
    return t;
}

inline std::unique_ptr<TDBFDBase> OpenVariant(TDBFFormat format, const std::string& folder, const std::string& name,
                                              bool readOnly = true) {
    auto t = TDBFDBase::GetFileClass(format)(folder, name);
    t->Prepare();
    t->Open(readOnly, false);
    return t;
}

using TValueMap = std::map<std::pair<int, int>, std::string>;

// Every value of a table as this program reads it: null fields (GetFieldNull) as "\\N",
// blank C fields of tables without null flags as "", empty memos as "" unless null flags
// mark them null, hidden null-flags fields left out.
inline TValueMap ReadValues(TDBFDBase& t) {
    TValueMap values;
    const bool nullFlags = t.DBFFormat() == dfVisualFoxPro;
    int rec = 0;
    for (t.First(); !t.Eof(); t.Next(), ++rec) {
        if (!t.ReadRecord()) break;
        int out = 0;
        for (int f = 0; f < t.FieldCount(); ++f) {
            if (t.IsNullFlagsField(f)) continue;
            const char letter = t.GetFieldType(f);
            const bool null = t.GetFieldNull(f) && (letter != 'C' || nullFlags);
            std::string v = null ? std::string("\\N") : Normal(t.GetFieldValue(f));
            if (t.GetFieldTypeIsMemo(letter) && v == "\\N" && !(nullFlags && t.GetFieldNullable(f))) v.clear();
            values[{rec, out++}] = v;
        }
    }
    return values;
}

}  // namespace dbftest
