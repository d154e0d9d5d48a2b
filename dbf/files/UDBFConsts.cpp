#include "UDBFConsts.h"

#include <cctype>

#include "UStrUtils.h"

bool IgnoreIndexErrors = false;

namespace {

const char* const kFormatNames[kDBFFormatCount] = {
    "dfAuto", "dfdBaseIII", "dfdBaseIV", "dfdBaseV", "dfdBaseVII",
    "dfFoxPro2", "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"};

struct TCodePageRow {
    const char* name;
    int codePage;
    uint8_t ldByte;
    const char* suffix;
};

const TCodePageRow kCodePages[kDBFCodePageCount] = {
    {"dpDefault", 0, 0x00, ""},
    {"dpUnitedStatesOEM", 437, 0x01, "US0"},
    {"dpGreekDOS437G", 737, 0x6A, "GR0"},
    {"dpWesternEuropeanDOS", 850, 0x02, "UK0"},
    {"dpCentralEuropeanDOS", 852, 0x64, "CZ0"},
    {"dpTurkishDOS", 857, 0x6B, "TR0"},
    {"dpPortugueseDOS", 860, 0x24, "PT0"},
    {"dpIcelandicDOS", 861, 0x67, "IC0"},
    {"dpFrenchCanadianDOS", 863, 0x6C, ""},
    {"dpNordicDOS", 865, 0x66, "NO"},
    {"dpCyrillicDOS", 866, 0x65, "RU0"},
    {"dpThai", 874, 0x7C, "TH0"},
    {"dpJapanese", 932, 0x7B, "JP0"},
    {"dpChineseSimplified", 936, 0x7A, "CS0"},
    {"dpChineseTraditional", 950, 0x78, "CH0"},
    {"dpKorean", 949, 0x79, "KO0"},
    {"dpCentralEuropeanANSI", 1250, 0xC8, "CZ0"},
    {"dpCyrillicANSI", 1251, 0xC9, "RU0"},
    {"dpWindowsANSILatin1", 1252, 0x03, "UK0"},
    {"dpGreekANSI", 1253, 0xCB, "GR0"},
    {"dpTurkishANSI", 1254, 0xCA, "TR0"},
    {"dpHebrewANSI", 1255, 0x7D, "REW"},
    {"dpArabicANSI", 1256, 0x7E, "AR0"},
    {"dpBalticANSI", 1257, 0xCC, ""},
    {"dpStandartMacintosh", 10000, 0x04, "UK0"},
    {"dpDanishDOS", 865, 0x08, "DA0"},
    {"dpDutchDOS", 437, 0x09, "NL0"},
    {"dpDutchDOSInternational", 850, 0x0A, "NL0"},
    {"dpFinnishDOS", 437, 0x0B, "FI0"},
    {"dpFrenchDOS", 437, 0x0D, "FR0"},
    {"dpFrenchDOSInternational", 850, 0x0E, "FR0"},
    {"dpGermanDOS", 437, 0x0F, "DE0"},
    {"dpGermanDOSInternational", 850, 0x10, "DE0"},
    {"dpItalianDOS", 437, 0x11, "IT0"},
    {"dpItalianDOSInternational", 850, 0x12, "IT1"},
    {"dpJapaneseShiftJIS", 932, 0x13, "JP0"},
    {"dpSpanishDOSInternational", 850, 0x14, "ES0"},
    {"dpSwedishDOS", 437, 0x15, "SV0"},
    {"dpSwedishDOSInternational", 850, 0x16, "SV1"},
    {"dpNorwegianDOS", 865, 0x17, "NO0"},
    {"dpSpanishDOS", 437, 0x18, "ES1"},
    {"dpEnglishDOSGreatBritain", 437, 0x19, "UK0"},
    {"dpEnglishDOSGreatBritainInt", 850, 0x1A, "UK0"},
    {"dpEnglishDOSUnitedStates", 437, 0x1B, "US0"},
    {"dpFrenchDOSCanada", 863, 0x1C, "CF1"},
    {"dpFrenchDOSCanadaInt", 850, 0x1D, "CF1"},
    {"dpCzechDOS", 852, 0x1F, "CZ0"},
    {"dpHungarianDOS", 852, 0x22, "HDC"},
    {"dpPolishDOS", 852, 0x23, "PO0"},
    {"dpPortugueseDOSInternational", 850, 0x25, "PT0"},
    {"dpRussianDOS", 866, 0x26, "RU0"},
    {"dpEnglishDOSUnitedStatesInt", 850, 0x37, "US0"},
    {"dpRomanianDOS", 852, 0x40, ""},
    {"dpChineseGBK", 936, 0x4D, "CN0"},
    {"dpKoreanANSI", 949, 0x4E, "KO0"},
    {"dpChineseBig5", 950, 0x4F, "TW0"},
    {"dpThaiANSI", 874, 0x50, "TH0"},
    {"dpWesternEuropeanANSI", 1252, 0x58, "WE0"},
    {"dpSpanishANSI", 1252, 0x59, "ES0"},
    {"dpKamenickyCzechDOS", 895, 0x68, "CZ0"},
    {"dpMazoviaPolishDOS", 620, 0x69, "PO1"},
    {"dpGreekDOS", 737, 0x86, "GR0"},
    {"dpSlovenianDOS", 852, 0x87, "SL0"},
    {"dpTurkishOEM", 857, 0x88, "TR0"},
    {"dpRussianMacintosh", 10007, 0x96, "RU0"},
    {"dpEasternEuropianMacintosh", 10029, 0x97, "CZ0"},
    {"dpGreekMacintosh", 10006, 0x98, "GR0"},
};

template <typename T, typename F>
std::array<T, kDBFCodePageCount> Column(F f) {
    std::array<T, kDBFCodePageCount> out{};
    for (int i = 0; i < kDBFCodePageCount; ++i) out[i] = f(kCodePages[i]);
    return out;
}

std::array<TDBFCodePage, 256> BuildReadingMap() {
    std::array<TDBFCodePage, 256> map{};
    map.fill(dpDefault);
    for (int i = 1; i < kDBFCodePageCount; ++i) map[kCodePages[i].ldByte] = TDBFCodePage(i);
    // Two bytes are shared by a pair of rows with the same Windows code page; the later row
    // is the one a header reads back as.
    map[0x03] = dpWesternEuropeanANSI;
    map[0x6A] = dpGreekDOS;
    return map;
}

const std::array<TDBFCodePage, 256> kReadingMap = BuildReadingMap();

std::array<int32_t, 256> Letters(std::initializer_list<std::pair<char, int32_t>> entries) {
    std::array<int32_t, 256> t{};
    for (const auto& [letter, value] : entries) t[uint8_t(letter)] = value;
    return t;
}

std::array<uint8_t, 256> KeyTypes(std::initializer_list<std::pair<char, char>> entries) {
    std::array<uint8_t, 256> t{};
    for (const auto& [letter, key] : entries) t[uint8_t(letter)] = uint8_t(key);
    return t;
}

const struct {
    const char* name;
    char letter;
} kTypeNames[] = {
    {"CHAR", 'C'},      {"CURRENCY", 'Y'}, {"NUMBER", 'N'},  {"NUMERIC", 'N'},   {"FLOAT", 'F'},
    {"DATE", 'D'},      {"TIME", 'T'},     {"DATETIME", 'T'}, {"TIMESTAMP", '@'}, {"BINARY", 'B'},
    {"INT", 'I'},       {"INTEGER", 'I'},  {"LOGICAL", 'L'}, {"MEMO", 'M'},      {"GENERAL", 'G'},
    {"PICTURE", 'P'},   {"AUTOINC", '+'},  {"DOUBLE", 'O'},  {"BLOB", 'W'},      {"VARBINARY", 'Q'},
    {"VARCHAR", 'V'},   {"NULLFLAGS", '0'},
};

}  // namespace

const char* DBFFormatName(TDBFFormat format) {
    const int i = int(format);
    return i >= 0 && i < kDBFFormatCount ? kFormatNames[i] : "";
}

std::optional<TDBFFormat> DBFFormatOfName(std::string_view name) {
    for (int i = 0; i < kDBFFormatCount; ++i)
        if (SameText(name, kFormatNames[i])) return TDBFFormat(i);
    return std::nullopt;
}

const std::array<uint8_t, kDBFCodePageCount> LanguageDriverBytes =
    Column<uint8_t>([](const TCodePageRow& r) { return r.ldByte; });
const std::array<int, kDBFCodePageCount> LanguageDriverCodePages =
    Column<int>([](const TCodePageRow& r) { return r.codePage; });
const std::array<const char*, kDBFCodePageCount> LanguageDriverSuffixes =
    Column<const char*>([](const TCodePageRow& r) { return r.suffix; });

TDBFCodePage CodePageOfLanguageDriver(uint8_t languageDriver) {
    return kReadingMap[languageDriver];
}

TDBFCodePage CodePageOfWindowsCodePage(int codePage) {
    for (int i = 1; i < kDBFCodePageCount; ++i)
        if (kCodePages[i].codePage == codePage) return TDBFCodePage(i);
    return dpDefault;
}

const char* DBFCodePageName(TDBFCodePage codePage) {
    const int i = int(codePage);
    return i >= 0 && i < kDBFCodePageCount ? kCodePages[i].name : nullptr;
}

std::string LanguageDriverName(TDBFCodePage codePage) {
    const int i = int(codePage);
    if (codePage == dpDefault || i < 0 || i >= kDBFCodePageCount) return "DBWINUS0";
    const int cp = kCodePages[i].codePage;
    std::string name = "DB";
    name += (cp >= 1250 && cp <= 1257) ? std::string("WIN") : std::to_string(cp);
    name += kCodePages[i].suffix;
    return name.empty() ? "DBWINUS0" : name;
}

int CodePageOfLanguageDriverName(std::string_view name) {
    if (name.size() < 3 || !StartsText("DB", name)) return 0;
    std::string_view rest = name.substr(2);
    if (StartsText("WIN", rest)) {
        // "DBWIN" and a suffix: the Windows code page of the table row with that suffix.
        const std::string_view suffix = rest.substr(3);
        if (SameText(suffix, "US0") || SameText(suffix, "WE0")) return 1252;
        for (int i = 0; i < kDBFCodePageCount; ++i) {
            const int cp = kCodePages[i].codePage;
            if (cp >= 1250 && cp <= 1257 && kCodePages[i].suffix[0] != 0 && SameText(suffix, kCodePages[i].suffix))
                return cp;
        }
        int value = 0;
        return TryStrToInt(suffix, value) ? value : 0;
    }
    int value = 0;
    size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && value < 100000)
        value = value * 10 + (rest[i++] - '0');
    return value;
}

const std::array<int32_t, 256> DBFFieldWidths = Letters({
    {'C', 0}, {'D', 8}, {'L', 1}, {'M', 10}, {'N', 20}, {'F', 20}, {'G', 10}, {'B', 10}, {'O', 8},
    {'I', 4}, {'+', 4}, {'@', 8}, {'T', 8}, {'Y', 8}, {'Q', 0}, {'V', 0}, {'W', 0}, {'P', 0}, {'0', 0}});

const std::array<int32_t, 256> DBFKeyLengths = Letters({
    {'D', 8}, {'N', 12}, {'F', 8}, {'B', 8}, {'O', 8}, {'I', 4}, {'+', 4}, {'@', 8}});

const std::array<uint8_t, 256> NDXKeyTypes = KeyTypes({{'C', 'C'}, {'N', 'N'}, {'D', 'D'}});
const std::array<uint8_t, 256> MDXKeyTypes = KeyTypes({
    {'C', 'C'}, {'N', 'N'}, {'F', 'N'}, {'D', 'D'}, {'@', '@'}, {'I', 'I'}, {'+', '+'}, {'O', 'O'}});
const std::array<uint8_t, 256> CDXKeyTypes = KeyTypes({
    {'C', 'C'}, {'N', 'N'}, {'D', 'D'}, {'Y', 'Y'}, {'F', 'F'}, {'T', 'T'}, {'B', 'B'}, {'I', 'I'},
    {'G', 'I'}, {'P', 'I'}, {'W', 'I'}, {'Q', 'Q'}, {'V', 'V'}});

const std::array<uint8_t, 15> DB7PropFieldTypes = {
    0, 'C', 'N', 'M', 'L', 'D', 'F', 0, 'O', 'B', 0, 'I', '@', 'O', '+'};

char DBFFieldTypeByName(std::string_view upperName) {
    for (const auto& t : kTypeNames)
        if (upperName == t.name) return t.letter;
    return 0;
}
