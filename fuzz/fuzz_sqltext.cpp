// The text of an SQL file as a query window prepares it: DEFINE values and placeholders, macros,
// and the statements of a script, over arbitrary bytes. Each statement must lie inside the text
// and the prepared text can only grow by the values put in.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "UDefinedValuesParser.h"
#include "USqlRunner.h"
#include "USqlScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const TSqlStatement& statement : SplitSqlStatements(text))
        if (statement.Text.size() > size || statement.Line < 1 || statement.FirstLine().empty()) std::abort();
    int asked = 0;
    const std::string prepared = PrepareSqlText(text, [&](const std::string&, const std::string&, std::string& value) {
        value = "v";
        return ++asked % 2 == 0;
    });
    // Every macro is asked once, and a value is at most a word of the text.
    if (asked > int(size) || prepared.size() > size * (size + 1)) std::abort();
    IsQueryText(prepared);
    CountsQueryRows(prepared);
    std::string words = text;
    TextParamStr(words, TextParamCount(words));
    return 0;
}
