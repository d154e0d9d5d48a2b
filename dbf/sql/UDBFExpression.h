// UDBFExpression.h — xBase key expressions such as UPPER(NAME) or DTOS(BIRTH)+STR(ID,5):
// the parser builds a tree of fields, constants, operations, functions and groups; the
// normalizer gives "*" and "/" precedence over "+" and "-"; the calculator evaluates the
// tree for the record being written, asking a callback for field values.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UDacValue.h"
#include "UVirtualValue.h"

enum TDBFExpressionType { etNone, etRoot, etGroup, etGroupEnd, etField, etConstant, etOperation, etFunction, etComma };
enum TParseStage { psNone, psLeft, psRight, psFunction, psComplete };

// Operator codes of the expression lexer.
constexpr int eoMultiply = 10, eoAdd = 11, eoSubtract = 13, eoDivide = 15, eoLess = 18, eoEqual = 19, eoGreater = 20;

class TDBFExpression {
public:
    TDBFExpression() = default;
    explicit TDBFExpression(TDBFExpressionType type) : ExpressionType(type) {}
    TDBFExpression(TDBFExpression* parent, TDBFExpressionType type) : Parent(parent), ExpressionType(type) {}

    TDBFExpression* Parent = nullptr;
    std::string Text;
    TDBFExpressionType ExpressionType = etNone;
    int ExpressionSubType = 0;  // operator code, or function code
    char ResultType = 0;        // 'C' text, 'N' number or date, 0 other
    TDacValue Value;            // field name, constant, operator or function name
    TDacValue Result;           // the last computed value
    std::unique_ptr<TDBFExpression> Left, Right;
    std::vector<std::string> Fields;  // every field name of the subtree, in order
    std::vector<std::unique_ptr<TDBFExpression>> Arguments;
    TParseStage Stage = psNone;
    int FieldNo = -1;
    bool ForceBreak = false;
    bool Closed = false;
};

class TDBFExpressionParserExt {
public:
    // The tree of an expression text; "Unknown function NAME" for NAME( where NAME is no
    // xBase function. Null for an empty text.
    static std::unique_ptr<TDBFExpression> Parse(const std::string& expression);
};

class TDBFExpressionVisitor {
public:
    virtual ~TDBFExpressionVisitor() = default;
    // Visits a node and answers the node that takes its place ("Invalid expression" for a
    // node of a kind that is not visited).
    virtual std::unique_ptr<TDBFExpression> VisitExpression(std::unique_ptr<TDBFExpression> node);

protected:
    virtual std::unique_ptr<TDBFExpression> VisitGroup(std::unique_ptr<TDBFExpression> node);
    virtual std::unique_ptr<TDBFExpression> VisitField(std::unique_ptr<TDBFExpression> node) { return node; }
    virtual std::unique_ptr<TDBFExpression> VisitConstant(std::unique_ptr<TDBFExpression> node) { return node; }
    virtual std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node);
    virtual std::unique_ptr<TDBFExpression> VisitFunction(std::unique_ptr<TDBFExpression> node);
};

// Regroups the parser's operator chains by precedence, operators of one level from the left:
// A * (B + C) as the parser leaves it becomes (A * B) + C, and A - (B - C) becomes (A - B) - C.
class TDBFExpressionNormalizer : public TDBFExpressionVisitor {
protected:
    std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node) override;
};

// The value of the named field for the record being written.
using TOnGetDBFValue = std::function<TDacValue(const TVirtualValue& value, int fieldNo, const std::string& fieldName)>;

class TDBFExpressionCalculator : public TDBFExpressionVisitor {
public:
    // Evaluates the tree; the top node's Result and ResultType hold the outcome.
    TDBFExpression& CalculateExpression(void* sender, TDBFExpression& expression, const TVirtualValue& value,
                                        int fieldNo, TOnGetDBFValue onGetValue);
    std::unique_ptr<TDBFExpression> VisitExpression(std::unique_ptr<TDBFExpression> node) override;

protected:
    std::unique_ptr<TDBFExpression> VisitGroup(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitField(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitConstant(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitFunction(std::unique_ptr<TDBFExpression> node) override;

private:
    void Eval(TDBFExpression& node);
    void EvalOperation(TDBFExpression& node);

    void* sender_ = nullptr;
    TOnGetDBFValue onGetValue_;
    TVirtualValue value_;
    int fieldNo_ = -1;
};
