#include "ULiteCollationVirtual.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "USQLiteConnection.h"
#include "UUnicode.h"

namespace {

// The comparison entry point SQLite calls; it never lets an exception through and falls
// back to byte order when the program's comparison fails.
int CompareEntry(void* arg, int length1, const void* text1, int length2, const void* text2) {
    try {
        return static_cast<TCustomLiteCollationDesc*>(arg)->DoCompare(length1, text1, length2, text2);
    } catch (...) {
        const int n = std::min(length1, length2);
        const int c = n > 0 ? std::memcmp(text1, text2, size_t(n)) : 0;
        return c != 0 ? c : length1 - length2;
    }
}

}  // namespace

TCustomLiteCollationDesc::TCustomLiteCollationDesc(TSQLiteConnection* connection, std::string name)
    : connection_(connection), name_(std::move(name)) {}

void TCustomLiteCollationDesc::RegisterCollation() {
    if (!connection_ || !connection_->IsConnected()) return;
    connection_->API().sqlite3_create_collation(connection_->Handle(), connection_->EncodeText(name_).c_str(),
                                                TextEncoding(), this, CompareEntry);
}

void TCustomLiteCollationDesc::UnregisterCollation() {
    if (!connection_ || !connection_->IsConnected()) return;
    connection_->API().sqlite3_create_collation(connection_->Handle(), connection_->EncodeText(name_).c_str(),
                                                TextEncoding(), nullptr, nullptr);
}

std::string TCustomLiteCollationDesc::ReadText(int length, const void* text) const {
    const char* p = static_cast<const char*>(text);
    std::string s = length < 0 ? std::string(p ? p : "") : std::string(p, size_t(length));
    if (connection_ && connection_->AnsiEncoding() && !connection_->UseUnicode()) s = connection_->DecodeText(s);
    return s;
}

TLiteWideCollationDesc::TLiteWideCollationDesc(TSQLiteConnection* connection, TCompare compare, std::string name)
    : TCustomLiteCollationDesc(connection, std::move(name)), compare_(std::move(compare)) {}

int TLiteWideCollationDesc::DoCompare(int length1, const void* text1, int length2, const void* text2) {
    return compare_(ReadText(length1, text1), ReadText(length2, text2));
}

namespace {

// Upper case of a code point by Unicode's mapping, whatever the process locale: the C.UTF-8
// locale's tables where the C library has them, else the current locale's.
char32_t UpperOf(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    return char32_t(utf8 ? towupper_l(wint_t(c), utf8) : std::towupper(wint_t(c)));
}

}  // namespace

int UnicodeNoCaseCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = UpperOf(NextCodePoint(a, i));
        const char32_t y = UpperOf(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// ---------------------------------------------------------------------------------------

TSQLiteCollationManager::~TSQLiteCollationManager() {
    try {
        UnregisterAll();
    } catch (...) {
    }
}

void TSQLiteCollationManager::RegisterCollation(const std::string& name, TLiteWideCollationDesc::TCompare compare) {
    UnregisterCollation(name);
    auto desc = std::make_unique<TLiteWideCollationDesc>(connection_, std::move(compare), name);
    desc->RegisterCollation();
    descs_.push_back(std::move(desc));
}

void TSQLiteCollationManager::UnregisterCollation(const std::string& name) {
    auto it = std::find_if(descs_.begin(), descs_.end(), [&](const auto& d) { return d->CollationName() == name; });
    if (it == descs_.end()) return;
    (*it)->UnregisterCollation();
    descs_.erase(it);
}

void TSQLiteCollationManager::RegisterDefaultCollations() { RegisterCollation("UnicodeNoCase", UnicodeNoCaseCompare); }

void TSQLiteCollationManager::UnregisterDefaultCollations() { UnregisterCollation("UnicodeNoCase"); }

void TSQLiteCollationManager::RegisterAll() {
    for (const auto& d : descs_) d->RegisterCollation();
}

void TSQLiteCollationManager::UnregisterAll() {
    if (connection_ && connection_->IsConnected())
        for (const auto& d : descs_) d->UnregisterCollation();
    descs_.clear();
}
