#include <gtest/gtest.h>

#include "ULiteParserVirtual.h"

TEST(LiteParser, KeywordCodesAndQuotedNames) {
    TLiteParser p("CREATE TABLE [a \"b] (`c d` int, \"e]f\" text) ORDER LIMIT user Pragma");
    std::vector<std::pair<int, std::string>> tokens;
    std::string lexem;
    for (int code; (code = p.GetNext(lexem)) != lcEnd;) tokens.emplace_back(code, lexem);
    const std::vector<std::pair<int, std::string>> expected = {
        {lxCREATE, "CREATE"}, {lxTABLE, "TABLE"}, {lcIdent, "[a \"b]"}, {lxLeftBracket, "("},
        {lcIdent, "`c d`"}, {lcIdent, "int"}, {lxComma, ","}, {lcIdent, "\"e]f\""}, {lcIdent, "text"},
        {lxRightBracket, ")"}, {lxORDER, "ORDER"}, {lxLIMIT, "LIMIT"}, {lxUSER, "user"}, {lxPRAGMA, "Pragma"},
    };
    EXPECT_EQ(tokens, expected);
    const struct { const char* word; int code; } codes[] = {
        {"ALTER", 1000}, {"CREATE", 1001}, {"PRAGMA", 1002}, {"TRIGGER", 1003}, {"DROP", 1004}, {"DEFAULT", 1005},
        {"INDEX", 1006}, {"FOREIGN", 1007}, {"TABLE", 1008}, {"FIELD", 1009}, {"ADD", 1010}, {"UNIQUE", 1011},
        {"ORDER", 135}, {"DATE", 1012}, {"TYPE", 1013}, {"CHECK", 1014}, {"USER", 1015}, {"SELECT", 147},
        {"VALUES", 157}, {"primary", 0},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(p.KeywordCode(c.word), c.code);
    }
    EXPECT_TRUE(p.IsClauseLexem(lxLIMIT));
    EXPECT_TRUE(p.IsClauseLexem(lxWHERE));
    EXPECT_TRUE(p.IsClauseLexem(122));
    EXPECT_FALSE(p.IsClauseLexem(lxFROM));
}
