// Functions and collations the program supplies to SQL: registration and replacement,
// argument and result conversion, failures reported as statement errors, UnicodeNoCase.
#include <gtest/gtest.h>

#include "VirtualTestUtil.h"

namespace {

TEST(LiteFunctions, RegisterCallAndReplace) {
    auto c = OpenVirtual();
    TSQLiteFunctionManager& fm = c->FunctionManager();
    fm.RegisterFunction("TWICE", 1, [](const TLiteFunctionArgs& a) { return TDacValue::FromInt(a[0].AsInt64() * 2); });
    EXPECT_EQ(Query(*c, "SELECT TWICE(21)"), std::vector<std::string>{"42"});
    fm.RegisterFunction("TWICE", 1, [](const TLiteFunctionArgs& a) { return TDacValue::FromInt(a[0].AsInt64() * 3); });
    EXPECT_EQ(fm.Count(), 1u);
    EXPECT_EQ(Query(*c, "SELECT TWICE(21)"), std::vector<std::string>{"63"});
    fm.RegisterFunction("TWICE", 2, [](const TLiteFunctionArgs& a) { return TDacValue::FromInt(a[0].AsInt64() + a[1].AsInt64()); });
    EXPECT_EQ(fm.Count(), 2u);
    EXPECT_EQ(Query(*c, "SELECT TWICE(1, 2), TWICE(1)"), std::vector<std::string>{"3|3"});
    fm.RegisterFunction("ARGS", -1, [](const TLiteFunctionArgs& a) { return TDacValue::FromInt(int64_t(a.size())); });
    EXPECT_EQ(Query(*c, "SELECT ARGS(), ARGS(1, 'a', NULL)"), std::vector<std::string>{"0|3"});
    fm.RemoveFunctionDesc(fm.FindFunctionDesc("ARGS", -1));
    EXPECT_EQ(Query(*c, "SELECT ARGS()").front().rfind("error:", 0), 0u);
    EXPECT_EQ(fm.FindFunctionDesc("twice", 1), nullptr);  // names compare exactly
}

TEST(LiteFunctions, ArgumentsAndResults) {
    auto c = OpenVirtual();
    TSQLiteFunctionManager& fm = c->FunctionManager();
    fm.RegisterFunction("KIND", 1, [](const TLiteFunctionArgs& a) {
        static const char* names[] = {"Empty", "Null", "Boolean", "Integer", "Float", "Currency", "DateTime", "String", "Bytes", "Blob"};
        return TDacValue::FromString(std::string(names[int(a[0].Kind())]) + ":" + a[0].AsString());
    });
    EXPECT_EQ(Query(*c, "SELECT KIND(5), KIND(2.5), KIND('\xC3\xA9'), KIND(x'4142'), KIND(NULL)"),
              std::vector<std::string>{"'Integer:5'|'Float:2.5'|'String:\xC3\xA9'|'Bytes:AB'|'Null:'"});
    fm.RegisterFunction("BIG", 0, [](const TLiteFunctionArgs&) { return TDacValue::FromInt(5000000000LL); });
    fm.RegisterFunction("DAY", 0, [](const TLiteFunctionArgs&) { return TDacValue::FromDateTime(EncodeDateTime(2024, 2, 3, 4, 5, 6, 0)); });
    fm.RegisterFunction("YES", 0, [](const TLiteFunctionArgs&) { return TDacValue::FromBool(true); });
    fm.RegisterFunction("RAW", 0, [](const TLiteFunctionArgs&) { return TDacValue::FromBytes(std::string("\0\1", 2)); });
    fm.RegisterFunction("NO_VALUE", 0, [](const TLiteFunctionArgs&) { return TDacValue::Null(); });
    EXPECT_EQ(Query(*c, "SELECT BIG(), typeof(BIG()), DAY(), YES(), RAW(), NO_VALUE()"),
              std::vector<std::string>{"5000000000|'integer'|'2024-02-03 04:05:06'|1|x0001|null"});
}

TEST(LiteFunctions, FailuresBecomeStatementErrors) {
    auto c = OpenVirtual();
    c->FunctionManager().RegisterFunction("FAIL", 1, [](const TLiteFunctionArgs& a) -> TDacValue {
        throw EConvertError("cannot convert " + a[0].AsString());
    });
    EXPECT_EQ(Query(*c, "SELECT FAIL('x')"), std::vector<std::string>{"error: cannot convert x"});
    try {
        c->ExecuteSQL("SELECT FAIL(7)");
        ADD_FAILURE() << "no error";
    } catch (const ESQLiteError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot convert 7"), std::string::npos) << e.what();
    }
}

TEST(LiteFunctions, AggregateAndReconnect) {
    auto c = OpenVirtual();
    int64_t sum = 0;
    c->FunctionManager().AddFunctionDesc(std::make_unique<TLiteFunctionDesc>(
        c.get(), [&](const TLiteFunctionArgs& a) { sum += a[0].AsInt64(); },
        [&]() {
            const int64_t r = sum;
            sum = 0;
            return TDacValue::FromInt(r);
        },
        1, "TOTAL_OF"));
    c->FunctionManager().RegisterFunction("ONE", 0, [](const TLiteFunctionArgs&) { return TDacValue::FromInt(1); });
    EXPECT_EQ(Query(*c, "WITH t(v) AS (VALUES (1), (2), (39)) SELECT TOTAL_OF(v) FROM t"), std::vector<std::string>{"42"});
    c->Disconnect();
    c->Connect("");
    EXPECT_EQ(Query(*c, "SELECT ONE()"), std::vector<std::string>{"1"});
}

TEST(LiteCollations, UnicodeNoCase) {
    auto c = OpenVirtual();
    EXPECT_EQ(Query(*c, "SELECT 'a' = 'A' COLLATE UnicodeNoCase, 'a' < 'B' COLLATE UnicodeNoCase, 'a' < 'B'"),
              std::vector<std::string>{"1|1|0"});
    EXPECT_EQ(UnicodeNoCaseCompare("abc", "ABC"), 0);
    EXPECT_EQ(UnicodeNoCaseCompare("abc", "ABD"), -1);
    EXPECT_EQ(UnicodeNoCaseCompare("abcd", "ABC"), 1);
    EXPECT_EQ(UnicodeNoCaseCompare("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);      // é, É
    EXPECT_EQ(UnicodeNoCaseCompare("\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\x90"), 0);       // да, ДА
    c->CollationManager().RegisterCollation("REVERSE", [](const std::string& a, const std::string& b) {
        return a < b ? 1 : a > b ? -1 : 0;
    });
    EXPECT_EQ(Query(*c, "WITH t(v) AS (VALUES ('a'), ('c'), ('b')) SELECT v FROM t ORDER BY v COLLATE REVERSE"),
              (std::vector<std::string>{"'c'", "'b'", "'a'"}));
    // A failing comparison falls back to byte order instead of crossing SQLite.
    c->CollationManager().RegisterCollation("BROKEN", [](const std::string&, const std::string&) -> int {
        throw Exception("broken");
    });
    EXPECT_EQ(Query(*c, "WITH t(v) AS (VALUES ('b'), ('a')) SELECT v FROM t ORDER BY v COLLATE BROKEN"),
              (std::vector<std::string>{"'a'", "'b'"}));
    c->Disconnect();
    c->Connect("");
    EXPECT_EQ(Query(*c, "WITH t(v) AS (VALUES ('a'), ('b')) SELECT v FROM t ORDER BY v COLLATE REVERSE"),
              (std::vector<std::string>{"'b'", "'a'"}));
    c->CollationManager().UnregisterCollation("BROKEN");
    EXPECT_EQ(Query(*c, "SELECT 'a' < 'b' COLLATE BROKEN").front().rfind("error:", 0), 0u);
    c->SetProp(prDefaultCollations, TDacValue::FromBool(false));
    EXPECT_EQ(Query(*c, "SELECT 'a' = 'A' COLLATE UnicodeNoCase").front().rfind("error:", 0), 0u);
}

}  // namespace
