// Tests of the DBF lexers and the xBase key expressions.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "UDBFExpression.h"
#include "UDBFFunctions.h"
#include "UDBFParser.h"
#include "UException.h"

namespace {

TDacValue Eval(const std::string& text, const std::map<std::string, TDacValue>& fields = {}, char* type = nullptr) {
    auto tree = TDBFExpressionParserExt::Parse(text);
    if (!tree) throw Exception("empty");
    TDBFExpressionNormalizer normalizer;
    tree = normalizer.VisitExpression(std::move(tree));
    TDBFExpressionCalculator calc;
    TDBFExpression& top = calc.CalculateExpression(nullptr, *tree, TVirtualValue(), -1,
                                                    [&](const TVirtualValue&, int, const std::string& name) {
                                                        auto it = fields.find(name);
                                                        return it == fields.end() ? TDacValue::Null() : it->second;
                                                    });
    if (type) *type = top.ResultType;
    return top.Result;
}

}  // namespace

TEST(DBFLexers, KeywordCodes) {
    TDBFParser p("CREATE table x NOT null PACK zap");
    std::string lexem;
    const int expected[] = {dkCREATE, dkTABLE, lcIdent, dkNOT, dkNULL, dkPACK, dkZAP, lcEnd};
    for (int code : expected) EXPECT_EQ(p.GetNext(lexem), code) << lexem;
    TDBFExprParser e("upper(name) + Log10 AND");
    const int exprCodes[] = {fcUpper, lxLeftBracket, lcIdent, lxRightBracket};
    for (int code : exprCodes) EXPECT_EQ(e.GetNext(lexem), code) << lexem;
    e.GetNext(lexem);  // +
    EXPECT_EQ(e.GetNext(lexem), fcLog10);
    EXPECT_EQ(e.GetNext(lexem), lcIdent);  // AND is no keyword in expressions
    EXPECT_EQ(TDBFExprParser::FunctionKeywords().size(), 47u);
}

TEST(DBFExpression, ParseTrees) {
    auto one = TDBFExpressionParserExt::Parse("NAME");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->ExpressionType, etField);
    EXPECT_EQ(one->Fields, std::vector<std::string>{"NAME"});
    auto fn = TDBFExpressionParserExt::Parse("UPPER(NAME)");
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn->ExpressionType, etFunction);
    EXPECT_EQ(fn->ExpressionSubType, fcUpper);
    ASSERT_EQ(fn->Arguments.size(), 1u);
    EXPECT_EQ(fn->Arguments[0]->ExpressionType, etField);
    EXPECT_EQ(fn->Fields, std::vector<std::string>{"NAME"});
    auto left = TDBFExpressionParserExt::Parse("LEFT");
    EXPECT_EQ(left->ExpressionType, etField);
    try {
        TDBFExpressionParserExt::Parse("FOO(1)");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown function FOO");
    }
}

TEST(DBFExpression, Calculation) {
    const std::map<std::string, TDacValue> f = {
        {"A", TDacValue::FromInt(2)}, {"B", TDacValue::FromInt(3)}, {"C", TDacValue::FromInt(4)},
        {"NAME", TDacValue::FromString("Y")}, {"ID", TDacValue::FromInt(42)},
        {"BIRTH", TDacValue::FromString("2001-02-03")}};
    EXPECT_EQ(Eval("A*B+C", f).AsInt64(), 10);
    // Operators of one level work from the left; * and / bind before + and -.
    const struct { const char* text; int64_t value; } chains[] = {
        {"A-B-C", (2 - 3) - 4},
        {"A-B+C", (2 - 3) + 4},
        {"A-B-C-A", ((2 - 3) - 4) - 2},
        {"A+B*C-A", 2 + 3 * 4 - 2},
        {"A*B+C-A", 2 * 3 + 4 - 2},
        {"A-B*C-A", 2 - 3 * 4 - 2},
        {"C*B-A*A", 4 * 3 - 2 * 2},
        {"A-(B-C)", 2 - (3 - 4)},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text, f).AsInt64(), c.value);
    }
    EXPECT_DOUBLE_EQ(Eval("C/B/A", f).AsFloat(), 4.0 / 3.0 / 2.0);
    auto tree = TDBFExpressionParserExt::Parse("A-B-C");
    tree = TDBFExpressionNormalizer().VisitExpression(std::move(tree));
    EXPECT_EQ(tree->Fields, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Eval("(A-B)-C", f).AsInt64(), (2 - 3) - 4);
    char type = 0;
    EXPECT_EQ(Eval("'X'+NAME", f, &type).AsString(), "XY");
    EXPECT_EQ(type, 'C');
    EXPECT_DOUBLE_EQ(Eval("1+2.5").AsFloat(), 3.5);
    EXPECT_EQ(Eval("1+'2'").AsString(), "12");
    EXPECT_TRUE(Eval("A+MISSING", f).IsNull());
    EXPECT_EQ(Eval("DTOS(BIRTH)+STR(ID,5)", f).AsString(), "20010203   42");
    EXPECT_EQ(Eval("UPPER(SUBSTR('abcdef', 2, 3))").AsString(), "BCD");
    // Integer arithmetic up to the edge of 64 bits stays exact.
    EXPECT_EQ(Eval("9223372036854775806+1").AsInt64(), INT64_MAX);
    EXPECT_EQ(Eval("(0-9223372036854775807)-1").AsInt64(), INT64_MIN);
    EXPECT_THROW(Eval("'a'*2"), Exception);
    EXPECT_THROW(Eval("MOD(A, 0)", f), Exception);
    // Results outside a 64-bit integer or a double are errors, never wrapped numbers.
    for (const char* e : {"UAP2222222222*22222222222", "9223372036854775807+1", "(0-9223372036854775807)-2",
                          "9223372036854775807*2",
                          "A*4611686018427387904", "1.0e300*1e300", "(0-1.0e308)-1e308"}) {
        SCOPED_TRACE(e);
        try {
            Eval(e, {{"A", TDacValue::FromInt(2)}, {"UAP2222222222", TDacValue::FromInt(2222222222)}});
            ADD_FAILURE() << "gave a result";
        } catch (const Exception& x) {
            EXPECT_NE(std::string(x.what()).find("is outside the range of"), std::string::npos) << x.what();
        }
    }
    EXPECT_EQ(Eval("A*4611686018427387903", {{"A", TDacValue::FromInt(2)}}).AsInt64(), INT64_MAX - 1);
    EXPECT_THROW(TDBFExpressionParserExt::Parse(std::string(5000, '(') + "1"), Exception);
    EXPECT_THROW(TDBFExpressionParserExt::Parse("1" + std::string(5000, '+')), Exception);
}
