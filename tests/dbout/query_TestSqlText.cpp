// The text of a query window before it runs: DEFINE values and their placeholders, the word
// splitting of a DEFINE line, the "&name" macros asked from the user, the statements of a
// script with their numbers and lines, and which texts are queries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "UDefinedValuesParser.h"
#include "USqlRunner.h"
#include "USqlScript.h"

namespace {

std::string Defined(std::string text) {
    TDefinedValuesParser parser(text);
    parser.ParseDefines();
    parser.ReplaceMacros();
    return text;
}

std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const auto& item : items) joined += (joined.empty() ? "" : ",") + item;
    return joined;
}

}  // namespace

TEST(DefinedValues, SplitsWordsAsACommandLine) {
    const struct {
        const char* text;
        int count;         // words after the first
        const char* word;  // word 1
    } cases[] = {
        {"DEFINE a=1 b=2", 2, "a=1"},
        {"DEFINE\tname=\"A B\"  x", 2, "name=A B"},    // a quoted stretch keeps its blank
        {"  \"\" \"\"DEFINE  a", 1, "a"},              // pairs of quotes before a word are skipped
        {"DEFINE", 0, ""},
        {"", 0, ""},
        {"DEFINE a=\"open", 1, "a=open"},              // an unclosed quote runs to the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextParamCount(c.text), c.count);
        EXPECT_EQ(TextParamStr(c.text, 1), c.word);
        EXPECT_EQ(TextParamStr(c.text, 5), "");
    }
    std::string word;
    EXPECT_EQ(NextTextParam("ab  cd", 2, word), 6u);
    EXPECT_EQ(word, "cd");
}

TEST(DefinedValues, ReplaceWholePlaceholdersOfDefinedNames) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DEFINE tab = orders\nselect * from &&tab", "DEFINE tab = orders\nselect * from orders"},
        // Only whole names: &&tabx is another name, which has no value.
        {"DEFINE tab=ord\nselect * from &&tabx, &&tab", "DEFINE tab=ord\nselect * from &&tabx, ord"},
        {"select * from &&x", "select * from &&x"},
        // Two blanks each side leave one each side after the closing up: nothing is defined.
        {"DEFINE tab  =  orders\nselect * from &&tab", "DEFINE tab  =  orders\nselect * from &&tab"},
        {"DEFINE who=\"A B\"\nselect '&&who'", "DEFINE who=\"A B\"\nselect 'A B'"},
        {"DEFINE Tab=orders\nselect * from &&TAB", "DEFINE Tab=orders\nselect * from orders"},
        {"DEFINE a=1 b=2\nselect &&a + &&b", "DEFINE a=1 b=2\nselect 1 + 2"},
        {"DEFINE a=1\nDEFINE a=2\nselect &&a", "DEFINE a=1\nDEFINE a=2\nselect 1"},  // the first value holds
        {"DEFINE t=x\nselect &&t||'s'", "DEFINE t=x\nselect x||'s'"},                // "|" ends a name
        {"DEFINE e=\nselect '&&e'", "DEFINE e=\nselect ''"},
        // A value is not read again for placeholders.
        {"DEFINE a=&&b b=2\nselect &&a", "DEFINE a=2 b=2\nselect &&b"},
        // DEFINE must be the line's first word, in capitals.
        {"select 'UNDEFINED x=1', &&x from t", "select 'UNDEFINED x=1', &&x from t"},
        {"define x=1\nselect &&x", "define x=1\nselect &&x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Defined(c.text), c.expected);
    }
}

TEST(DefinedValues, KeepTheirOrderAndLeaveLineNumbersWhenRemoved) {
    std::string text = "DEFINE b=2 a=1 plain\n  DEFINE c=3\r\nselect &&a\nDEFINE";
    TDefinedValuesParser parser(text);
    parser.ParseDefines();
    EXPECT_EQ(parser.Values().Join(";"), "b=2;a=1;c=3");
    parser.RemoveDefines();
    EXPECT_EQ(text, "\n\nselect &&a\n");
    EXPECT_EQ(parser.AskValue("x"), "");  // no input box installed
}

TEST(SqlMacros, AreSingleAmpersandNamesOutsideQuotesAndComments) {
    const std::string text =
        "select * from t where a = &val and b = '&quoted' and c = &&def and d = &Val\n"
        "  -- &comment\n /* &block */ and e = \"&ident\" and f = [&br] and g = &other_1 and h = &&&x and i = 5&3";
    EXPECT_EQ(Join(FindSqlMacros(text)), "val,other_1");
    EXPECT_EQ(Join(FindSqlMacros("a&b")), "b");
    EXPECT_EQ(ApplySqlMacros("x = &Val and y = '&val' and z = &w", {{"val", "42"}}), "x = 42 and y = '&val' and z = &w");
}

TEST(SqlMacros, AreAskedOncePerNameAfterTheDefinesAndACancelGivesEmpty) {
    std::vector<std::string> asked;
    const TAskValue ask = [&](const std::string& caption, const std::string& prompt, std::string& value) {
        asked.push_back(caption + "|" + prompt);
        if (prompt.find("\"who\"") != std::string::npos) return false;  // cancelled
        value = "7";
        return true;
    };
    const std::string prepared =
        PrepareSqlText("DEFINE t=orders\nselect * from &&t where id = &id or id = &ID or name = &who", ask);
    EXPECT_EQ(prepared, "\nselect * from orders where id = 7 or id = 7 or name = ");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Set Value|Enter value for \"id\"");
    EXPECT_EQ(asked[1], "Set Value|Enter value for \"who\"");
    // Without an input box every macro is empty; a text without macros asks nothing.
    EXPECT_EQ(PrepareSqlText("select &a", nullptr), "select ");
    asked.clear();
    EXPECT_EQ(PrepareSqlText("select 'a&b' && c", ask), "select 'a&b' && c");
    EXPECT_TRUE(asked.empty());
}

TEST(SqlStatements, SplitOutsideQuotesAndCommentsWithTheirLines) {
    const std::string text =
        "update a set x = 'p;q';\n"
        "-- a note; with a semicolon\n"
        "\n"
        "  insert into [b;c] values (1) /* ; */ ;;\n"
        "/* only a comment */;\n"
        "delete from \"d;e\"";
    const auto statements = SplitSqlStatements(text);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].Text, "update a set x = 'p;q'");
    EXPECT_EQ(statements[0].Number, 1);
    EXPECT_EQ(statements[0].Line, 1);
    EXPECT_EQ(statements[1].Text, "insert into [b;c] values (1) /* ; */");
    EXPECT_EQ(statements[1].Number, 2);
    EXPECT_EQ(statements[1].Line, 4);
    EXPECT_EQ(statements[2].Text, "delete from \"d;e\"");
    EXPECT_EQ(statements[2].Number, 3);
    EXPECT_EQ(statements[2].Line, 6);
    EXPECT_TRUE(SplitSqlStatements(" ;\n-- nothing").empty());

    TSqlStatement multi{"\n  update t\n set x = 1", 4, 9};
    EXPECT_EQ(multi.FirstLine(), "update t");
    EXPECT_EQ(StatementErrorText(multi, "no such table: t"), "Statement 4 (line 9): update t\nno such table: t");
}

TEST(SqlStatements, QueriesStartWithSelectOrPragma) {
    const struct {
        const char* text;
        bool query, counted;
    } cases[] = {
        {"  \n SELECT * from t", true, true},
        {"select * from t pivot (x)", true, false},
        {"PRAGMA table_info(t)", true, false},
        {"with x as (select 1) select * from x", false, true},  // a script, whose rows still show
        {"selection", false, true},
        {"update t set a = 1", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsQueryText(c.text), c.query);
        EXPECT_EQ(CountsQueryRows(c.text), c.counted);
    }
}
