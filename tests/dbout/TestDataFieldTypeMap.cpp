#include <gtest/gtest.h>

#include "UDBFDBHelper.h"
#include "UDBSettings.h"
#include "UDataFieldTypeMap.h"

namespace {

TEST(DataFieldTypeMap, EmptyUntilAKindIsSelected) {
    TDataFieldTypeMap map;
    EXPECT_EQ(map.GetType("ftString"), "");
    map.SetDBType("Nosuch");
    EXPECT_EQ(map.GetType("ftString"), "");
}

TEST(DataFieldTypeMap, DBFProposals) {
    TDBImportSettings::SetDefaultFieldType("");
    TDataFieldTypeMap map;
    map.SetDBType("DBF");
    struct Case {
        const char* type;
        const char* proposal;
    } cases[] = {{"ftString", "varchar(254)"}, {"ftMemo", "memo"},         {"ftDateTime", "datetime"},
                 {"ftTimeStamp", "datetime"},  {"ftInteger", "integer"},   {"ftFloat", "float(20,6)"},
                 {"ftSmallint", "varchar(254)"}, {"ftCurrency", "varchar(254)"}, {"ftBoolean", "logical"},
                 {"ftWideString", "varchar(254)"}, {"ftGuid", "varchar(254)"}};
    for (const auto& c : cases) EXPECT_EQ(map.GetType(c.type), c.proposal) << c.type;
}

TEST(DataFieldTypeMap, DefaultFieldTypeReplacesOnlyString) {
    TDBImportSettings::SetDefaultFieldType("char(100)");
    TDataFieldTypeMap map;
    map.SetDBType("dbf");
    EXPECT_EQ(map.GetType("ftString"), "char(100)");
    EXPECT_EQ(map.GetType("ftWideString"), "varchar(254)");
    TDBImportSettings::SetDefaultFieldType("");
}

TEST(DataFieldTypeMap, OtherKindsAndKindChanges) {
    TDataFieldTypeMap map;
    map.SetDBType("Microsoft SQL Server");
    EXPECT_EQ(map.GetType("ftGuid"), "uniqueidentifier");
    map.SetDBType("PostgreSQL");
    EXPECT_EQ(map.GetType("ftBlob"), "bytea");
    map.SetDBType("Nosuch");
    EXPECT_EQ(map.GetType("ftBlob"), "bytea");
}

TEST(DataFieldTypeMap, FloatKeepsDecimalsInOlderFormats) {
    TDataFieldTypeMap map;
    map.SetDBType("DBF");
    TDBFDBHelper helper;
    helper.SetFormat("dfdBaseIII");
    TStringList list{"F=" + map.GetType("ftFloat"), "S=" + map.GetType("ftString"), "D=" + map.GetType("ftDateTime")};
    helper.AdjustFieldTypes(list);
    EXPECT_EQ(list.Join(","), "F=numeric(20,6),S=char(254),D=date");
}

}  // namespace
