#include <gtest/gtest.h>

#include <string>

#include "UFieldTypes.h"

TEST(FieldTypes, ClassesHoldExactlyTheirTypes) {
    std::string blob, clob, lob, dates, numbers;
    for (int t = ftUnknown; t <= ftSingle; ++t) {
        const auto type = TFieldType(t);
        const std::string name = FieldTypeName(type) + std::string(" ");
        if (IsBlobFieldType(type)) blob += name;
        if (IsClobFieldType(type)) clob += name;
        if (IsLobFieldType(type)) lob += name;
        if (IsDateTimeFieldType(type)) dates += name;
        if (IsNumericFieldType(type)) numbers += name;
    }
    EXPECT_EQ(blob, "VarBytes Blob Graphic OraBlob ");
    EXPECT_EQ(clob, "Memo FmtMemo OraClob WideMemo ");
    EXPECT_EQ(lob, "VarBytes Blob Memo Graphic FmtMemo OraBlob OraClob WideMemo ");
    EXPECT_EQ(dates, "Date Time DateTime TimeStamp TimeStampOffset ");
    EXPECT_EQ(numbers, "Smallint Integer Word Float Currency BCD AutoInc Largeint Shortint ");
}

TEST(FieldTypes, OrdinalsAndNames) {
    EXPECT_EQ(int(ftString), 1);
    EXPECT_EQ(int(ftWideMemo), 39);
    EXPECT_EQ(int(ftSingle), 51);
    EXPECT_STREQ(FieldTypeName(ftTimeStampOffset), "TimeStampOffset");
    EXPECT_STREQ(FieldTypeName(TFieldType(200)), "Unknown");
}

TEST(FieldTypes, SizedVarchar) {
    EXPECT_TRUE(IsSizedVarchar("varchar(40)"));
    EXPECT_TRUE(IsSizedVarchar("nvarchar (10)"));
    EXPECT_FALSE(IsSizedVarchar("varchar"));
    EXPECT_FALSE(IsSizedVarchar("char(10)"));
    EXPECT_FALSE(IsSizedVarchar("varchar(40"));
}
