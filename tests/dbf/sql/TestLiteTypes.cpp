/*
 * Checks the SQLite-side and virtual-table type maps against fixed tables of expected codes.
 * Declared column type names map to numeric codes, storage classes map to default codes, and
 * registering the types makes their infos findable by code. It then checks TSQLiteTypes' helpers,
 * which pick a storage class for a data type, format fractions, offsets and dates as text, and
 * infer a data type from a value. It also checks DacValueOf, which turns a table field variant
 * into a layer value. Each table-driven loop uses SCOPED_TRACE, so a failing expectation names its
 * case.
 */
#include <gtest/gtest.h>

#include "UDataTypeInfos.h"
#include "ULiteDataTypeMapVirtual.h"
#include "USQLiteTypes.h"
#include "UVirtualDataTypeMap.h"
#include "UVirtualValue.h"

TEST(LiteTypeMap, DeclaredNames) {
    // Several declared names share a code. INT and POINT give the same value, as do UNSIGNED BIG
    // INT and INT8, SMALL INT and INT2, MONEY and CURRENCY, and NULL and GEOMETRY.
    const struct { const char* name; int code; } cases[] = {
        {"INTEGER", 601}, {"INT", 609}, {"BIGINT", 611}, {"UNSIGNED BIG INT", 612}, {"INT8", 612}, {"POINT", 609},
        {"NVARCHAR", 616}, {"NCHAR", 615}, {"TEXT", 603}, {"BOOLEAN", 624}, {"DATETIME", 629},
        {"TIMESTAMPTZ", 632}, {"", 605}, {"NULL", 605}, {"SMALL INT", 608}, {"INT2", 608}, {"TINYINT", 606},
        {"MEDIUMINT", 610}, {"CLOB", 617}, {"BLOB", 604}, {"FLOAT", 618}, {"REAL", 602}, {"DOUBLE PRECISION", 619},
        {"NUMERIC", 620}, {"DECIMAL", 621}, {"NUMBER", 622}, {"MONEY", 623}, {"CURRENCY", 623}, {"BINARY", 625},
        {"VARBINARY", 626}, {"DATE", 627}, {"TIME", 628}, {"TIMESTAMP", 630}, {"BIT", 631}, {"GEOMETRY", 605},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GetDBType is called as a static function before RegisterTypes runs below, so the name
        // lookups must answer without registration.
        EXPECT_EQ(TLiteConverterManager::GetDBType(c.name), c.code);
    }
    // Storage class 1 gives the same code as INTEGER (601), and class 5 gives the same code as
    // NULL (605).
    EXPECT_EQ(TLiteConverterManager::GetDBTypeOfStorageClass(1), 601);
    EXPECT_EQ(TLiteConverterManager::GetDBTypeOfStorageClass(5), 605);
    // Registration comes after the name lookups. The FindByCode checks below read the infos it
    // adds.
    TLiteConverterManager::RegisterTypes();
    ASSERT_NE(TDataTypeInfos::FindByCode(620), nullptr);
    EXPECT_EQ(TDataTypeInfos::FindByCode(620)->Name, "Numeric");
    // HasScale is checked only for 620, the code NUMERIC maps to above.
    EXPECT_TRUE(TDataTypeInfos::FindByCode(620)->HasScale);
    // 632 is the code TIMESTAMPTZ maps to above, so this checks that code's registered display
    // name.
    EXPECT_EQ(TDataTypeInfos::FindByCode(632)->Name, "Timestamp with time zone");
}

TEST(VirtualTypeMap, DeclaredNamesAndDataTypes) {
    // Unlike the SQLite cases, each virtual name also carries the layer data type that
    // DataTypeOfVirtualType gives back for its code.
    const struct { const char* name; int code; TDacDataType type; } cases[] = {
        {"VARCHAR", 5001, TDacDataType::String}, {"WVARCHAR", 5003, TDacDataType::WideString},
        {"CHAR", 5005, TDacDataType::String}, {"DOUBLE", 5016, TDacDataType::Float},
        {"CURRENCY", 5018, TDacDataType::Currency}, {"TEXT", 5032, TDacDataType::Memo},
        {"TIMESTAMP", 5025, TDacDataType::SQLTimeStamp}, {"varchar", 5000, TDacDataType::None},
    };
    // The lowercase "varchar" case shows this lookup is case-sensitive. It gives 5000, which
    // DataTypeOfVirtualType maps to None.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVirtualConverterManager::GetDBType(c.name), c.code);
        EXPECT_EQ(DataTypeOfVirtualType(c.code), c.type);
    }
    // Storage class 5 gives 5001, the VARCHAR code, and class 1 gives 5013, so these defaults
    // differ from the SQLite map's.
    EXPECT_EQ(TVirtualConverterManager::GetDBTypeOfStorageClass(1), 5013);
    EXPECT_EQ(TVirtualConverterManager::GetDBTypeOfStorageClass(5), 5001);
    // FixedChar maps back to 5005, the CHAR code, and String to 5001. A data type value of 33
    // gives 5000, the same code the unknown lowercase name got.
    EXPECT_EQ(VirtualTypeOfDataType(TDacDataType::FixedChar), 5005);
    EXPECT_EQ(VirtualTypeOfDataType(TDacDataType::String), 5001);
    EXPECT_EQ(VirtualTypeOfDataType(TDacDataType::WideMemo), 5033);
    EXPECT_EQ(VirtualTypeOfDataType(TDacDataType(33)), 5000);
    TVirtualConverterManager::RegisterTypes();
    EXPECT_EQ(TDataTypeInfos::FindByCode(5002), nullptr);  // not registered
    EXPECT_EQ(TDataTypeInfos::FindByCode(5001)->Name, "String");
}

TEST(LiteTypes, StorageClassesAndTexts) {
    // dt is an out parameter set by StorageClassOf. It is true for Date and false for Memo, though
    // both are stored as text, so it marks date-like text.
    bool dt = false;
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::Date, dt), scText);
    EXPECT_TRUE(dt);
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::Memo, dt), scText);
    EXPECT_FALSE(dt);
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::Boolean, dt), scInteger);
    // BCD goes to the float class and UInt64 to text rather than integer.
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::BCD, dt), scFloat);
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::VarBytes, dt), scBlob);
    EXPECT_EQ(TSQLiteTypes::StorageClassOf(TDacDataType::UInt64, dt), scText);
    // FractionText takes a fractional value and a digit count. 5 with 3 digits pads to ".005", 120
    // and 500 drop trailing zeros to ".12" and ".5", and zero gives no text.
    EXPECT_EQ(TSQLiteTypes::FractionText(5, 3), ".005");
    EXPECT_EQ(TSQLiteTypes::FractionText(120, 3), ".12");
    EXPECT_EQ(TSQLiteTypes::FractionText(500, 3), ".5");
    EXPECT_EQ(TSQLiteTypes::FractionText(0, 3), "");
    // OffsetText signs the offset and pads hours and minutes to two digits. -5 and 30 give
    // "-05:30", 2 and 0 give "+02:00", and a zero offset gives no text.
    EXPECT_EQ(TSQLiteTypes::OffsetText(-5, 30, ":"), "-05:30");
    EXPECT_EQ(TSQLiteTypes::OffsetText(0, 0, ":"), "");
    EXPECT_EQ(TSQLiteTypes::OffsetText(2, 0, ":"), "+02:00");
    // The last part, 80, shows up as ".08" below: three fractional digits with the trailing zero
    // dropped.
    const TDacValue v = TDacValue::FromDateTime(EncodeDateTime(2021, 3, 4, 5, 6, 7, 80));
    EXPECT_EQ(TSQLiteTypes::DateTimeToText(TDacDataType::Date, 0, v), "2021-03-04");
    // Time at precision 0 drops the fraction. DateTime at precision 1 and SQLTimeStamp at 0 still
    // keep ".08", so precision is not applied alike to each type.
    EXPECT_EQ(TSQLiteTypes::DateTimeToText(TDacDataType::Time, 0, v), "05:06:07");
    EXPECT_EQ(TSQLiteTypes::DateTimeToText(TDacDataType::Time, 3, v), "05:06:07.08");
    EXPECT_EQ(TSQLiteTypes::DateTimeToText(TDacDataType::DateTime, 1, v), "2021-03-04 05:06:07.08");
    EXPECT_EQ(TSQLiteTypes::DateTimeToText(TDacDataType::SQLTimeStamp, 0, v), "2021-03-04 05:06:07.08");
    // DataTypeOfValue reports Int64 for an integer value and VarBytes for a bytes value, even an
    // empty one.
    EXPECT_EQ(TSQLiteTypes::DataTypeOfValue(TDacValue::FromInt(1)), TDacDataType::Int64);
    EXPECT_EQ(TSQLiteTypes::DataTypeOfValue(TDacValue::FromCurrency(1)), TDacDataType::Currency);
    EXPECT_EQ(TSQLiteTypes::DataTypeOfValue(TDacValue::FromBytes("")), TDacDataType::VarBytes);
    EXPECT_EQ(TSQLiteTypes::ValueToBytes(TDacValue::FromBytes("")), "");
}

TEST(LiteTypes, ValuesOfTableFieldsAndDataTypeCodes) {
    // A Date field variant becomes a DateTime-kind value. A blob comes back as the same shared
    // pointer, since the comparison is by pointer, not by content.
    EXPECT_TRUE(DacValueOf(TFieldVariant::Null()).IsNull());
    EXPECT_EQ(DacValueOf(TFieldVariant::Integer(5)).AsInt64(), 5);
    EXPECT_EQ(DacValueOf(TFieldVariant::Text("a")).AsString(), "a");
    EXPECT_EQ(DacValueOf(TFieldVariant::Date(2.5)).Kind(), TDacValueKind::DateTime);
    auto blob = std::make_shared<TBlob>("xyz");
    EXPECT_EQ(DacValueOf(TFieldVariant::Blob(blob)).Blob(), blob);
    // The layer's data types and the table files' codes are one numbering.
    EXPECT_EQ(uint16_t(TDacDataType::WideMemo), VirtualDataType::WideMemo);
    // These checks fail if either enum's values shift away from the other's.
    EXPECT_EQ(uint16_t(TDacDataType::Guid), VirtualDataType::Guid);
    EXPECT_EQ(uint16_t(TDacDataType::SQLTimeStampOffset), VirtualDataType::SQLTimeStampOffset);
}
