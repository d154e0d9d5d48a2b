// UDBFConsts.h — the vocabulary of DBF table files: variants and options, header and field
// descriptor layouts, version bytes, field-type letters with their widths and key types, SQL
// type names, and the code-page table that ties a table's code page to its header bytes.
// Everything is constant data with small lookups; nothing changes it after start-up.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The DBF variant of a table; dfAuto means "detect from the file" and has no table class.
enum TDBFFormat { dfAuto, dfdBaseIII, dfdBaseIV, dfdBaseV, dfdBaseVII, dfFoxPro2, dfVisualFoxPro,
                  dfHiPerSix, dfCodebase, dfClipper };
constexpr int kDBFFormatCount = 10;
// The stored names ("dfAuto" … "dfClipper"), used by settings and provider options.
const char* DBFFormatName(TDBFFormat format);
// The format of a stored name (exact spelling, case ignored); nullopt when none.
std::optional<TDBFFormat> DBFFormatOfName(std::string_view name);

enum TDBFConnectMode { cmShared, cmExclusive, cmUnsafe };
enum TDBFIndexKind { ikNative, ikLocal };
enum TDBFIdentifierCase { icOriginal, icLower, icUpper };
// itNDX (0) is the "no index" state; only itMDX and itCDX are ever set.
enum TIndexFileType { itNDX, itMDX, itCDX, itNTX, itNSX };
enum TDBFTransactionAction { trActionInsert, trActionEdit, trActionDelete };
enum TAlterOperation { aoNone, aoAddField, aoDropField, aoAlterField };
enum TNumericAlignment { naRight, naLeft };

enum TDBFCodePage {
    dpDefault, dpUnitedStatesOEM, dpGreekDOS437G, dpWesternEuropeanDOS, dpCentralEuropeanDOS,
    dpTurkishDOS, dpPortugueseDOS, dpIcelandicDOS, dpFrenchCanadianDOS, dpNordicDOS, dpCyrillicDOS,
    dpThai, dpJapanese, dpChineseSimplified, dpChineseTraditional, dpKorean, dpCentralEuropeanANSI,
    dpCyrillicANSI, dpWindowsANSILatin1, dpGreekANSI, dpTurkishANSI, dpHebrewANSI, dpArabicANSI,
    dpBalticANSI, dpStandartMacintosh, dpDanishDOS, dpDutchDOS, dpDutchDOSInternational,
    dpFinnishDOS, dpFrenchDOS, dpFrenchDOSInternational, dpGermanDOS, dpGermanDOSInternational,
    dpItalianDOS, dpItalianDOSInternational, dpJapaneseShiftJIS, dpSpanishDOSInternational,
    dpSwedishDOS, dpSwedishDOSInternational, dpNorwegianDOS, dpSpanishDOS, dpEnglishDOSGreatBritain,
    dpEnglishDOSGreatBritainInt, dpEnglishDOSUnitedStates, dpFrenchDOSCanada, dpFrenchDOSCanadaInt,
    dpCzechDOS, dpHungarianDOS, dpPolishDOS, dpPortugueseDOSInternational, dpRussianDOS,
    dpEnglishDOSUnitedStatesInt, dpRomanianDOS, dpChineseGBK, dpKoreanANSI, dpChineseBig5,
    dpThaiANSI, dpWesternEuropeanANSI, dpSpanishANSI, dpKamenickyCzechDOS, dpMazoviaPolishDOS,
    dpGreekDOS, dpSlovenianDOS, dpTurkishOEM, dpRussianMacintosh, dpEasternEuropianMacintosh,
    dpGreekMacintosh
};
constexpr int kDBFCodePageCount = 67;

extern const std::array<uint8_t, kDBFCodePageCount> LanguageDriverBytes;
extern const std::array<int, kDBFCodePageCount> LanguageDriverCodePages;
extern const std::array<const char*, kDBFCodePageCount> LanguageDriverSuffixes;
// The value a header's language-driver byte reads as; unknown bytes (0 included) dpDefault.
TDBFCodePage CodePageOfLanguageDriver(uint8_t languageDriver);
// The first value of the table for a Windows code page; dpDefault when none stands for it.
TDBFCodePage CodePageOfWindowsCodePage(int codePage);
// The dBase VII language-driver name ("DBWINUS0", "DB437US0", ...).
std::string LanguageDriverName(TDBFCodePage codePage);
// The Windows code page a dBase VII language-driver name stands for, or 0.
int CodePageOfLanguageDriverName(std::string_view name);
// The name of a code-page value ("dpCyrillicANSI"); nullptr outside the table.
const char* DBFCodePageName(TDBFCodePage codePage);

// Header layout (little-endian): offsets into the 32-byte table header.
namespace DBFHeader {
constexpr size_t Size = 32;
constexpr size_t Size7 = 68;  // dBase VII: 32 bytes, then a 32-byte language-driver name, 4 reserved
constexpr size_t Version = 0, Year = 1, Month = 2, Day = 3, NumRecs = 4, DataOffset = 8, RecLen = 10,
                 Flags = 28, LangDrv = 29, LangDrvName = 32, LangDrvNameLength = 32;
constexpr uint8_t FlagProductionIndex = 0x01;
constexpr uint8_t FlagFoxProMemo = 0x02;
}  // namespace DBFHeader

// Field descriptor layouts: 32-byte form of every variant but dBase VII, 48-byte dBase VII form.
namespace DBFDescriptor {
constexpr size_t Size = 32, Size7 = 48;
constexpr size_t Name = 0, NameLength = 11, Type = 11, Offset = 12, Length = 16, Decimals = 17,
                 FlagMDX = 31;
// FoxPro overlay of bytes 18–31.
constexpr size_t FPFlags = 18, FPAutoincNextValue = 19, FPAutoincStepValue = 23;
constexpr uint8_t FPFlagSystem = 0x01, FPFlagNullable = 0x02, FPFlagBinary = 0x04,
                  FPFlagAutoinc = 0x08;
// dBase VII form.
constexpr size_t Name7 = 0, NameLength7 = 32, Type7 = 32, Length7 = 33, Decimals7 = 34,
                 FlagMDX7 = 37, AutoincNextValue7 = 42;
constexpr uint8_t Terminator = 0x0D;
}  // namespace DBFDescriptor

// dBase VII standard property descriptor (15 bytes).
struct TDBFDBase7StandardDescriptor {
    uint16_t GenNum = 0;
    uint16_t Offset = 0;  // field number, counted from 1
    uint8_t Prop = 0;     // 1 required, 2 minimum, 3 maximum, 4 default, 6 constraint
    uint8_t FieldType = 0;
    uint8_t IsConstraint = 0;
    uint16_t DataOffset = 0;
    uint16_t DataLength = 0;
};
constexpr size_t kDBase7StandardDescriptorSize = 15;

// The BCD key of numeric fields in MDX files (12 bytes).
struct TDBaseNumeric {
    uint8_t IntLen = 0;
    uint8_t SignScaleUnk = 0;
    std::array<uint8_t, 10> Fraction{};
};

// The byte that follows the last record.
constexpr uint8_t EndOfFileMarker = 0x1A;

// Default widths (0: none) and index key lengths (0: the field length), by letter.
extern const std::array<int32_t, 256> DBFFieldWidths;
extern const std::array<int32_t, 256> DBFKeyLengths;
// Key types by field letter (0: cannot be indexed).
extern const std::array<uint8_t, 256> NDXKeyTypes;
extern const std::array<uint8_t, 256> MDXKeyTypes;
extern const std::array<uint8_t, 256> CDXKeyTypes;
// dBase VII property value type codes to letters (0: none).
extern const std::array<uint8_t, 15> DB7PropFieldTypes;

// The letter of an SQL type name, looked up by its upper-cased text; 0 when unknown.
char DBFFieldTypeByName(std::string_view upperName);

// Process-wide: a production index that fails to open is dropped instead of failing the open.
extern bool IgnoreIndexErrors;
