// UHexText.h — recognising hexadecimal texts among the values a writer receives.
#pragma once
#include <string_view>

// True when the text is not empty, holds only "0"-"9" and upper-case "A"-"F", and at least one
// of those letters ("1F" yes; "19" and "1f" no).
bool IsHexWithLetters(std::string_view text);
