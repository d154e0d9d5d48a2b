// The formatted texts of the first sheet of corpus workbooks against the CSV files that
// LibreOffice Calc wrote from them ("data/formatted/<book>.csv": UTF-8, comma-separated,
// cells as shown, US English formats), made once on a developer's machine with
//   soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true'
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UCorvasse5.h"
#include "UException.h"
#include "UXLSCellMMU.h"
#include "UXc12DataWorksheet.h"

namespace fs = std::filesystem;

namespace {

// RFC 4180 records: quoted fields may hold commas, quotes (doubled) and line breaks.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace

TEST(FormattedTexts, AgreeWithLibreOffice) {
    const fs::path data = fs::path(QUILLMOOR_TEST_SOURCE_DIR) / "data" / "formatted";
    const fs::path corpus = fs::path(QUILLMOOR_CORPUS_DIR) / "xlsx";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    // Cells where the two programs differ for reasons outside this comparison, with the reason.
    const std::set<std::pair<std::string, std::string>> known = {
        {"issue_261", "B7"},             // "mmm" gives the full month name in our masks
        {"date_quoted_format", "A4"},    // era formats ("ggge") are not interpreted by our masks
        {"inlineStr_with_value", "D2"},  // Calc drops an inline string that also has a value
        {"has_x000D_", "A1"},            // Calc drops the escaped carriage return
    };
    int books = 0, cells = 0;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        ASSERT_NO_THROW(book.LoadFromFile((corpus / (name + ".xlsx")).string()));
        ASSERT_GT(book.GetCount(), 0);
        TXLSWorksheet& ws = *book[0];
        const auto rows = ReadCsv(e.path());
        // Every cell of the CSV, and every stored cell of ours within or beyond it.
        std::map<std::pair<int, int>, std::string> theirs;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) theirs[{int(r), int(c)}] = rows[r][c];
        std::set<std::pair<int, int>> at;
        for (const auto& [k, v] : theirs) at.insert(k);
        TXLSCellMMU& cells_ = ws.Data()->Cells();
        cells_.BeginIterate(0);
        if (cells_.IterRow() >= 0) {
            do {
                while (cells_.IterateNextCell()) at.insert({cells_.IterRow(), cells_.IterCol()});
            } while (cells_.IterateNextRow());
        }
        for (const auto& [row, col] : at) {
            const std::string ref = ColRowToRefStr(col, row);
            if (known.count({name, ref})) continue;
            ++cells;
            const auto it = theirs.find({row, col});
            EXPECT_EQ(ws.GetAsFmtString(col, row), it == theirs.end() ? "" : it->second) << ref;
        }
        ++books;
    }
    EXPECT_GE(books, 20);
    EXPECT_GT(cells, 1000);
}
