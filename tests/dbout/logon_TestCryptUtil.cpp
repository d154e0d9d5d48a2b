// Tests of the stored-password cipher: key derivation, known stored forms (computed with
// openssl's DES-ECB under the derived key) and the edge cases of the text routines.
#include <gtest/gtest.h>

#include "UCryptUtil.h"
#include "UException.h"

TEST(CryptUtil, KeyTextIsTheDigestOfTheSeedsFirstFiveUtf16Bytes) {
    EXPECT_EQ(MD5HexUpper(kCryptSeed), "F487B924174A3C85A8EC8B598538A0AE");
    EXPECT_EQ(DigestToHex(MD5OfText("")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CryptUtil, StoredFormsMatchIndependentlyComputedOnes) {
    const struct { const char* plain; const char* stored; } cases[] = {
        {"", ""},
        {"secret", "86ac490a4369f214"},
        {"Passw0rd", "c43880a06112ef7a"},                   // 8 characters: 16 digits
        {"Passw0rd1", "c43880a06112ef7a978e64969a1b1cdb"},  // 9 characters: 32 digits
        {"caf\xC3\xA9", "a5522a44c052be11"},                // Latin-1 character: its one byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptString(c.plain), c.stored) << c.plain;
        EXPECT_EQ(DecryptString(c.stored), c.plain) << c.stored;
    }
}

TEST(CryptUtil, UpperCaseDigitsDecryptLikeLowerCase) {
    EXPECT_EQ(DecryptString("C43880A06112EF7A978E64969A1B1CDB"), "Passw0rd1");
}

TEST(CryptUtil, IncompleteTailsAreIgnored) {
    EXPECT_EQ(DecryptString("c43880a06112ef7a978e"), "Passw0rd");   // partial second block
    EXPECT_EQ(DecryptString("c43880a06112ef7a9"), "Passw0rd");      // odd last digit
    EXPECT_EQ(DecryptString("86ac490a"), "");
}

TEST(CryptUtil, FaultsRaiseTheirMessages) {
    try {
        DecryptString("86ac490a4369f2zz");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    EXPECT_EQ(HexToInt(""), 0u);
    EXPECT_EQ(HexToInt("fF"), 255u);
    try {
        EncryptString(std::string("ab\0", 3));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
    }
}

TEST(CryptUtil, TextLevelCipherKeepsOnlyLowBytes) {
    // Below the password entry points a character above U+00FF keeps its low byte only.
    std::u16string key = u"F487B924";
    std::u16string back = DESDecryptText(DESEncryptText(u"\u0141x", key), key);
    EXPECT_EQ(back, u"\u0041x");
    // A key text shorter than 8 characters is padded with U+0000.
    EXPECT_EQ(DESDecryptText(DESEncryptText(u"abc", u"k"), std::u16string(u"k\0\0", 3)), u"abc");
}

TEST(CryptUtil, PasswordsBeyondLatin1AreRefusedForSaving) {
    EXPECT_TRUE(PasswordCanBeSaved("caf\xC3\xA9"));
    EXPECT_FALSE(PasswordCanBeSaved("\xC5\x81ódź"));
    EXPECT_THROW(EncryptString("\xE2\x82\xAC"), Exception);  // euro sign
}
