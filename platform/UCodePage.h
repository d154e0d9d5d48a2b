// UCodePage.h — conversions between UTF-8 and Windows code pages (DBF tables, BIFF5 text,
// "ANSI" files), through iconv. Code pages are Windows numbers: 1252, 866, 65001 (UTF-8),
// 1200 (UTF-16LE), 1201 (UTF-16BE)...
#pragma once
#include <string>
#include <string_view>

constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageUtf16LE = 1200;
constexpr int kCodePageUtf16BE = 1201;

// The code page that stands for the system's "ANSI" page: QUILLMOOR_ANSI_CODEPAGE when set,
// else the one of the POSIX locale's language (ru → 1251, pl → 1250, …; anything else 1252).
int SystemAnsiCodePage();

// True when iconv (or a built-in table) can convert the code page.
bool IsCodePageSupported(int codePage);

// Decodes bytes of `codePage` to UTF-8. Bytes the page does not define become U+FFFD.
// Throws EConvertError for an unsupported code page.
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// Encodes UTF-8 text in `codePage`. Throws EConvertError naming the first character the page
// lacks (never replaces or drops it), or for an unsupported code page.
std::string Utf8ToCodePage(std::string_view text, int codePage);

// As Utf8ToCodePage, but answers false instead of throwing when a character is missing.
bool TryUtf8ToCodePage(std::string_view text, int codePage, std::string& out);

// The ANSI code page to use for a POSIX language tag such as "ru_RU.UTF-8" or "zh_TW".
int AnsiCodePageForLanguage(std::string_view localeName);
