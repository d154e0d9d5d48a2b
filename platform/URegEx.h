// URegEx.h — regular expressions over UTF-8 text (PCRE2 in UTF mode), compiled once and
// matched many times. Offsets are byte offsets into the subject. A subject that is not valid
// UTF-8 never matches and never raises.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UException.h"

// A pattern that does not compile; the text names the pattern, the reason and the offset.
class ERegularExpressionError : public Exception {
public:
    using Exception::Exception;
};

struct TRegExGroup {
    bool Success = false;  // false for a group that took no part in the match
    size_t Index = 0;      // byte offset in the subject
    size_t Length = 0;     // bytes
    std::string Value;
};

struct TRegExMatch {
    bool Success = false;
    // Groups[0] is the whole match, then one entry per capturing group of the pattern.
    std::vector<TRegExGroup> Groups;

    const std::string& Value() const;
    // The text of group `i`, empty when the group did not take part or does not exist.
    std::string Group(size_t i) const;
};

enum TRegExOption : unsigned {
    roNone = 0,
    roIgnoreCase = 1,  // caseless, with Unicode case folding for letters beyond ASCII
    roMultiLine = 2,   // ^ and $ also at line breaks
};

// A compiled pattern. Matching is const and safe from several threads at once.
class TRegEx {
public:
    // Compiles `pattern` (PCRE2 syntax). Throws ERegularExpressionError.
    explicit TRegEx(std::string_view pattern, unsigned options = roNone);
    ~TRegEx();
    TRegEx(TRegEx&&) noexcept;
    TRegEx& operator=(TRegEx&&) noexcept;
    TRegEx(const TRegEx&) = delete;
    TRegEx& operator=(const TRegEx&) = delete;

    const std::string& Pattern() const { return pattern_; }
    // Number of capturing groups of the pattern.
    size_t GroupCount() const;

    bool IsMatch(std::string_view subject) const;
    // The first match at or after byte `start`; Success is false when there is none.
    TRegExMatch Match(std::string_view subject, size_t start = 0) const;
    // Every non-overlapping match, left to right.
    std::vector<TRegExMatch> Matches(std::string_view subject) const;
    // Replaces the first match (or every match when `all`); `replacement` may name groups as
    // $1 or ${1}; "$$" is a dollar sign. Throws ERegularExpressionError for a bad replacement.
    std::string Replace(std::string_view subject, std::string_view replacement, bool all = true) const;

private:
    struct TImpl;
    std::string pattern_;
    std::unique_ptr<TImpl> impl_;
};
