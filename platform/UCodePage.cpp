#include "UCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <map>
#include <algorithm>

#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

namespace {

// iconv's name of a Windows code page.
std::string IconvName(int codePage) {
    switch (codePage) {
        case kCodePageUtf8: return "UTF-8";
        case kCodePageUtf16LE: return "UTF-16LE";
        case kCodePageUtf16BE: return "UTF-16BE";
        case 20127: return "ASCII";
        case 10000: return "MACINTOSH";
        case 10007: return "MAC-CYRILLIC";
        case 10029: return "MAC-CENTRALEUROPE";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 950: return "BIG5";
        default:
            if (codePage >= 28591 && codePage <= 28606) return Format("ISO-8859-%d", codePage - 28590);
            return Format("CP%d", codePage);
    }
}

bool IsAsciiCompatible(int codePage) {
    return codePage != kCodePageUtf16LE && codePage != kCodePageUtf16BE;
}

// One open iconv descriptor per direction and code page, reused across calls of one thread.
class TIconvCache {
public:
    iconv_t Get(int codePage, bool toUtf8) {
        const auto key = std::make_pair(codePage, toUtf8);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        const std::string name = IconvName(codePage);
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
        open_.emplace(key, cd);
        return cd;
    }

    ~TIconvCache() {
        for (auto& [key, cd] : open_)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }

private:
    std::map<std::pair<int, bool>, iconv_t> open_;
};

TIconvCache& Cache() {
    thread_local TIconvCache cache;
    return cache;
}

iconv_t Converter(int codePage, bool toUtf8) {
    iconv_t cd = Cache().Get(codePage, toUtf8);
    if (cd == iconv_t(-1)) throw EConvertError(Format("Code page %d is not supported", codePage));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return cd;
}

// Runs iconv over `in`; on an unconvertible sequence calls onBad(offset, out), which appends
// its own replacement (or throws) and returns the number of input bytes to skip. Some decoders
// (1255, 1258) hold a letter back until they see whether a combining mark follows: the
// converter is flushed at the end of the text and before every replacement, so that letter
// is never lost.
template <class OnBad>
std::string Convert(iconv_t cd, std::string_view in, OnBad onBad) {
    std::string out(in.size() * 4 + 16, '\0');
    size_t used = 0;
    // One iconv call, or a flush when `src` is null; grows `out` as needed. False when iconv
    // stopped at a sequence it cannot convert (EILSEQ, or EINVAL for one cut at the end).
    auto run = [&](char** src, size_t* srcLeft) {
        for (;;) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            const size_t r = iconv(cd, src, srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r != size_t(-1)) return true;
            if (errno != E2BIG) return false;
            out.resize(out.size() * 2);
        }
    };
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (!run(&src, &srcLeft)) {
        run(nullptr, nullptr);  // also resets the state for what follows the bad sequence
        out.resize(used);
        const size_t skip = std::min(std::max<size_t>(onBad(size_t(src - in.data()), out), 1), srcLeft);
        used = out.size();
        out.resize(used + srcLeft * 4 + 16);
        src += skip;
        srcLeft -= skip;
    }
    run(nullptr, nullptr);
    out.resize(used);
    return out;
}

// Throws for a code page that cannot be converted, also when the text at hand is plain ASCII.
void RequireSupported(int codePage) {
    thread_local int lastChecked = kCodePageUtf8;
    if (codePage == lastChecked) return;
    if (!IsCodePageSupported(codePage)) throw EConvertError(Format("Code page %d is not supported", codePage));
    lastChecked = codePage;
}

}  // namespace

int AnsiCodePageForLanguage(std::string_view name) {
    const std::string_view lang = name.substr(0, name.find_first_of("_.@"));
    const std::string_view region = name.size() > lang.size() + 1 && name[lang.size()] == '_'
                                        ? name.substr(lang.size() + 1, 2)
                                        : std::string_view();
    static const std::map<std::string_view, int> byLanguage = {
        {"ru", 1251}, {"uk", 1251}, {"bg", 1251}, {"sr", 1251}, {"pl", 1250}, {"cs", 1250},
        {"sk", 1250}, {"hu", 1250}, {"ro", 1250}, {"hr", 1250}, {"sl", 1250}, {"el", 1253},
        {"tr", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256}, {"lt", 1257}, {"lv", 1257},
        {"et", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949}};
    if (lang == "zh") return region == "TW" || region == "HK" ? 950 : 936;
    const auto it = byLanguage.find(lang);
    return it == byLanguage.end() ? 1252 : it->second;
}

int SystemAnsiCodePage() {
    if (const char* forced = std::getenv("QUILLMOOR_ANSI_CODEPAGE"); forced && *forced) {
        const int cp = std::atoi(forced);
        if (cp > 0) return cp;
    }
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(var); value && *value) return AnsiCodePageForLanguage(value);
    return 1252;
}

bool IsCodePageSupported(int codePage) {
    return Cache().Get(codePage, true) != iconv_t(-1) && Cache().Get(codePage, false) != iconv_t(-1);
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    RequireSupported(codePage);
    if (codePage == kCodePageUtf8) {
        if (IsValidUtf8(bytes)) return std::string(bytes);
    } else if (IsAsciiCompatible(codePage) && IsAscii(bytes)) {
        return std::string(bytes);
    }
    return Convert(Converter(codePage, true), bytes, [&](size_t, std::string& out) {
        AppendUtf8(out, 0xFFFD);
        return size_t(1);
    });
}

bool TryUtf8ToCodePage(std::string_view text, int codePage, std::string& out) {
    RequireSupported(codePage);
    if (codePage == kCodePageUtf8 || (IsAsciiCompatible(codePage) && IsAscii(text))) {
        out.assign(text);
        return true;
    }
    bool ok = true;
    out = Convert(Converter(codePage, false), text, [&](size_t, std::string&) {
        ok = false;
        return text.size();
    });
    return ok;
}

std::string Utf8ToCodePage(std::string_view text, int codePage) {
    RequireSupported(codePage);
    if (codePage == kCodePageUtf8 || (IsAsciiCompatible(codePage) && IsAscii(text))) return std::string(text);
    return Convert(Converter(codePage, false), text, [&](size_t at, std::string&) -> size_t {
        size_t pos = at;
        const char32_t cp = NextCodePoint(text, pos);
        std::string ch;
        AppendUtf8(ch, cp);
        throw EConvertError(Format("Character \"%s\" (U+%04X) cannot be stored in code page %d",
                                   ch.c_str(), unsigned(cp), codePage));
    });
}
