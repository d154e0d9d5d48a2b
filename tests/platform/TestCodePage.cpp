#include <gtest/gtest.h>

#include <cstdlib>

#include "UCodePage.h"
#include "UException.h"

TEST(CodePage, RoundTripsThroughSingleByteAndMultiByteFormats) {
    const struct { int cp; const char* utf8; const char* bytes; } cases[] = {
        {1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
        {1251, "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8"},  // При
        {866, "\xD0\x9F\xD1\x80\xD0\xB8", "\x8F\xE0\xA8"},
        {437, "\xC3\xA9", "\x82"},
        {65001, "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.cp), c.bytes);
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp), c.utf8);
    }
}

// Every code page the program reads (DBF language drivers, system ANSI pages, BIFF CODEPAGE
// values, the ISO and KOI8 pages, Unicode) keeps the last letter of a text. The last letter
// is composed or followed by a combining mark, where decoders that compose (1255, 1258) hold
// it back until they know the text goes on. Bytes are those of Python's codecs, except 1258,
// whose composed letters Python cannot encode (worked out by hand from the page's table).
TEST(CodePage, EverySupportedPageKeepsTheLastLetter) {
    const struct { int cp; const char* utf8; const char* bytes; } cases[] = {
        {437, "caf\u00e9", "caf\x82"},
        {737, "\u03ba\u03b1\u03bb\u03ac", "\xa1\x98\xa2\xe1"},
        {850, "caf\u00e9", "caf\x82"},
        {852, "\u0141\u00f3d\u017a", "\x9d\xa2" "d\xab"},
        {857, "a\u011fa\u00e7", "a\xa7" "a\x87"},
        {860, "irm\u00e3", "irm\x84"},
        {861, "j\u00e1", "j\xa0"},
        {863, "caf\u00e9", "caf\x82"},
        {865, "bl\u00e5", "bl\x86"},
        {866, "\u0435\u0449\u0451", "\xa5\xe9\xf1"},
        {874, "\u0e17\u0e35\u0e48", "\xb7\xd5\xe8"},        // a tone mark last
        {932, "\u304b\u304c", "\x82\xa9\x82\xaa"},
        {936, "n\u01da", "n\xa8\xb7"},
        {949, "\ud55c\uad6d", "\xc7\xd1\xb1\xb9"},
        {950, "\u81fa\u7063", "\xbb\x4f\xc6\x57"},
        {1250, "\u0141\u00f3d\u017a", "\xa3\xf3" "d\x9f"},
        {1251, "\u0435\u0449\u0451", "\xe5\xf9\xb8"},
        {1252, "caf\u00e9", "caf\xe9"},
        {1253, "\u03ba\u03b1\u03bb\u03ac", "\xea\xe1\xeb\xdc"},
        {1254, "a\u011fa\u00e7", "a\xf0" "a\xe7"},
        {1255, "\u05e2\u05d1\u05e8\u05d9\u05ea", "\xf2\xe1\xf8\xe9\xfa"},
        {1255, "\u05d1\u05b0\u05bc", "\xe1\xc0\xcc"},       // sheva and dagesh last
        {1256, "\u0643\u062a\u0627\u0628\u064c", "\xdf\xca\xc7\xc8\xf1"},
        {1257, "\u017e\u0105s\u0173", "\xfe\xe0s\xf8"},
        {1258, "Vi\u1ec7t", "Vi\xea\xf2t"},
        {1258, "Hu\u1ebf", "Hu\xea\xec"},                   // e, circumflex and acute in two bytes
        {10000, "caf\u00e9", "caf\x8e"},
        {10007, "\u0435\u0449\u0451", "\xe5\xf9\xde"},
        {10029, "\u0141\u00f3d\u017a", "\xfc\x97" "d\x90"},
        {20866, "\u0435\u0449\u0451", "\xc5\xdd\xa3"},
        {21866, "\u041a\u0438\u0457\u0432", "\xeb\xc9\xa7\xd7"},
        {28591, "caf\u00e9", "caf\xe9"},
        {28592, "\u0141\u00f3d\u017a", "\xa3\xf3" "d\xbc"},
        {28593, "a\u016d", "a\xfd"},
        {28594, "\u017e\u0105s\u0173", "\xbe\xb1s\xf9"},
        {28595, "\u0435\u0449\u0451", "\xd5\xe9\xf1"},
        {28596, "\u0643\u062a\u0627\u0628\u064c", "\xe3\xca\xc7\xc8\xec"},
        {28597, "\u03ba\u03b1\u03bb\u03ac", "\xea\xe1\xeb\xdc"},
        {28598, "\u05e2\u05d1\u05e8\u05d9\u05ea", "\xf2\xe1\xf8\xe9\xfa"},
        {28599, "a\u011fa\u00e7", "a\xf0" "a\xe7"},
        {28600, "bl\u00e5", "bl\xe5"},
        {28601, "\u0e17\u0e35\u0e48", "\xb7\xd5\xe8"},
        {28603, "\u017e\u0105s\u0173", "\xfe\xe0s\xf8"},
        {28604, "t\u0177", "t\xfe"},
        {28605, "caf\u00e9", "caf\xe9"},
        {28606, "\u021bar\u0103", "\xfe" "ar\xe3"},
        {65001, "Vi\u1ec7t", "Vi\xe1\xbb\x87t"},
        {65001, "e\u0301", "e\xcc\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cp) + " " + c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.cp), c.bytes);
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp), c.utf8);
    }
    // UTF-16 in both byte orders, with a composed and a combining letter last.
    EXPECT_EQ(CodePageToUtf8(std::string("V\0i\0\xc7\x1e", 6), kCodePageUtf16LE), "Vi\u1ec7");
    EXPECT_EQ(CodePageToUtf8(std::string("\0e\x03\x01", 4), kCodePageUtf16BE), "e\u0301");
    EXPECT_EQ(Utf8ToCodePage("e\u0301", kCodePageUtf16BE), std::string("\0e\x03\x01", 4));
}

// A byte the page does not define becomes U+FFFD; the letter before it, which the decoder
// was holding back, is kept, and so is what follows.
TEST(CodePage, UndefinedByteKeepsTheLettersAroundIt) {
    EXPECT_EQ(CodePageToUtf8("\xfa\xff\xe1", 1255), "\u05ea\ufffd\u05d1");
    EXPECT_EQ(CodePageToUtf8("Vi\xea\x81", 1258), "Vi\u00ea\ufffd");
}

TEST(CodePage, MissingCharacterIsAnErrorNeverAReplacement) {
    std::string out;
    EXPECT_FALSE(TryUtf8ToCodePage("\xD0\x9F", 1252, out));  // Cyrillic in a Western page
    EXPECT_THROW(Utf8ToCodePage("ok \xD0\x9F", 1252), EConvertError);
    EXPECT_THROW(Utf8ToCodePage("x", 4242), EConvertError);
    EXPECT_FALSE(IsCodePageSupported(4242));
}

TEST(CodePage, AnsiCodePageFollowsLanguageOrOverride) {
    const struct { const char* locale; int cp; } cases[] = {
        {"ru_RU.UTF-8", 1251}, {"pl_PL", 1250}, {"zh_TW.UTF-8", 950}, {"zh_CN", 936},
        {"de_DE.UTF-8", 1252}, {"C", 1252},     {"ja_JP", 932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(AnsiCodePageForLanguage(c.locale), c.cp);
    }
    setenv("QUILLMOOR_ANSI_CODEPAGE", "1251", 1);
    EXPECT_EQ(SystemAnsiCodePage(), 1251);
    setenv("QUILLMOOR_ANSI_CODEPAGE", "1252", 1);
}
