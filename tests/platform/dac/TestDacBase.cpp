#include <gtest/gtest.h>

#include "UDacProviders.h"
#include "UDacValue.h"
#include "UDataTypeInfos.h"
#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UDrvLoader.h"
#include "UDrvMetaData.h"
#include "UDrvTransaction.h"
#include "UException.h"

TEST(DacValue, ConvertsBetweenKinds) {
    EXPECT_TRUE(TDacValue().IsNull());
    EXPECT_TRUE(TDacValue::Null().IsNull());
    EXPECT_EQ(TDacValue::FromInt(42).AsString(), "42");
    EXPECT_EQ(TDacValue::FromFloat(1.5).AsString(), "1.5");
    EXPECT_EQ(TDacValue::FromBool(true).AsString(), "True");
    EXPECT_EQ(TDacValue::FromString(" 17 ").AsInt64(), 17);
    EXPECT_TRUE(TDacValue::FromString("true").AsBoolean());
    EXPECT_DOUBLE_EQ(TDacValue::FromString("2.25").AsFloat(), 2.25);
    EXPECT_DOUBLE_EQ(TDacValue::FromString("2021-03-04 05:06:07").AsDateTime(),
                     EncodeDateTime(2021, 3, 4, 5, 6, 7, 0));
    EXPECT_EQ(TDacValue::FromDateTime(EncodeDate(2020, 2, 29)).AsString(), "2020-02-29");
    auto blob = std::make_shared<TBlob>("bytes");
    const TDacValue b = TDacValue::FromBlob(blob);
    EXPECT_EQ(b.Kind(), TDacValueKind::Blob);
    EXPECT_EQ(b.Text(), "bytes");
    EXPECT_EQ(b.AsString(), "bytes");
    EXPECT_TRUE(TDacValue::FromBlob(nullptr).IsNull());
    EXPECT_THROW(TDacValue::FromString("x").AsInt64(), EConvertError);
    EXPECT_THROW(TDacValue::Null().AsFloat(), EConvertError);
}

TEST(DacValue, SetStringLeavesNothingOfTheValueBefore) {
    const struct { const char* what; TDacValue before; } cases[] = {
        {"a blob", TDacValue::FromBlob(std::make_shared<TBlob>("bytes"))},
        {"a number", TDacValue::FromFloat(2.5)},
        {"a longer text", TDacValue::FromString("a text longer than the short-string buffer")},
        {"null", TDacValue::Null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDacValue v = c.before;
        v.SetString("abc");
        EXPECT_EQ(v, TDacValue::FromString("abc"));
        EXPECT_EQ(v.Blob(), nullptr);
    }
}

TEST(ParamDescs, HoldRowsOfValuesAndFindByName) {
    TParamDescs params;
    params.Add("Id");
    auto& name = params.Add("name");
    name.SetValue(2, TDacValue::FromString("c"));
    EXPECT_EQ(name.ArraySize(), 3u);
    EXPECT_TRUE(name.Value(0).IsNull());
    EXPECT_EQ(name.Value(2).AsString(), "c");
    EXPECT_TRUE(name.Value(7).IsNull());
    name.ValueAt(4).SetString("set in place");
    EXPECT_EQ(name.ArraySize(), 5u);
    EXPECT_EQ(name.Value(4), TDacValue::FromString("set in place"));
    EXPECT_EQ(params.Find("ID"), &params[0]);
    EXPECT_EQ(params.Find("other"), nullptr);
    EXPECT_THROW(params.ParamByName("other"), Exception);
}

namespace {

// A connection without an engine, to test the option texts and the registry.
class TFakeConnection : public TDrvConnection {
public:
    void Connect(const std::string&) override { SetConnected(true); }
    void Disconnect() override { SetConnected(false); }
    void Ping() override {}
    bool SetProp(int id, const TDacValue& v) override {
        if (id == 1) flag = v.AsBoolean();
        else if (id == 2) number = v.AsInt64();
        else if (id == 3) text = v.AsString();
        else return false;
        return true;
    }
    bool GetProp(int id, TDacValue& v) const override {
        if (id == 1) v = TDacValue::FromBool(flag);
        else if (id == 2) v = TDacValue::FromInt(number);
        else if (id == 3) v = TDacValue::FromString(text);
        else return false;
        return true;
    }
    const std::vector<TDacOption>& Options() const override {
        static const std::vector<TDacOption> options = {
            {"Flag", 1, TDacOptionKind::Boolean}, {"Number", 2, TDacOptionKind::Integer}, {"Text", 3, TDacOptionKind::Text}};
        return options;
    }
    std::unique_ptr<TDrvCommand> CreateCommand() override { return nullptr; }
    std::unique_ptr<TDrvRecordSet> CreateRecordSet() override { return nullptr; }
    std::unique_ptr<TDrvTransaction> CreateTransaction() override { return nullptr; }
    std::unique_ptr<TDrvLoader> CreateLoader() override { return nullptr; }
    std::unique_ptr<TDrvMetaData> CreateMetaData() override { return nullptr; }
    const TSQLInfo& SQLInfo() const override { static TSQLInfo info; return info; }

    bool flag = false;
    int64_t number = 0;
    std::string text;
};

}  // namespace

TEST(DrvConnection, TakesOptionsAsTexts) {
    TFakeConnection c;
    c.SetSpecificOption("flag", "True");
    c.SetSpecificOption("Number", " 250 ");
    c.SetSpecificOption("Text", "a b");
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.number, 250);
    EXPECT_EQ(c.text, "a b");
    EXPECT_EQ(c.GetSpecificOption("FLAG"), "True");
    c.SetSpecificOption("Flag", "false");
    EXPECT_FALSE(c.flag);
    try {
        c.SetSpecificOption("Flag", "yes");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid value of option Flag: yes");
    }
    try {
        c.SetSpecificOption("Nope", "1");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown option: Nope");
    }
}

TEST(DacProviders, CreatesRegisteredConnections) {
    TDacProviders::Register("Fake", [] { return std::make_unique<TFakeConnection>(); });
    EXPECT_TRUE(TDacProviders::IsRegistered("FAKE"));
    auto c = TDacProviders::CreateConnection("fake");
    ASSERT_NE(c, nullptr);
    TDacProviders::Unregister("Fake");
    try {
        TDacProviders::CreateConnection("Fake");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Provider Fake is not registered");
    }
}

TEST(DataTypeInfos, RegistersEachCodeOnce) {
    EXPECT_TRUE(TDataTypeInfos::Register(90001, "Alpha", true, false));
    EXPECT_FALSE(TDataTypeInfos::Register(90001, "Other", false, false));
    ASSERT_NE(TDataTypeInfos::FindByCode(90001), nullptr);
    EXPECT_EQ(TDataTypeInfos::FindByCode(90001)->Name, "Alpha");
    EXPECT_EQ(TDataTypeInfos::FindByName("alpha", 90000, 90010)->Code, 90001);
    EXPECT_EQ(TDataTypeInfos::FindByName("alpha", 1, 10), nullptr);
}

TEST(DrvMetaData, ReadsRestrictions) {
    const TRestrictions r = {"TABLE_NAME= orders ", "index_name=ix"};
    EXPECT_EQ(TDrvMetaData::RestrictionValue(r, "table_name"), "orders");
    EXPECT_EQ(TDrvMetaData::RestrictionValue(r, "INDEX_NAME"), "ix");
    EXPECT_EQ(TDrvMetaData::RestrictionValue(r, "COLUMN_NAME"), "");
    try {
        TDrvMetaData::RequiredRestriction(r, "COLUMN_NAME");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "COLUMN_NAME restriction must be set");
    }
}
