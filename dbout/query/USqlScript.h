// USqlScript.h — the text of a query window as SQL: where its statements start and end,
// which places are quoted or commented, the "&name" macros whose values the user gives
// before a run, and whether the text is a query (its rows fill a grid) or a script.
#pragma once
#include <map>
#include <string>
#include <vector>

// One statement of a script: its text (trimmed, without the ";") and where it starts.
struct TSqlStatement {
    std::string Text;
    int Number = 0;  // 1 for the script's first statement
    int Line = 0;    // 1-based line of the script on which the statement starts

    // The statement's first line that is not blank.
    std::string FirstLine() const;
};

// The statements of `text`, split at ";" outside quotes ('…', "…", […], `…`) and comments
// (-- to the end of the line, /* … */). Statements holding only blanks and comments are left
// out (and not numbered).
std::vector<TSqlStatement> SplitSqlStatements(const std::string& text);

// The names of the macros of `text` in order of first use, each once (compared without regard
// to case). A macro is "&" followed by a letter or "_" and then letters, digits or "_", where
// that "&" is neither part of "&&" nor inside quotes or a comment.
std::vector<std::string> FindSqlMacros(const std::string& text);
// `text` with every macro replaced by its value in `values` (keys in lower case); a macro
// without a value stays as it is.
std::string ApplySqlMacros(const std::string& text, const std::map<std::string, std::string>& values);

// A query is a text whose first word, after blanks, is "select" or "pragma" (any case).
bool IsQueryText(const std::string& text);
// Whether the database should count the rows of a query: not for "pragma" and not for a
// text containing " pivot".
bool CountsQueryRows(const std::string& text);
