#include <gtest/gtest.h>

#include "UDBFDBHelper.h"
#include "UException.h"

namespace {

TEST(DBHelper, BaseDialect) {
    TDBHelper helper;
    EXPECT_EQ(helper.QuoteName("A"), "A");
    EXPECT_EQ(helper.QuoteString("O'Neil"), "O''Neil");
    EXPECT_TRUE(helper.UseTransaction());
    EXPECT_EQ(helper.GetCommitCount(), 1000);
    EXPECT_EQ(helper.GetParamExpression("p_A_0", "int"), ":p_A_0");
    EXPECT_EQ(helper.GetQualifiedName(" dbo ", " T "), "dbo.T");
    EXPECT_EQ(helper.GetBlobTypeName(), "BLOB");
    EXPECT_EQ(helper.GetClobTypeName(), "CLOB");
    EXPECT_THROW(helper.NeedStringToDateFunction(), Exception);
    EXPECT_THROW(helper.GetUpsertSql("", "T", "A", {"A"}, {":p_A_0"}), Exception);
}

TEST(DBHelper, DBFQuotesInSquareBrackets) {
    TDBFDBHelper helper;
    EXPECT_EQ(helper.QuoteName("A"), "[A]");
    EXPECT_EQ(helper.QuoteName("[A]"), "[A]");
    EXPECT_EQ(helper.GetQualifiedName("", "T"), "[T]");
    EXPECT_EQ(helper.JoinQuotedNames({"A", "B"}), "[A],[B]");
    EXPECT_FALSE(helper.NeedStringToDateFunction());
    EXPECT_EQ(helper.GetStringToDateFunction(ftDate), "");
    EXPECT_EQ(helper.GetBlobTypeName(), "General");
    EXPECT_EQ(helper.GetClobTypeName(), "Memo");
    EXPECT_THROW(helper.GetUpsertSql("", "T", "A", {"A"}, {":p_A_0"}), Exception);
}

TEST(DBHelper, DBFQuotesEveryNameSoThatItRoundTrips) {
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"A", "[A]"},
        {"[A]", "[A]"},            // already quoted, as the dictionary hands names out
        {"[a]]b]", "[a]]b]"},      // quoted, with its "]" doubled
        {"a]b", "[a]]b]"},
        {"a[b", "[a[b]"},          // once left unquoted
        {"[a", "[[a]"},
        {"a]", "[a]]]"},
        {"[a]b]", "[[a]]b]]]"},    // not one pair of brackets
        {"it's \"q\"", "[it's \"q\"]"},
        {"\xC3\x9C" "ber", "[\xC3\x9C" "ber]"},
        {"", "[]"},
    };
    TDBFDBHelper helper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helper.QuoteName(c.name), c.quoted);
        // A name not quoted yet comes back whole.
        if (!IsBracketQuoted(c.name)) EXPECT_EQ(UnquoteDBFName(helper.QuoteName(c.name)), c.name);
    }
}

TEST(DBHelper, DBFRewritesTypesForOlderFormats) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"varchar(40)", "char(40)"}, {"varchar(255)", "char(254)"}, {"Varchar(254)", "char(254)"},
        {"datetime", "date"},        {"integer", "numeric"},        {"double", "numeric(20,6)"},
        {"float", "numeric(20,6)"},  {"float(20,6)", "numeric(20,6)"}, {"memo", "memo"},
        {"logical", "logical"},
    };
    TDBFDBHelper helper;
    helper.SetFormat("dfdBaseIII");
    TStringList list;
    for (const auto& c : cases) list.Add(std::string("F=") + c.in);
    helper.AdjustFieldTypes(list);
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.ValueFromIndex(i), cases[i].out) << cases[i].in;
}

TEST(DBHelper, DBFKeepsTypesForVisualFoxProAndWithoutDestination) {
    for (const char* format : {"dfAuto", "dfVisualFoxPro", ""}) {
        TDBFDBHelper helper;
        helper.SetFormat(format);
        TStringList list{"A=varchar(40)", "B=datetime", "C=float"};
        helper.AdjustFieldTypes(list);
        EXPECT_EQ(list.Text(), TStringList({"A=varchar(40)", "B=datetime", "C=float"}).Text()) << format;
    }
}

TEST(DBHelper, DBFReadsTheDestinationFormat) {
    TDBFDBHelper::SetDestinationFormatSource([] { return std::string("dfFoxPro2"); });
    TDBFDBHelper helper;
    TStringList list{"A=varchar(40)"};
    helper.AdjustFieldTypes(list);
    EXPECT_EQ(list.ValueFromIndex(0), "char(40)");
    TDBFDBHelper::SetDestinationFormatSource(nullptr);
}

}  // namespace
