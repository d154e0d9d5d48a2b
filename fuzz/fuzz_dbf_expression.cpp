// Fuzz target: xBase key expressions as index files carry them, parsed, normalized and
// calculated against a record whose every field reads as a short text or a number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UDBFExpression.h"
#include "UException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto tree = TDBFExpressionParserExt::Parse(text);
        if (!tree) return 0;
        TDBFExpressionNormalizer normalizer;
        tree = normalizer.VisitExpression(std::move(tree));
        TDBFExpressionCalculator calc;
        calc.CalculateExpression(nullptr, *tree, TVirtualValue(), -1,
                                 [](const TVirtualValue&, int, const std::string& name) {
                                     return name.size() % 2 ? TDacValue::FromString(name) : TDacValue::FromInt(int64_t(name.size()));
                                 });
    } catch (const Exception&) {
    }
    return 0;
}
