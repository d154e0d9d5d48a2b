// SQL scripts: the splitter of the script executor over arbitrary text, and the DBF
// provider's reading of each statement (what it does to the files, the text SQLite sees).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "UDBFStatement.h"
#include "UException.h"
#include "USqlExecutor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : script) lines += c == '\n';
    int line = 1;
    int number = 0;
    for (const auto& s : SplitSqlStatements(script)) {
        // Statements come in order, each of something, on a line of the script.
        if (s.Text.empty() || s.Number != ++number || s.Line < line || s.Line > lines) std::abort();
        line = s.Line;
        if (SqlStatementHead(s.Text).size() > 80 * 4 + 3) std::abort();
        try {
            ReadDBFStatement(s.Text);
        } catch (const Exception&) {
        }
        DBFTextForSQLite(s.Text);
    }
    return 0;
}
