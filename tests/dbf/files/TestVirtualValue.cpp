#include <gtest/gtest.h>

#include "UDacBlob.h"
#include "UVirtualValue.h"

TEST(VirtualValue, SqlTypeNames) {
    EXPECT_STREQ(VirtualSqlTypeName(VirtualDataType::Float, 2), "NUMERIC");
    EXPECT_STREQ(VirtualSqlTypeName(VirtualDataType::Float, 0), "FLOAT");
    EXPECT_STREQ(VirtualSqlTypeName(VirtualDataType::FixedChar, 0), "CHAR");
    EXPECT_STREQ(VirtualSqlTypeName(VirtualDataType::Memo, 0), "TEXT");
    EXPECT_STREQ(VirtualSqlTypeName(33, 0), "BLOB");
    EXPECT_STREQ(VirtualSqlTypeName(999, 0), "BLOB");
}

TEST(VirtualValue, WhatCarriesData) {
    EXPECT_FALSE(TVirtualValue::MakeText("", vvWideText).ContainsValue());
    EXPECT_FALSE(TVirtualValue::MakeNull().ContainsValue());
    TVirtualValue nullKind = TVirtualValue::MakeInteger(3);
    nullKind.ValueType = vvNull;
    EXPECT_FALSE(nullKind.ContainsValue());
    EXPECT_TRUE(TVirtualValue::MakeText("x").ContainsValue());
    EXPECT_TRUE(TVirtualValue::MakeInteger(0).ContainsValue());
    EXPECT_TRUE(TVirtualValue::MakeBlob(std::make_shared<TBlob>()).ContainsValue());
}

TEST(VirtualValue, SetTextLeavesNothingOfTheValueBefore) {
    const struct { const char* what; TFieldVariant before; } cases[] = {
        {"a blob", TFieldVariant::Blob(std::make_shared<TBlob>())},
        {"a number", TFieldVariant::Float(2.5)},
        {"a longer text", TFieldVariant::Text("a text longer than the short-string buffer")},
        {"null", TFieldVariant::Null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFieldVariant v = c.before;
        v.SetText("abc");
        const TFieldVariant made = TFieldVariant::Text("abc");
        EXPECT_EQ(v.Kind(), made.Kind());
        EXPECT_EQ(v.AsText(), made.AsText());
        EXPECT_EQ(v.AsInteger(), made.AsInteger());
        EXPECT_EQ(v.AsFloat(), made.AsFloat());
        EXPECT_EQ(v.AsBlob(), made.AsBlob());
        EXPECT_EQ(v.ToString(), made.ToString());
    }
}

TEST(DacBlob, AppendWriteReadAndRollback) {
    TBlob blob;
    blob.Append("abc");
    blob.Write(5, "xy", 2);  // grows with zeros
    EXPECT_EQ(blob.Bytes(), std::string("abc\0\0xy", 7));
    char out[4] = {};
    EXPECT_EQ(blob.Read(5, 4, out), 2u);
    EXPECT_EQ(std::string(out, 2), "xy");
    EXPECT_EQ(blob.Read(9, 1, out), 0u);
    blob.SetRollbackEnabled(true);
    blob.Append("zz");
    blob.Clear();
    blob.Rollback();
    EXPECT_EQ(blob.Size(), 7u);
    blob.Append("q");
    blob.Commit();
    blob.Rollback();
    EXPECT_EQ(blob.Size(), 8u);
}
