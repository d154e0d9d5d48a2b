#include "UDateLocaleTranslator.h"

#include "UDateTime.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

const char* const kEnglishShort[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const kEnglishLong[12] = {"january", "february", "march",     "april",   "may",      "june",
                                      "july",    "august",   "september", "october", "november", "december"};

// Replaces the first occurrence of `from` (exact case) in `text`.
std::string ReplaceFirst(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string FoldWordCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = NextCodePoint(text, pos);
        if ((cp >= U'A' && cp <= U'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB) ||
            (cp >= 0x410 && cp <= 0x42F))
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
        AppendUtf8(out, cp);
    }
    return out;
}

TDateLocaleTranslator::TDateLocaleTranslator(const TFormatSettings& fs) {
    InitAmPmNames(fs);
    InitLocalMonthNames(fs);
    InitEnglishMonthNames();
}

void TDateLocaleTranslator::InitAmPmNames(const TFormatSettings& fs) {
    amPmNames_ = {FormatDateTime("ampm", EncodeTime(11, 0, 0, 0), fs), FormatDateTime("ampm", EncodeTime(13, 0, 0, 0), fs)};
}

void TDateLocaleTranslator::InitLocalMonthNames(const TFormatSettings& fs) {
    for (int m = 1; m <= 12; ++m) {
        localMonthNames_.push_back(FormatDateTime("mmm", EncodeDate(2014, m, 1), fs));
        localLongMonthNames_.push_back(FormatDateTime("mmmm", EncodeDate(2014, m, 1), fs));
    }
}

void TDateLocaleTranslator::InitEnglishMonthNames() { englishMonthNames_.assign(kEnglishShort, kEnglishShort + 12); }

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view text) const {
    for (const std::string& name : amPmNames_)
        if (!name.empty() && text.find(name) != std::string_view::npos) return true;
    return false;
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view text) const {
    return ReplaceFirst(ReplaceFirst(std::string(text), amPmNames_[0], "AM"), amPmNames_[1], "PM");
}

bool TDateLocaleTranslator::HasLocalMonthName(std::string_view text) const {
    for (const std::string& name : localMonthNames_)
        if (!name.empty() && text.find(name) != std::string_view::npos) return true;
    return false;
}

std::string TDateLocaleTranslator::TranslateMonthNames(std::string_view text) const {
    std::string out(text);
    for (size_t i = 0; i < 12; ++i) out = ReplaceFirst(std::move(out), localMonthNames_[i], englishMonthNames_[i]);
    return out;
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(std::string_view text) const {
    std::string out = TranslateMonthNames(text);
    for (size_t i = 0; i < 12; ++i) out = ReplaceFirst(LowerCase(out), englishMonthNames_[i], std::to_string(i + 1));
    return out;
}

int TDateLocaleTranslator::MonthNumber(std::string_view word) const {
    std::string w = FoldWordCase(Trim(word));
    if (!w.empty() && w.back() == '.') w.pop_back();
    if (w.empty()) return 0;
    // Whole names first, local before English, so a local name that is also an English word wins.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 12; ++i) {
            const std::string names[] = {FoldWordCase(localLongMonthNames_[i]), FoldWordCase(localMonthNames_[i]),
                                         kEnglishLong[i], kEnglishShort[i]};
            for (std::string n : names) {
                if (!n.empty() && n.back() == '.') n.pop_back();
                if (n.empty()) continue;
                if (pass == 0 ? w == n : (Utf8Length(n) >= 3 && w.size() > n.size() && w.compare(0, n.size(), n) == 0))
                    return i + 1;
            }
        }
    return 0;
}
