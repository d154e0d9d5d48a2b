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
