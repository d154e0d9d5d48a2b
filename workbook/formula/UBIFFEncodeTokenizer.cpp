// UBIFFEncodeTokenizer.cpp — the character scans of the BIFF encoder's tokenizer.
#include "UBIFFEncodeTokenizer.h"

#include <string_view>

#include "UUnicode.h"
#include "UXLSErrorManager.h"

namespace {

bool IsLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool In(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

const char16_t* const kErrors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A"};

}  // namespace

void TBIFFEncodeTokenizer::Clear() {
    tokens_.clear();
    error_ = false;
}

void TBIFFEncodeTokenizer::Error(int code, const std::string& text) {
    error_ = true;
    if (OnError) OnError(code, text);
}

void TBIFFEncodeTokenizer::Add(TBIFFTokenKind kind, std::u16string_view text) {
    tokens_.push_back({Utf16ToUtf8(text), kind});
}

TBIFFTokenKind TBIFFEncodeTokenizer::LastKind(size_t back) const {
    return tokens_.size() > back ? tokens_[tokens_.size() - 1 - back].Kind : ttNone;
}

void TBIFFEncodeTokenizer::Tokenize(const std::string& text) {
    Clear();
    original_ = Utf8ToUtf16(text);
    work_ = original_;
    bool quoted = false;
    for (char16_t& c : work_) {
        if (c == '\'' || c == '"') quoted = !quoted;
        else if (!quoted && c >= 'a' && c <= 'z') c = char16_t(c - 32);
    }
    const char16_t list = char16_t(settings_.ListSeparator), decimal = char16_t(settings_.DecimalSeparator);
    size_t pos = 0;
    while (pos < work_.size() && !error_) {
        const char16_t c = work_[pos];
        switch (c) {
            case ' ': Add(ttSpace, u" "), ++pos; break;
            case '!': {
                const TBIFFTokenKind last = LastKind();
                if (last == ttRef || last == ttArea || last == ttName)
                    tokens_.back().Kind = LastKind(1) == ttFile ? ttSheetNameX : ttSheetName;
                else if (last != ttPath)
                    Error(15, tokens_.empty() ? std::string() : tokens_.back().Text);
                ++pos;
                break;
            }
            case '"': ReadString(pos); break;
            case '#':
                if (!ReadError(pos)) {
                    // Not an error constant: its letters are passed over, as they always were.
                    ++pos;
                    while (pos < work_.size() && ((work_[pos] >= 'A' && work_[pos] <= 'Z') || work_[pos] == '!')) ++pos;
                }
                break;
            case '%': Add(ttPercent, u"%"), ++pos; break;
            case '&': Add(ttConcat, u"&"), ++pos; break;
            case '*': Add(ttMul, u"*"), ++pos; break;
            case '+': Add(ttAdd, u"+"), ++pos; break;
            case '-': Add(ttSub, u"-"), ++pos; break;
            case '/': Add(ttDiv, u"/"), ++pos; break;
            case '^': Add(ttPower, u"^"), ++pos; break;
            case '=': Add(ttEQ, u"="), ++pos; break;
            case ')': Add(ttParenR, u")"), ++pos; break;
            case '<':
                if (pos + 1 < work_.size() && work_[pos + 1] == '=') Add(ttLE, u"<="), pos += 2;
                else if (pos + 1 < work_.size() && work_[pos + 1] == '>') Add(ttNE, u"<>"), pos += 2;
                else Add(ttLT, u"<"), ++pos;
                break;
            case '>':
                if (pos + 1 < work_.size() && work_[pos + 1] == '=') Add(ttGE, u">="), pos += 2;
                else Add(ttGT, u">"), ++pos;
                break;
            case '\'':
                if (LastKind() == ttName) ++pos;
                else ReadQuoted(pos);
                break;
            case '(':
                if (LastKind() == ttName) tokens_.back().Kind = ttFunc;
                else Add(ttParenL, u"(");
                ++pos;
                break;
            case '[': ReadFile(pos); break;
            case '{': case '}': error_ = true; break;
            default:
                if (c == '$' || c == '_' || IsLetter(c)) ReadReference(pos);
                else if (IsDigit(c)) ReadNumber(pos);
                else if (c == list) Add(ttListSep, std::u16string(1, c)), ++pos;
                else if (c == decimal) throw EXLSError("Illegal use of decimal separator");
                else ReadName(pos);
        }
    }
}

size_t TBIFFEncodeTokenizer::RefLength(size_t pos) const {
    const auto at = [this](size_t k) { return k < work_.size() ? work_[k] : char16_t(0); };
    size_t i = pos;
    if (at(i) == '$') ++i;
    const char16_t first = at(i);
    if (first < 'A' || first > 'Z' || i + 1 >= work_.size()) return 0;
    ++i;
    // Two-letter columns end at IV, the last column of a BIFF8 sheet.
    if (first <= 'I' && at(i) >= 'A' && at(i) <= 'Z') {
        if (first == 'I' && at(i) >= 'W') return 0;
        ++i;
    }
    if (at(i) == '$') ++i;
    const size_t digits = i;
    long row = 0;
    while (IsDigit(at(i))) {
        if (i - digits < 7) row = row * 10 + (at(i) - '0');
        ++i;
    }
    if (i == digits || i - digits > 6 || row < 1 || row > 65536) return 0;
    if (i >= work_.size() - 1) return i - pos;
    const char16_t next = at(i);
    if (next == char16_t(settings_.ListSeparator) || In(next, u" !\"#$%&'()*+-/0123456789:<=>[]^{}")) return i - pos;
    return 0;
}

void TBIFFEncodeTokenizer::ReadReference(size_t& pos) {
    const size_t n = RefLength(pos);
    if (n == 0) {
        if (work_[pos] == '$') {
            Error(16, Utf16ToUtf8(original_.substr(pos)));
            return;
        }
        ReadName(pos);
        return;
    }
    size_t end = pos + n;
    bool area = false;
    if (end < work_.size() && work_[end] == ':') {
        const size_t m = RefLength(end + 1);
        if (m > 0) end += 1 + m, area = true;
    }
    TBIFFTokenKind kind = area ? ttArea : ttRef;
    if (LastKind() == ttSheetName) kind = area ? ttArea3d : ttRef3d;
    else if (LastKind() == ttSheetNameX) kind = area ? ttAreaX : ttRefX;
    Add(kind, std::u16string_view(work_).substr(pos, end - pos));
    pos = end;
}

void TBIFFEncodeTokenizer::ReadName(size_t& pos) {
    // A dot belongs to a name (ERROR.TYPE, My.Range); a decimal separator never starts one.
    size_t end = pos;
    while (end < work_.size() && work_[end] != char16_t(settings_.ListSeparator) &&
           !In(work_[end], u" !\"#%&'()*+-/<=>?[\\]^{}"))
        ++end;
    if (end == pos) throw EXLSError("Invalid name");
    // Names keep their letters' case: a sheet of another workbook is stored as written.
    Add(LastKind() == ttPath ? ttNameX : ttName, std::u16string_view(original_).substr(pos, end - pos));
    pos = end;
}

void TBIFFEncodeTokenizer::ReadNumber(size_t& pos) {
    const char16_t decimal = char16_t(settings_.DecimalSeparator), list = char16_t(settings_.ListSeparator);
    size_t end = pos;
    bool point = false;
    while (end < work_.size()) {
        const char16_t c = work_[end];
        if (IsDigit(c)) {
            ++end;
        } else if (c == decimal) {
            if (point) return Error(12, std::string());
            point = true;
            ++end;
        } else if (c == 'E' && end + 1 < work_.size() &&
                   (IsDigit(work_[end + 1]) ||
                    (In(work_[end + 1], u"+-") && end + 2 < work_.size() && IsDigit(work_[end + 2])))) {
            // An exponent, as numbers beyond fifteen digits are written.
            end += 2;
            while (end < work_.size() && IsDigit(work_[end])) ++end;
            break;
        } else {
            break;
        }
    }
    if (end < work_.size() && work_[end] != list && !In(work_[end], u" %)*+-/<=>^&")) return Error(12, std::string());
    Add(ttNumber, std::u16string_view(work_).substr(pos, end - pos));
    pos = end;
}

void TBIFFEncodeTokenizer::ReadString(size_t& pos) {
    std::u16string s;
    size_t i = pos + 1;
    for (;;) {
        if (i >= original_.size()) return Error(5, Utf16ToUtf8(original_));
        if (original_[i] == '"') {
            // A doubled quote stands for one quote character.
            if (i + 1 < original_.size() && original_[i + 1] == '"') {
                s += u'"', i += 2;
                continue;
            }
            break;
        }
        s += original_[i++];
    }
    Add(ttString, s);
    pos = i + 1;
}

void TBIFFEncodeTokenizer::ReadQuoted(size_t& pos) {
    std::u16string inner;
    size_t i = pos + 1;
    for (;;) {
        if (i >= original_.size()) return Error(8, "'");
        if (original_[i] == '\'') {
            if (i + 1 < original_.size() && original_[i + 1] == '\'') {
                inner += u'\'', i += 2;
                continue;
            }
            break;
        }
        inner += original_[i++];
    }
    const size_t close = i;
    const size_t open = inner.find(u'[');
    const size_t shut = open == std::u16string::npos ? open : inner.find(u']', open);
    if (inner.size() >= 7 && inner[1] == ':' && inner[2] == '\\' && (open == std::u16string::npos || open == 0)) {
        Add(ttPath, inner);
        pos = close + 1;
    } else if (open != std::u16string::npos && shut != std::u16string::npos) {
        // A book and sheet: path (may be empty), [file], sheet name.
        if (open > 0) Add(ttPath, std::u16string_view(inner).substr(0, open));
        Add(ttFile, std::u16string_view(inner).substr(open + 1, shut - open - 1));
        Add(ttName, std::u16string_view(inner).substr(shut + 1));
        pos = close + 1;
    } else {
        for (char16_t c : inner)
            if (In(c, u"*/?[\\]")) return Error(13, Utf16ToUtf8(inner));
        Add(ttName, inner);
        pos = close + 1;
    }
}

void TBIFFEncodeTokenizer::ReadFile(size_t& pos) {
    const size_t close = work_.find(u']', pos + 1);
    if (close == std::u16string::npos || close == pos + 1) return Error(14, Utf16ToUtf8(original_.substr(pos)));
    Add(ttFile, std::u16string_view(original_).substr(pos + 1, close - pos - 1));
    pos = close + 1;
}

bool TBIFFEncodeTokenizer::ReadError(size_t& pos) {
    for (const char16_t* e : kErrors) {
        const std::u16string_view text(e);
        if (work_.compare(pos, text.size(), text) == 0) {
            Add(ttError, text);
            pos += text.size();
            return true;
        }
    }
    return false;
}
