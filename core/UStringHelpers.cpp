#include "UStringHelpers.h"

#include <algorithm>

#include "UStrUtils.h"
#include "UUnicode.h"

void SplitText(const std::string& text, const std::string& separator, TStringList& list) {
    list.Clear();
    std::string rest = Trim(text);
    if (separator.empty()) {
        list.Add(rest);
        return;
    }
    size_t at;
    while ((at = rest.find(separator)) != std::string::npos) {
        list.Add(rest.substr(0, at));
        rest.erase(0, at + separator.size());
    }
    list.Add(rest);
}

std::string DequoteText(const std::string& text, char quote) {
    std::string r = text;
    if (r.size() >= 2 && r.front() == quote && r.back() == quote) {
        const std::string doubled(2, quote);
        r = ReplaceAll(std::string_view(r).substr(1, r.size() - 2), doubled, std::string(1, quote));
    }
    const bool leads = !r.empty() && r.front() == quote;
    const bool trails = !r.empty() && r.back() == quote;
    if (leads && !trails)
        r.erase(0, 1);
    else if (trails && !leads)
        r.pop_back();
    if (r == std::string(2, quote)) r.clear();
    return r;
}

std::string BytesToHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string TextAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

std::string TextBefore(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

std::string TextBetween(const std::string& text, const std::string& start, const std::string& end) {
    return TextBefore(TextAfter(text, start), end);
}

std::string PadLeft(const std::string& text, int width, char fill) {
    const size_t length = Utf8Length(text);
    if (width <= 0 || length >= size_t(width)) return text;
    return std::string(size_t(width) - length, fill) + text;
}

std::string LineBreaksToSpaces(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string RightText(const std::string& text, int count) {
    const size_t length = Utf8Length(text);
    if (count <= 0) return std::string();
    if (size_t(count) >= length) return text;
    return text.substr(Utf8Offset(text, length - size_t(count)));
}

std::string RemoveLastChars(const std::string& text, int count) {
    const size_t length = Utf8Length(text);
    if (count <= 0) return text;
    if (size_t(count) >= length) return std::string();
    return text.substr(0, Utf8Offset(text, length - size_t(count)));
}

std::string RemoveTrailingChar(const std::string& text, char c) {
    return !text.empty() && text.back() == c ? text.substr(0, text.size() - 1) : text;
}

std::string ShortenMiddle(const std::string& text, int limit, int head, int tail) {
    const size_t length = Utf8Length(text);
    if (limit < 0 || length <= size_t(limit)) return text;
    const size_t h = std::min(length, size_t(std::max(head, 0)));
    return text.substr(0, Utf8Offset(text, h)) + "   ......   " + RightText(text, tail);
}
