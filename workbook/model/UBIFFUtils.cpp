#include "UBIFFUtils.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>

#include "UByteOrder.h"
#include "UCodePage.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

void Need(std::string_view bytes, size_t count, const char* what) {
    if (bytes.size() < count)
        throw EFormatError(Format("BIFF %s needs %zu bytes, the record has %zu", what, count, bytes.size()));
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) AppendUtf8(out, c);
    return out;
}

}  // namespace

double DecodeRK(uint32_t value) {
    double d;
    if (value & 2) {
        d = double(int32_t(value) >> 2);
    } else {
        // The value's bits are the high half of a double.
        d = std::bit_cast<double>(uint64_t(value & 0xFFFFFFFCu) << 32);
    }
    return (value & 1) ? d / 100 : d;
}

TXc12CellError BIFFErrorToCellError(uint8_t value) {
    switch (value) {
    case 0x00: return errNull;
    case 0x07: return errDiv0;
    case 0x0F: return errValue;
    case 0x17: return errRef;
    case 0x1D: return errName;
    case 0x24: return errNum;
    case 0x2A: return errNA;
    case 0x2B: return errGettingData;
    default: return errUnknown;
    }
}

std::string BIFFErrorToText(uint8_t value) {
    const TXc12CellError e = BIFFErrorToCellError(value);
    return e == errUnknown ? "#???" : CellErrorTexts[e];
}

std::string ByteCharsToStr(std::string_view bytes, size_t n) {
    Need(bytes, n, "8-bit string");
    return Latin1ToUtf8(bytes.substr(0, n));
}

std::string BIFF8CharsToStr(std::string_view bytes, size_t n) {
    if (n == 0) return std::string();
    Need(bytes, 1, "string");
    if (uint8_t(bytes[0]) == 1) {
        Need(bytes, 1 + 2 * n, "UTF-16 string");
        return Utf16BytesToUtf8(bytes.substr(1, 2 * n));
    }
    Need(bytes, 1 + n, "8-bit string");
    return Latin1ToUtf8(bytes.substr(1, n));
}

void StrToUnicodeBIFFBuf(std::string_view text, std::string& out) {
    out += char(1);
    for (char16_t u : Utf8ToUtf16(text)) AppendU16LE(out, u);
}

std::string BIFFStrToFlaggedAnsi(std::string_view bytes, size_t n) {
    Need(bytes, 1, "string");
    const bool wide = bytes[0] != 0;
    const size_t count = wide ? 2 * n : n;
    Need(bytes, 1 + count, "string");
    std::string out(1, char(wide ? 1 : 0));
    out.append(bytes.substr(1, count));
    return out;
}

std::string FlaggedAnsiToStr(std::string_view flagged) {
    if (flagged.empty()) return std::string();
    switch (uint8_t(flagged[0])) {
    case 0: return CodePageToUtf8(flagged.substr(1), SystemAnsiCodePage());
    case 1: return Utf16BytesToUtf8(flagged.substr(1));
    default: return CodePageToUtf8(flagged, SystemAnsiCodePage());
    }
}

std::string ShortBIFFStrToStr(std::string_view bytes, int n) {
    if (n <= 0) return std::string();
    return FlaggedAnsiToStr(BIFFStrToFlaggedAnsi(bytes, size_t(n)));
}

std::string UTF16BufToStr(std::string_view buffer, int size) {
    if (size <= 0) return std::string();
    const size_t units = size_t(size) / 2 >= 1 ? size_t(size) / 2 - 1 : 0;
    Need(buffer, units * 2, "UTF-16 buffer");
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = char16_t(GetU16LE(buffer.data() + 2 * i));
        if (u == 0) break;
        text += u;
    }
    return Utf16ToUtf8(text);
}

bool ClipBIFF8Area(int& col1, int& row1, int& col2, int& row2) {
    if (col1 > 255 || row1 > 65535 || col2 < 0 || row2 < 0) return false;
    col1 = std::max(col1, 0);
    row1 = std::max(row1, 0);
    col2 = std::min(col2, 255);
    row2 = std::min(row2, 65535);
    return true;
}

int ClampColorIndex(int index) { return (index & 0xFFFF) <= 64 ? index : 64; }

std::string UnicodeUpperCase(std::string_view text) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!utf8) return AnsiUpperCase(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) AppendUtf8(out, char32_t(towupper_l(wint_t(NextCodePoint(text, pos)), utf8)));
    return out;
}
