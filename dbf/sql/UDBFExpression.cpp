// UDBFExpression.cpp — parsing, normalizing and calculating xBase key expressions.
#include "UDBFExpression.h"

#include <cmath>

#include "UDBFFunctions.h"
#include "UDBFParser.h"
#include "UDateTime.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

using K = TDacValueKind;
using TNode = std::unique_ptr<TDBFExpression>;

int OperatorCode(const std::string& lexem) {
    if (lexem == "*") return eoMultiply;
    if (lexem == "+") return eoAdd;
    if (lexem == "-") return eoSubtract;
    if (lexem == "/") return eoDivide;
    if (lexem == "<") return eoLess;
    if (lexem == "=") return eoEqual;
    if (lexem == ">") return eoGreater;
    return 0;
}

class TExpressionReader {
public:
    explicit TExpressionReader(const std::string& text) : lexer_(text) {}

    TNode ReadAll(TDBFExpression& root) { return Sequence(&root); }

private:
    int Next(std::string& lexem) {
        if (pushed_) {
            pushed_ = false;
            lexem = pushedLexem_;
            return pushedCode_;
        }
        const int code = lexer_.GetNext(lexem);
        pushedCode_ = code;
        pushedLexem_ = lexem;
        return code;
    }
    void PushBack() { pushed_ = true; }

    static bool IsEnclosing(const TDBFExpression* n) {
        return n->ExpressionType == etGroup || n->ExpressionType == etFunction || n->ExpressionType == etRoot;
    }

    // Reads tokens under `parent` until the end, a comma or a closing parenthesis.
    TNode Sequence(TDBFExpression* parent) {
        // Every nested sequence is a level of the tree, which the visitors walk recursively.
        struct TDepth {
            int& d;
            explicit TDepth(int& depth) : d(depth) {
                if (++d > kMaxDepth) {
                    --d;
                    throw Exception("Expression nested too deeply");
                }
            }
            ~TDepth() { --d; }
        } guard(depth_);
        TNode last;
        for (;;) {
            if (last && last->ForceBreak) {
                last->ForceBreak = false;
                return last;
            }
            std::string lexem;
            const int code = Next(lexem);
            if (code == lcEnd || code == lxComma) return last;
            if (code == lxLeftBracket) {
                auto group = std::make_unique<TDBFExpression>(parent, etGroup);
                if (TNode arg = Sequence(group.get())) group->Arguments.push_back(std::move(arg));
                last = std::move(group);
                continue;
            }
            if (code == lxRightBracket) {
                TDBFExpression* n = last ? last.get() : parent;
                while (n && !IsEnclosing(n)) {
                    n->ForceBreak = true;
                    n = n->Parent;
                }
                if (n) n->Closed = true;
                if (last) last->ForceBreak = false;
                return last;
            }
            if (const int op = OperatorCode(lexem); op != 0 && code != lcString && code != lcIdent) {
                auto node = std::make_unique<TDBFExpression>(parent, etOperation);
                node->ExpressionSubType = op;
                node->Value = TDacValue::FromString(lexem);
                if (last) last->Parent = node.get();
                node->Left = std::move(last);
                node->Right = Sequence(node.get());
                last = std::move(node);
                continue;
            }
            if (code >= 1000 && code <= 1046) {
                std::string next;
                const int after = Next(next);
                if (after == lxLeftBracket) {
                    auto fn = std::make_unique<TDBFExpression>(parent, etFunction);
                    fn->ExpressionSubType = code;
                    fn->Value = TDacValue::FromString(UpperCase(lexem));
                    while (!fn->Closed) {
                        const size_t before = lexer_.CurrPos();
                        TNode arg = Sequence(fn.get());
                        if (arg) fn->Arguments.push_back(std::move(arg));
                        if (!fn->Closed && lexer_.CurrPos() == before && !pushed_) break;  // end of text
                    }
                    last = std::move(fn);
                    continue;
                }
                PushBack();
                last = Field(parent, lexem);
                continue;
            }
            if (code == lcString || (code == lcIdent && !lexem.empty() && lexem[0] == '"')) {
                auto c = std::make_unique<TDBFExpression>(parent, etConstant);
                c->Value = TDacValue::FromString(lexem.size() >= 2 ? lexem.substr(1, lexem.size() - 2) : std::string());
                last = std::move(c);
                continue;
            }
            if (code == lcNumber) {
                auto c = std::make_unique<TDBFExpression>(parent, etConstant);
                int64_t i = 0;
                double f = 0;
                if (TryStrToInt64(lexem, i)) c->Value = TDacValue::FromInt(i);
                else if (TryStrToFloat(lexem, f, TFormatSettings::UsEnglish())) c->Value = TDacValue::FromFloat(f);
                else c->Value = TDacValue::FromString(lexem);
                last = std::move(c);
                continue;
            }
            if (code == lcIdent) {
                last = Field(parent, lexem);
                continue;
            }
            // Any other token is skipped.
        }
    }

    TNode Field(TDBFExpression* parent, std::string name) {
        for (;;) {
            std::string lexem;
            const int code = Next(lexem);
            if (code == lxPoint || code == lcIdent) {
                name += lexem;
                continue;
            }
            if (code == lxLeftBracket) throw Exception("Unknown function " + name);
            PushBack();
            break;
        }
        auto f = std::make_unique<TDBFExpression>(parent, etField);
        f->Value = TDacValue::FromString(name);
        f->Fields.push_back(name);
        for (TDBFExpression* p = parent; p; p = p->Parent) p->Fields.push_back(name);
        return f;
    }

    static constexpr int kMaxDepth = 200;
    TDBFExprParser lexer_;
    int depth_ = 0;
    bool pushed_ = false;
    int pushedCode_ = 0;
    std::string pushedLexem_;
};

bool IsOrdinal(const TDacValue& v) { return v.Kind() == K::Integer || v.Kind() == K::Boolean; }

std::string AsText(const TDacValue& v) {
    if (v.Kind() == K::DateTime) {
        const TDateParts p = DecodeDateTime(v.AsDateTime());
        return Format("%04d%02d%02d", p.Year, p.Month, p.Day);
    }
    if (v.Kind() == K::Float) return FloatToStr(v.AsFloat(), TFormatSettings::UsEnglish());
    return v.AsString();
}

char ResultTypeOf(const TDacValue& v) {
    switch (v.Kind()) {
    case K::String: return 'C';
    case K::Integer: case K::Float: case K::Currency: case K::DateTime: case K::Boolean: return 'N';
    default: return 0;
    }
}

}  // namespace

std::unique_ptr<TDBFExpression> TDBFExpressionParserExt::Parse(const std::string& expression) {
    TDBFExpression root(etRoot);
    TExpressionReader reader(expression);
    TNode top = reader.ReadAll(root);
    if (!top) return top;
    top->Parent = nullptr;
    top->Fields = root.Fields;
    return top;
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitExpression(std::unique_ptr<TDBFExpression> node) {
    if (!node) throw Exception("Invalid expression");
    switch (node->ExpressionType) {
    case etRoot: case etGroup: return VisitGroup(std::move(node));
    case etField: return VisitField(std::move(node));
    case etConstant: return VisitConstant(std::move(node));
    case etOperation: return VisitOperation(std::move(node));
    case etFunction: return VisitFunction(std::move(node));
    default: throw Exception("Invalid expression");
    }
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitGroup(std::unique_ptr<TDBFExpression> node) {
    for (auto& a : node->Arguments) {
        a = VisitExpression(std::move(a));
        a->Parent = node.get();
    }
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitFunction(std::unique_ptr<TDBFExpression> node) {
    return VisitGroup(std::move(node));
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    if (node->Left) {
        node->Left = VisitExpression(std::move(node->Left));
        node->Left->Parent = node.get();
    }
    if (node->Right) {
        node->Right = VisitExpression(std::move(node->Right));
        node->Right->Parent = node.get();
    }
    return node;
}

// ---------------------------------------------------------------------------------------

namespace {

// Binding strength: * and / before + and -, those before the comparisons.
int Level(const TDBFExpression& op) {
    switch (op.ExpressionSubType) {
    case eoMultiply: case eoDivide: return 2;
    case eoAdd: case eoSubtract: return 1;
    default: return 0;
    }
}

// Rebuilds a chain of operands and operators by precedence climbing; operators of one level
// take their operands from the left.
class TChainBuilder {
public:
    TChainBuilder(std::vector<TNode>& operands, std::vector<TNode>& ops) : operands_(operands), ops_(ops) {}

    TNode Climb(int minLevel) {
        TNode left = std::move(operands_[nextOperand_++]);
        while (nextOp_ < ops_.size() && Level(*ops_[nextOp_]) >= minLevel) {
            TNode op = std::move(ops_[nextOp_++]);
            TNode right = Climb(Level(*op) + 1);
            op->Fields.clear();
            for (TNode* side : {&left, &right}) {
                if (!*side) continue;
                (*side)->Parent = op.get();
                op->Fields.insert(op->Fields.end(), (*side)->Fields.begin(), (*side)->Fields.end());
            }
            op->Left = std::move(left);
            op->Right = std::move(right);
            left = std::move(op);
        }
        return left;
    }

private:
    std::vector<TNode>& operands_;
    std::vector<TNode>& ops_;
    size_t nextOperand_ = 0;
    size_t nextOp_ = 0;
};

}  // namespace

std::unique_ptr<TDBFExpression> TDBFExpressionNormalizer::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    if (!node->Left) return TDBFExpressionVisitor::VisitOperation(std::move(node));
    // The parser leaves `a op b op c` leaning right, as a op (b op c): take the chain apart.
    TDBFExpression* parent = node->Parent;
    std::vector<TNode> operands, ops;
    TNode rest = std::move(node);
    while (rest && rest->ExpressionType == etOperation && rest->Left) {
        operands.push_back(std::move(rest->Left));
        TNode right = std::move(rest->Right);
        ops.push_back(std::move(rest));
        rest = std::move(right);
    }
    operands.push_back(std::move(rest));
    for (TNode& operand : operands)
        if (operand) operand = VisitExpression(std::move(operand));
    TNode top = TChainBuilder(operands, ops).Climb(0);
    top->Parent = parent;
    return top;
}

// ---------------------------------------------------------------------------------------

TDBFExpression& TDBFExpressionCalculator::CalculateExpression(void* sender, TDBFExpression& expression,
                                                              const TVirtualValue& value, int fieldNo,
                                                              TOnGetDBFValue onGetValue) {
    sender_ = sender;
    value_ = value;
    fieldNo_ = fieldNo;
    onGetValue_ = std::move(onGetValue);
    Eval(expression);
    return expression;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitExpression(std::unique_ptr<TDBFExpression> node) {
    if (!node) throw Exception("Invalid expression");
    Eval(*node);
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitGroup(std::unique_ptr<TDBFExpression> node) {
    Eval(*node);
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitField(std::unique_ptr<TDBFExpression> node) {
    Eval(*node);
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitConstant(std::unique_ptr<TDBFExpression> node) {
    Eval(*node);
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    Eval(*node);
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitFunction(std::unique_ptr<TDBFExpression> node) {
    Eval(*node);
    return node;
}

// Evaluates in place: the tree keeps its shape and ownership whatever happens.
void TDBFExpressionCalculator::Eval(TDBFExpression& node) {
    switch (node.ExpressionType) {
    case etRoot: case etGroup:
        for (auto& a : node.Arguments) Eval(*a);
        node.Result = node.Arguments.empty() ? TDacValue::Null() : node.Arguments.front()->Result;
        break;
    case etField:
        if (onGetValue_) node.Result = onGetValue_(value_, fieldNo_, node.Value.AsString());
        break;
    case etConstant: node.Result = node.Value; break;
    case etOperation: EvalOperation(node); break;
    case etFunction: {
        for (auto& a : node.Arguments) Eval(*a);
        node.Result = TDacValue::Null();
        const TDBFFunctionInfo* info =
            TDBFFunctions::Instance().Find(node.ExpressionSubType, int(node.Arguments.size()));
        if (!info)
            throw Exception(Format("Function %s does not take %d arguments", node.Value.AsString().c_str(),
                                   int(node.Arguments.size())));
        std::vector<TDacValue> args;
        for (const auto& a : node.Arguments) args.push_back(a->Result);
        node.Result = TDBFFunctions::Instance().Execute(*info, args);
        break;
    }
    default: throw Exception("Invalid expression");
    }
    node.ResultType = ResultTypeOf(node.Result);
}

void TDBFExpressionCalculator::EvalOperation(TDBFExpression& node) {
    const int op = node.ExpressionSubType;
    if (!node.Left || !node.Right) throw Exception("Invalid expression");
    Eval(*node.Left);
    Eval(*node.Right);
    node.Result = TDacValue::Null();
    const TDacValue& a = node.Left->Result;
    const TDacValue& b = node.Right->Result;
    if (a.IsNull() || b.IsNull() || op == eoLess || op == eoGreater) return;
    const char* what = op == eoMultiply ? "Invalid arguments for multiplication"
                       : op == eoAdd     ? "Invalid arguments for addition"
                       : op == eoSubtract ? "Invalid arguments for substraction"
                       : op == eoDivide  ? "Invalid arguments for division"
                                         : "Invalid arguments for comparison";
    const bool text = a.Kind() == K::String || b.Kind() == K::String;
    const bool isFloat = !text && (a.Kind() == K::Float || b.Kind() == K::Float);
    const bool integer = !text && !isFloat && IsOrdinal(a) && IsOrdinal(b);
    if (integer) {
        const int64_t x = a.AsInt64(), y = b.AsInt64();
        int64_t r = 0;
        bool overflow = false;
        switch (op) {
        case eoMultiply: overflow = __builtin_mul_overflow(x, y, &r); break;
        case eoAdd: overflow = __builtin_add_overflow(x, y, &r); break;
        case eoSubtract: overflow = __builtin_sub_overflow(x, y, &r); break;
        default: break;
        }
        if (overflow)
            throw EConvertError(Format("%lld %s %lld is outside the range of a 64-bit integer in a key expression",
                                       (long long)x, node.Value.AsString().c_str(), (long long)y));
        switch (op) {
        case eoMultiply: case eoAdd: case eoSubtract: node.Result = TDacValue::FromInt(r); return;
        case eoDivide:
            if (y == 0) throw EConvertError("Division by zero in a key expression");
            node.Result = TDacValue::FromFloat(double(x) / double(y));
            return;
        default: node.Result = TDacValue::FromBool(x == y); return;
        }
    }
    if (isFloat) {
        auto num = [&](const TDacValue& v) {
            if (IsOrdinal(v) || v.Kind() == K::Float || v.Kind() == K::Currency) return v.AsFloat();
            throw Exception(what);
        };
        const double x = num(a), y = num(b);
        double r = 0;
        switch (op) {
        case eoMultiply: r = x * y; break;
        case eoAdd: r = x + y; break;
        case eoSubtract: r = x - y; break;
        case eoDivide:
            if (y == 0) throw EConvertError("Division by zero in a key expression");
            r = x / y;
            break;
        default: node.Result = TDacValue::FromBool(x == y); return;
        }
        if (!std::isfinite(r) && std::isfinite(x) && std::isfinite(y))
            throw EConvertError(Format("%s %s %s is outside the range of a number in a key expression",
                                       FloatToStr(x, TFormatSettings::UsEnglish()).c_str(), node.Value.AsString().c_str(),
                                       FloatToStr(y, TFormatSettings::UsEnglish()).c_str()));
        node.Result = TDacValue::FromFloat(r);
        return;
    }
    const std::string x = AsText(a), y = AsText(b);
    if (op == eoAdd) node.Result = TDacValue::FromString(x + y);
    else if (op == eoEqual) node.Result = TDacValue::FromBool(x == y);
    else throw Exception(what);
}
