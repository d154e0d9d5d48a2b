// UDateFormatDetector.h — recognises the notation of a date text. An ordered table ties
// regular expressions to date masks ("yyyy-mm-dd hh24:mi:ss"); the first expression that
// matches names the mask. The value parser reads the same table and fragments.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "URegEx.h"

// The date parts' expressions; the parser knows a group by its text.
namespace DateFragments {
inline constexpr const char* YEAR_4_REG = R"((\d{4}))";
inline constexpr const char* YEAR_2_REG = R"((\d{2}))";
inline constexpr const char* MONTH_D_REG = R"((1[0-2]|0?[0-9]))";
inline constexpr const char* MONTH_D_2_REG = R"((1[0-2]|0[0-9]))";
inline constexpr const char* MONTH_W_REG = R"(([^\d\s\-\\]*))";
inline constexpr const char* DAY_REG = R"(([1|2][0-9]|3[0-1]|0?[0-9]))";
inline constexpr const char* DAY_2_REG = R"(([1|2][0-9]|3[0-1]|0[0-9]))";
inline constexpr const char* HOUR_REG = R"((2[0-4]|1[0-9]|0?[0-9]))";
inline constexpr const char* MINUTE_REG = R"(([0-5]?[0-9]))";
inline constexpr const char* SECOND_REG = R"((0?[0-9]|[1-5][0-9]))";
inline constexpr const char* F3_REG = R"((\d{3}))";
inline constexpr const char* F6_REG = R"((\d{6}))";
inline constexpr const char* F7_REG = R"((\d{7}))";
inline constexpr const char* F9_REG = R"((\d{9}))";
}  // namespace DateFragments

// A fragment's name and its expression, in the order YEAR_4_REG … F9_REG.
struct TDateFragment {
    const char* Name;
    const char* Expression;
};
const std::vector<TDateFragment>& DateFragmentList();

// The answer of TDateFormatDetector::Detect for a text that fits no mask.
inline constexpr const char* kCannotDetect = "Cannot Detect";

class TDateFormatDetector {
public:
    struct TEntry {
        std::string Mask;
        TRegEx Expression;
    };

    TDateFormatDetector();  // fills the table (InitTable)

    // The mask of the first entry whose expression matches the trimmed, upper-cased and
    // unquoted text; kCannotDetect when none does.
    std::string Detect(std::string_view text) const;
    // The masks of every entry that matches, in table order.
    std::vector<std::string> DetectAll(std::string_view text) const;

    const std::vector<TEntry>& Table() const { return table_; }

    // The text the table is tried on: trimmed, upper-cased (ASCII letters), then one pair of
    // surrounding double quotes removed (doubled quotes inside become single), then likewise
    // for single quotes.
    static std::string PrepareText(std::string_view text);

private:
    void InitTable();
    std::vector<TEntry> table_;
};
