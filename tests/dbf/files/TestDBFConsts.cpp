#include <gtest/gtest.h>

#include "UDBFConsts.h"

TEST(DBFConsts, FormatNamesAreTheStoredTexts) {
    const char* names[] = {"dfAuto", "dfdBaseIII", "dfdBaseIV", "dfdBaseV", "dfdBaseVII",
                           "dfFoxPro2", "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"};
    for (int i = 0; i < kDBFFormatCount; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(DBFFormatName(TDBFFormat(i)), names[i]);
        ASSERT_TRUE(DBFFormatOfName(names[i]).has_value());
        EXPECT_EQ(*DBFFormatOfName(names[i]), TDBFFormat(i));
    }
    EXPECT_FALSE(DBFFormatOfName("dBase3").has_value());
}

TEST(DBFConsts, LanguageDriverBytesReadBack) {
    const struct { uint8_t byte; TDBFCodePage page; int codePage; } cases[] = {
        {0x03, dpWesternEuropeanANSI, 1252},  // written by dpWindowsANSILatin1
        {0x6A, dpGreekDOS, 737},              // written by dpGreekDOS437G
        {0x00, dpDefault, 0},
        {0xF0, dpDefault, 0},                 // not in the table
        {0xC9, dpCyrillicANSI, 1251},
        {0x65, dpCyrillicDOS, 866},
        {0x26, dpRussianDOS, 866},
        {0x58, dpWesternEuropeanANSI, 1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(CodePageOfLanguageDriver(c.byte), c.page);
        EXPECT_EQ(LanguageDriverCodePages[c.page], c.codePage);
    }
    EXPECT_EQ(LanguageDriverBytes[dpWindowsANSILatin1], 0x03);
    EXPECT_EQ(LanguageDriverBytes[dpGreekDOS437G], 0x6A);
    // Every other byte of the table maps back to its own row.
    for (int i = 1; i < kDBFCodePageCount; ++i) {
        if (i == dpWindowsANSILatin1 || i == dpGreekDOS437G) continue;
        EXPECT_EQ(CodePageOfLanguageDriver(LanguageDriverBytes[i]), TDBFCodePage(i)) << DBFCodePageName(TDBFCodePage(i));
    }
}

TEST(DBFConsts, LanguageDriverNames) {
    EXPECT_EQ(LanguageDriverName(dpDefault), "DBWINUS0");
    EXPECT_EQ(LanguageDriverName(dpUnitedStatesOEM), "DB437US0");
    EXPECT_EQ(LanguageDriverName(dpCyrillicANSI), "DBWINRU0");
    EXPECT_EQ(LanguageDriverName(dpFrenchCanadianDOS), "DB863");
    const struct { const char* name; int codePage; } cases[] = {
        {"DB437US0", 437}, {"db866ru0", 866}, {"DBWINUS0", 1252}, {"DBWINRU0", 1251}, {"DBWINCZ0", 1250},
        {"DBWINWE0", 1252}, {"DBWIN1251", 1251}, {"DBWINXX9", 0},
        {"XX437", 0}, {"DB", 0}, {"DBXYZ", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageOfLanguageDriverName(c.name), c.codePage) << c.name;
}

TEST(DBFConsts, TypeNamesWidthsAndKeys) {
    const struct { const char* name; char letter; } cases[] = {
        {"DATETIME", 'T'}, {"TIMESTAMP", '@'}, {"BLOB", 'W'}, {"BINARY", 'B'}, {"NUMERIC", 'N'},
        {"CHAR", 'C'}, {"AUTOINC", '+'}, {"NULLFLAGS", '0'}, {"TEXT", 0}, {"char", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DBFFieldTypeByName(c.name), c.letter) << c.name;
    EXPECT_EQ(DBFFieldWidths['C'], 0);
    EXPECT_EQ(DBFFieldWidths['N'], 20);
    EXPECT_EQ(DBFFieldWidths['M'], 10);
    EXPECT_EQ(DBFKeyLengths['F'], 8);
    EXPECT_EQ(DBFKeyLengths['N'], 12);
    EXPECT_EQ(MDXKeyTypes['F'], 'N');
    EXPECT_EQ(CDXKeyTypes['G'], 'I');
    EXPECT_EQ(NDXKeyTypes['L'], 0);
    EXPECT_EQ(DB7PropFieldTypes[14], '+');
    EXPECT_EQ(DB7PropFieldTypes[7], 0);
}
