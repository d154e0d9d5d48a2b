#include <gtest/gtest.h>

#include "USQLInfo.h"
#include "USQLParser.h"

namespace {

std::vector<std::pair<int, std::string>> Tokens(const std::string& text) {
    TSQLParser p(text);
    std::vector<std::pair<int, std::string>> out;
    std::string lexem;
    for (int code; (code = p.GetNext(lexem)) != lcEnd;) out.emplace_back(code, lexem);
    return out;
}

}  // namespace

TEST(SQLParser, ReadsTokensWithCodes) {
    const auto t = Tokens("select a, \"b c\" FROM t1 -- note\n where x = 'it''s' /* c */ and y<>1.5e3;");
    const std::vector<std::pair<int, std::string>> expected = {
        {lxSELECT, "select"}, {lcIdent, "a"}, {lxComma, ","}, {lcIdent, "\"b c\""}, {lxFROM, "FROM"},
        {lcIdent, "t1"}, {lxWHERE, "where"}, {lcIdent, "x"}, {lxEqual, "="}, {lcString, "'it''s'"},
        {lxAND, "and"}, {lcIdent, "y"}, {lcSymbol, "<>"}, {lcNumber, "1.5e3"}, {lxSemicolon, ";"},
    };
    EXPECT_EQ(t, expected);
}

TEST(SQLParser, KeepsBlanksAndCommentsWhenAsked) {
    TSQLParser p("a /*x*/ b");
    p.SetOmitBlank(false);
    p.SetOmitComment(false);
    std::string lexem;
    std::vector<int> codes;
    for (int c; (c = p.GetNext(lexem)) != lcEnd;) codes.push_back(c);
    EXPECT_EQ(codes, (std::vector<int>{lcIdent, lcBlank, lcComment, lcBlank, lcIdent}));
}

TEST(SQLParser, PositionsAndClauses) {
    TSQLParser p("SELECT x FROM t ORDER BY x");
    EXPECT_TRUE(p.ToLexem(lxFROM));
    EXPECT_EQ(p.PrevPos(), 9u);
    EXPECT_EQ(p.CurrPos(), 13u);
    EXPECT_TRUE(p.IsClauseLexem(lxORDER));
    EXPECT_TRUE(p.IsClauseLexem(122));
    EXPECT_FALSE(p.IsClauseLexem(lxLIMIT));
    EXPECT_FALSE(p.ToLexem(lxWHERE));
}

TEST(SQLInfo, QuotesNeededUnlessPlainName) {
    const struct { const char* name; bool needed; } cases[] = {
        {"abc", false}, {"_a1$", false}, {"A_B", false}, {"1abc", true}, {"a b", true},
        {"a-b", true}, {"", true}, {"\xc3\xa9t\xc3\xa9", true}, {"$a", true},
    };
    TSQLInfo info;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.QuotesNeeded(c.name), c.needed);
    }
    EXPECT_EQ(info.QuoteIfNeeded("a b"), "\"a b\"");
    EXPECT_EQ(info.UnQuote("\"a b\""), "a b");
    EXPECT_EQ(info.NormalizeName("\"my db\".\"tab\"", true), "\"my db\".tab");
}

TEST(SQLInfo, SplitsQualifiedNames) {
    TSQLInfo info;
    TSQLObjName n;
    info.SplitObjectName("cat.\"sch.x\".tab", n);
    EXPECT_EQ(n.Catalog, "cat");
    EXPECT_EQ(n.Schema, "sch.x");
    EXPECT_EQ(n.Name, "tab");
    info.SplitObjectName("tab", n);
    EXPECT_EQ(n.Schema, "");
    EXPECT_EQ(n.Name, "tab");
}

TEST(SQLInfo, FindsTablesOfSelects) {
    const struct { const char* sql; std::vector<std::string> tables; } cases[] = {
        {"SELECT * FROM a", {"a"}},
        {"SELECT * FROM a x, b AS y WHERE a.id = b.id", {"a", "b"}},
        {"SELECT * FROM s.a LEFT OUTER JOIN b ON a.id = b.id ORDER BY 1", {"s.a", "b"}},
        {"SELECT * FROM (SELECT * FROM c) q, d", {"d"}},  // a subquery is skipped whole
        {"SELECT * FROM (a JOIN b ON a.x = b.x) WHERE 1", {"a", "b"}},
        {"SELECT * FROM f(1), \"my t\" LIMIT 3", {"\"my t\""}},
        {"UPDATE a SET x = 1", {}},
    };
    TSQLInfo info;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TTablesInfo tables;
        info.ParseTablesInfo(c.sql, tables);
        std::vector<std::string> names;
        for (const auto& t : tables) names.push_back(t.TableName);
        EXPECT_EQ(names, c.tables);
    }
}
