// The installed engine of tag expressions.
#include "UDBFKeyExpression.h"

#include <mutex>

#include "UException.h"
#include "UFormat.h"

namespace {
std::mutex compilerLock;
TDBFKeyExpressionCompiler& Compiler() {
    static TDBFKeyExpressionCompiler compiler;
    return compiler;
}
}  // namespace

void SetKeyExpressionCompiler(TDBFKeyExpressionCompiler compiler) {
    std::lock_guard<std::mutex> guard(compilerLock);
    Compiler() = std::move(compiler);
}

std::unique_ptr<TDBFKeyExpression> CompileKeyExpression(const std::string& text,
                                                        const std::vector<std::string>& fieldNames) {
    TDBFKeyExpressionCompiler compiler;
    {
        std::lock_guard<std::mutex> guard(compilerLock);
        compiler = Compiler();
    }
    if (!compiler) throw EFormatError(Format("The expression %s cannot be evaluated: no expression engine is installed", text.c_str()));
    return compiler(text, fieldNames);
}
