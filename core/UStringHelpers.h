// UStringHelpers.h — small text helpers shared by the whole program. Lengths and positions
// count characters (code points) of the UTF-8 text.
#pragma once
#include <string>
#include <string_view>

#include "UStringList.h"

// Clears `list`; trims the text; adds each part before an occurrence of `separator` and the
// remainder last (also when empty): "a|b|" gives a, b and "".
void SplitText(const std::string& text, const std::string& separator, TStringList& list);
// Removes one pair of surrounding quotes (doubled quotes inside become single), then a
// leading quote without a trailing one, or a trailing quote without a leading one; two quote
// characters alone give the empty text.
std::string DequoteText(const std::string& text, char quote);
// Each byte as two upper-case hexadecimal digits.
std::string BytesToHex(std::string_view bytes);
// The text after (before) the first occurrence of `marker`; empty when it is absent.
std::string TextAfter(const std::string& text, const std::string& marker);
std::string TextBefore(const std::string& text, const std::string& marker);
// TextBefore(TextAfter(text, start), end).
std::string TextBetween(const std::string& text, const std::string& start, const std::string& end);
// `fill` repeated in front of the text up to `width` characters; unchanged when not shorter.
std::string PadLeft(const std::string& text, int width, char fill);
// Every CR and LF replaced by a blank.
std::string LineBreaksToSpaces(const std::string& text);
// The last `count` characters (the whole text when shorter).
std::string RightText(const std::string& text, int count);
// The text without its last `count` characters.
std::string RemoveLastChars(const std::string& text, int count);
// Without its last character when that is `c`; otherwise unchanged.
std::string RemoveTrailingChar(const std::string& text, char c);
// Longer than `limit`: the first `head` characters + "   ......   " + the last `tail`.
std::string ShortenMiddle(const std::string& text, int limit, int head, int tail);
