#include <gtest/gtest.h>

#include "UException.h"
#include "UTableStruct.h"

namespace {

TFormatSettings Settings() { return TFormatSettings::UsEnglish(); }

TEST(TableStruct, ClearResetsImportModeAndLists) {
    TTableStruct ts(Settings());
    ts.ImportMode = "Append";
    ts.TableName = "T";
    ts.DataFormats.Add("A=yyyy-mm-dd");
    ts.DBFieldTypes.Add("A=date");
    ts.Clear();
    EXPECT_EQ(ts.ImportMode, "Replace");
    EXPECT_EQ(ts.TableName, "");
    EXPECT_TRUE(ts.DataFormats.IsEmpty());
    EXPECT_TRUE(ts.DBFieldTypes.IsEmpty());
}

TEST(TableStruct, ProposesTypesFromSampleColumns) {
    TTableStruct ts(Settings());
    ts.SetFieldNames({"Int", "Empty", "Real", "Text", "When", "Stamp"});
    const TSampleRows rows = {
        {"12", "", "1.5", "abc", "2021-03-05 10:20:30", "2021-03-05 10:20:30.123"},
        {"N/A", "", "2", "x", "2021-03-06 11:00:00", "2021-03-06 10:20:30.456"},
        {"", "n/a", "-3.25", "", "", ""},
    };
    ts.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(ts.GetFieldTypeNames().Join(","),
              "Int=ftInteger,Empty=ftString,Real=ftFloat,Text=ftString,When=ftDateTime,Stamp=ftTimeStamp");
    EXPECT_FALSE(ts.DataFormats.Values("When").empty());
}

TEST(TableStruct, LongSampleTextProposesMemo) {
    struct Case {
        size_t length;
        TFieldType type;
    } cases[] = {{254, ftString}, {255, ftMemo}, {256, ftMemo}};
    for (const auto& c : cases) {
        TTableStruct ts(Settings());
        ts.SetFieldNames({"A"});
        ts.ReadSourceSampleForFieldTypes({{std::string(c.length, 'x')}});
        EXPECT_EQ(ts.FieldTypes.at("A"), c.type) << c.length;
    }
}

TEST(TableStruct, WithoutRowsEveryFieldIsString) {
    TTableStruct ts(Settings());
    ts.SetFieldNames({"A", "B"});
    ts.ReadSourceSampleForFieldTypes({});
    EXPECT_EQ(ts.GetFieldTypeNames().Join(","), "A=ftString,B=ftString");
}

TEST(TableStruct, FieldBeyondTheSampleColumnsRaises) {
    TTableStruct ts(Settings());
    ts.SetFieldNames({"A", "B"});
    try {
        ts.ReadSourceSampleForFieldTypes({{"1"}});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: B FieldIndex: 1 >  Source Column Count: 1 - 1");
    }
}

TEST(TableStruct, AutoDetectReadsTheSelectedSourceColumn) {
    TTableStruct ts(Settings());
    ts.SetFieldNames({"When"});
    ts.SetSourceColumns({2});
    ts.DataFormats.Add("When=auto detect");
    ASSERT_TRUE(ts.NeedReadSourceSample());
    ts.ReadSourceSample({{"abc", "12", "2021-03-05"}, {"d", "13", "2021-04-06"}});
    EXPECT_EQ(ts.DataFormats.Values("When"), "yyyy-mm-dd");
    EXPECT_FALSE(ts.NeedReadSourceSample());
}

TEST(TableStruct, ADateFieldWithoutAMaskTakesItsColumnsMask) {
    // "04/07/2026" alone reads month first in US settings; the column's "31/12/1999" shows
    // that the column is day first.
    TTableStruct ts(Settings());
    ts.SetFieldNames({"Text", "When", "Fixed"});
    ts.FieldTypes = {{"Text", ftString}, {"When", ftDate}, {"Fixed", ftDate}};
    ts.DataFormats.Add("Fixed=mm/dd/yyyy");
    ASSERT_TRUE(ts.NeedReadSourceSample());
    ts.ReadSourceSample({{"a", "04/07/2026", "04/07/2026"}, {"b", "31/12/1999", "12/31/1999"}});
    EXPECT_EQ(ts.DataFormats.Values("When"), "dd/mm/yyyy");
    EXPECT_EQ(ts.DataFormats.Values("Fixed"), "mm/dd/yyyy");
    EXPECT_EQ(ts.DataFormats.Values("Text"), "");
    EXPECT_FALSE(ts.NeedReadSourceSample());
}

TEST(TableStruct, SampleForSqlFileFindsDatesAndNumbers) {
    TTableStruct ts(Settings());
    ts.SetFieldNames({"When", "Num", "Text"});
    ts.ReadSourceSampleForToFile({{"2021-03-05", "1.5", "abc"}, {"2021-03-06", "7", "d"}});
    EXPECT_EQ(ts.DataFormats.Values("When"), "yyyy-mm-dd");
    EXPECT_EQ(ts.NumericColumns.Join(","), "Num");
}

TEST(TableStruct, IsDateFieldNeedsATypedField) {
    TTableStruct ts(Settings());
    ts.FieldTypes["D"] = ftDate;
    ts.FieldTypes["S"] = ftString;
    EXPECT_TRUE(ts.IsDateField("D"));
    EXPECT_FALSE(ts.IsDateField("S"));
    EXPECT_THROW(ts.IsDateField("X"), Exception);
}

}  // namespace
