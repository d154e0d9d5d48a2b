#include "UHexText.h"

bool IsHexWithLetters(std::string_view text) {
    bool letter = false;
    for (const char c : text) {
        if (c >= 'A' && c <= 'F') letter = true;
        else if (c < '0' || c > '9') return false;
    }
    return letter;
}
