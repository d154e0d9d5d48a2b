#include <gtest/gtest.h>

#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSTokenizer.h"

namespace {

// Kinds with their values: "44:0" a column, "52'Name'" a text, "26=1.5" a number.
std::string Describe(const TXLSTokenList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) {
        const TXLSToken& t = list.GetItems(i);
        if (!s.empty()) s += ' ';
        s += std::to_string(t.Kind);
        if (t.ValueType == xtvInteger) s += ":" + std::to_string(t.Int);
        if (t.ValueType == xtvText) s += "'" + t.Text + "'";
        if (t.ValueType == xtvFloat) s += Format("=%g", t.Float);
    }
    return s;
}

std::string Tokens(const std::string& text) {
    TXLSErrorManager errors;
    TXLSTokenizer tokenizer(errors);
    tokenizer.SetFormula(text);
    const auto list = tokenizer.Tokenize();
    return list ? Describe(*list) : std::string("<none>");
}

int ErrorCode(const std::string& text) {
    TXLSErrorManager errors;
    TXLSTokenizer tokenizer(errors);
    tokenizer.SetFormula(text);
    try {
        tokenizer.Tokenize();
    } catch (const EXLSError&) {
        return errors.LastError();
    }
    return 0;
}

}  // namespace

TEST(Tokenizer, TokenKindsAndValues) {
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"A1+B1", "44:0 46:0 30 44:1 46:0"},
        {"$A$1", "45:0 47:0"},
        {"A:C", "44:0 3 44:2"},
        {"$1:$3", "47:0 3 47:2"},
        {"10:12", "46:9 3 46:11"},
        {"$10:$12", "47:9 3 47:11"},
        {"A1:B2", "44:0 46:0 3 44:1 46:1"},
        {"XFD1048576", "44:16383 46:1048575"},
        {"XFE1", "52'XFE1'"},                 // past the last column: a name
        {"A1048577", "52'A1048577'"},         // past the last row: a name
        {"LOG10(2)", "53'LOG10' 26=2 8"},     // a function whose name looks like a cell
        {"SUM(A1)", "53'SUM' 44:0 46:0 8"},
        {"_xlfn.STDEV.S(A1:A3)", "53'_xlfn.STDEV.S' 44:0 46:0 3 44:0 46:2 8"},
        {"TBL1[Item]", "56'TBL1' 57'Item' 10"},
        {"A1 B1", "44:0 46:0 43:1 44:1 46:0"},
        {"SUM( A1 )", "53'SUM' 1:1 44:0 46:0 1:1 8"},
        {"=1", "35 26=1"},
        {"{1,2;3,4}", "24 26=1 2 26=2 4 26=3 2 26=4 25"},
        {"{1,-1}", "24 26=1 2 32 26=1 25"},   // a sign before any number of an array
        {"'My Sheet'!A1", "54'My Sheet' 6 44:0 46:0"},
        {"'Bob''s'!A1", "54'Bob's' 6 44:0 46:0"},  // doubled apostrophe
        {"Sheet1:Sheet3!A1", "54'Sheet1' 3 54'Sheet3' 6 44:0 46:0"},
        {"[1]Sheet1!A1", "55'1' 54'Sheet1' 6 44:0 46:0"},
        {"'[Book.xlsx]Sheet1'!A1", "55'Book.xlsx' 54'Sheet1' 6 44:0 46:0"},
        {"Sheet1!#REF!", "54'Sheet1' 6 16"},
        {"Sheet1!A:A", "54'Sheet1' 6 44:0 3 44:0"},
        {"Sheet1!1:1", "54'Sheet1' 6 46:0 3 46:0"},
        {"\"a\"\"b\"", "23'a\"b'"},
        {"#N/A", "19"},
        {"#REF!A1+#REF!$B$2:C3", "16 30 16"},  // a reference into a deleted sheet
        {"TRUE", "21"},
        {"TRUEX", "52'TRUEX'"},               // a name, not TRUE followed by X
        {"TRUE()", "53'TRUE' 8"},
        {"  A1", "1:2 44:0 46:0"},
        {"A1  ", "44:0 46:0"},                // trailing blanks no shorter than the rest
        {"SUM(A1) ", "53'SUM' 44:0 46:0 8 12:1"},
        {"Größe*2", "52'Größe' 28 26=2"},
        {"Лист!B2", "54'Лист' 6 44:1 46:1"},
        {"-A1%", "32 44:0 46:0 41"},
        {"1.5E+3", "26=1500"},
        {".5", "26=0.5"},
        {"1<>2", "26=1 36 26=2"},
        {"1>=2", "26=1 40 26=2"},
        {"Table1[[#Headers],[Unit Price]]", "56'Table1' 58'Headers' 2 57'Unit Price' 10"},
        {"Table1[@Qty]", "56'Table1' 58'This Row' 2 57'Qty' 10"},
        {"Table1[]", "56'Table1' 10"},
        {"[0]!Price", "55'0' 6 52'Price'"},
        {"", "<none>"},
        {"   ", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

TEST(Tokenizer, SyntaxErrors) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"#FOO+1", 4001},
        {"1E+", 4002},
        {"\"abc", 4004},
        {"{1,A1}", 4005},
        {"{1,2", 4005},
        {"SUM(1", 4007},
        {"'Sheet1!A1", 4013},
        {"'Sheet1'A1", 4013},
        {"'[Book]'!A1", 4012},   // "]" is the last character
        {"'[Book]:S'!A1", 4011},
        {"'[]S'!A1", 4012},
        {"1+?", 4006},
        {"-", 4008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorCode(c.text), c.code);
    }
}

TEST(Tokenizer, CollectedErrorsLeaveKindZeroTokens) {
    TXLSErrorManager errors;
    errors.SetSaveToList(true);
    TXLSTokenizer tokenizer(errors);
    tokenizer.SetFormula("1+?");
    const auto list = tokenizer.Tokenize();
    ASSERT_TRUE(list);
    EXPECT_TRUE(tokenizer.HadErrors());
    EXPECT_EQ(Describe(*list), "26=1 30 0");
    ASSERT_EQ(errors.Messages().size(), 1u);
    EXPECT_EQ(errors.Messages()[0].first, "E4006: Error in formula");
}
