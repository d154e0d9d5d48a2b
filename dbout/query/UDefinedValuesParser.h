// UDefinedValuesParser.h — the substitution variables of a query window's text. A line whose
// first word is "DEFINE" gives values ("DEFINE tab=orders owner=\"A B\""); a placeholder
// "&&" + name elsewhere in the text is then replaced by its value. Also the word helpers that
// split a DEFINE line the way a command line is split.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "UStringList.h"

// Reads the word that starts at or after `position`: characters 0 to 32 separate words,
// pairs of double quotes before a word are skipped, a double-quoted stretch inside a word
// keeps its blanks and loses its quotes. Returns the position after the word (the text's
// size when there is none, `word` then empty).
size_t NextTextParam(const std::string& text, size_t position, std::string& word);
// The number of words after the first.
int TextParamCount(const std::string& text);
// Word `index` (0 is the first); empty when the text has fewer words.
std::string TextParamStr(const std::string& text, int index);

class TDefinedValuesParser {
public:
    // Works on `lines` (not owned), which must outlive the parser.
    explicit TDefinedValuesParser(std::string& lines) : lines_(lines) {}

    // Fills the value list from the DEFINE lines. On such a line every " =" then every "= "
    // is closed up once, and each word after "DEFINE" of the form name=value defines name;
    // other words define nothing. A name defined twice keeps its first value.
    void ParseDefines();
    // Replaces each placeholder "&&" + name (letters, digits, "_"; the whole run of them) whose
    // name has a value, compared without regard to case; others stay. Nothing without values.
    void ReplaceMacros();
    // Blanks the DEFINE lines (keeping the line breaks, so that line numbers stay), since the
    // database knows no DEFINE statement.
    void RemoveDefines();

    // name=value entries, in the order they were defined.
    const TStringList& Values() const { return values_; }

    // Asks the user for a value (caption "Set Value", prompt "Enter value for \"NAME\"");
    // empty when cancelled or when no asker is installed.
    std::string AskValue(const std::string& name) const;
    // The input box behind AskValue: (caption, prompt, value in and out), false when cancelled.
    std::function<bool(const std::string&, const std::string&, std::string&)> OnAskValue;

private:
    std::string& lines_;
    TStringList values_;
};

// Whether `line` is a DEFINE line: its first word, after blanks, is "DEFINE" (that case).
bool IsDefineLine(const std::string& line);
