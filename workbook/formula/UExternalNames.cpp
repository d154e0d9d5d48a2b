// UExternalNames.cpp — SUPBOOK, EXTERNSHEET, EXTERNNAME and CRN records and the texts of
// external references.
#include "UExternalNames.h"

#include <algorithm>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UCodePage.h"
#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"

namespace {

void Need(size_t length, size_t bytes, const char* record) {
    if (bytes > length) throw EXLSError(Format("%s record is too short: %zu bytes, %zu needed", record, length, bytes));
}

// The characters of a flagged byte string as UTF-16 units: option 1 pairs, else bytes widened
// (the compressed form of BIFF8 strings).
std::u16string Units(const std::string& flagged) {
    std::u16string u;
    if (flagged.empty()) return u;
    const bool wide = uint8_t(flagged[0]) == 1;
    for (size_t i = 1; i < flagged.size(); i += wide ? 2 : 1) {
        if (wide && i + 1 >= flagged.size()) break;
        u += wide ? char16_t(GetU16LE(flagged.data() + i)) : char16_t(uint8_t(flagged[i]));
    }
    return u;
}

std::string FlaggedText(const std::string& flagged) { return Utf16ToUtf8(Units(flagged)); }

std::string WideFlagged(const std::u16string& units) {
    std::string s(1, char(1));
    for (char16_t c : units) AppendU16LE(s, c);
    return s;
}

// A BIFF8 unicode string with a 16-bit (`wideCount`) or 8-bit character count at `at`, as a
// flagged byte string; `at` moves past it.
std::string ReadString(const uint8_t* data, size_t length, size_t& at, bool wideCount, const char* record) {
    Need(length, at + (wideCount ? 2 : 1), record);
    const size_t n = wideCount ? GetU16LE(data + at) : data[at];
    at += wideCount ? 2 : 1;
    if (n == 0 && at >= length) return std::string(1, char(0));  // the option byte may be left out
    Need(length, at + 1, record);
    const bool wide = data[at] & 1;
    Need(length, at + 1 + n * (wide ? 2 : 1), record);
    std::string s(1, char(wide ? 1 : 0));
    s.append(reinterpret_cast<const char*>(data + at + 1), n * (wide ? 2 : 1));
    at += 1 + n * (wide ? 2 : 1);
    return s;
}

bool PlainChar(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c >= 0x80;
}

std::string QuoteIfNeeded(const std::string& text, bool force) {
    bool plain = !force && !text.empty();
    for (char16_t c : Utf8ToUtf16(text))
        if (!PlainChar(c) && c != '[' && c != ']' && c != ':') plain = false;
    if (plain) return text;
    std::string s = "'";
    for (char c : text) {
        if (c == '\'') s += '\'';
        s += c;
    }
    return s + "'";
}

// The characters of an encoded path as text. `dde`: the separator of a DDE server and topic.
std::u16string DecodePath(const std::u16string& u, bool dde) {
    std::u16string out;
    size_t i = u.size() > 1 && u[0] <= 2 ? 1 : 0;
    for (; i < u.size(); ++i) {
        const char16_t c = u[i];
        switch (c) {
            case 0x01:
                if (++i < u.size()) out += u[i] == u'@' ? std::u16string(u"\\\\") : std::u16string{u[i], u':', u'\\'};
                break;
            case 0x02: case 0x03: out += dde ? u"|" : u"\\"; break;
            case 0x04: out += u"..\\"; break;
            case 0x05:  // a long volume or URL: its length, then its characters as they are
                if (++i < u.size()) {
                    const size_t n = std::min<size_t>(u[i], u.size() - i - 1);
                    out.append(u, i + 1, n);
                    i += n;
                }
                break;
            case 0x06: case 0x07: case 0x08: break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string TExtName::Text() const { return FlaggedText(Name); }

void TExtName::AppendName(std::vector<uint8_t>& data) const {
    const std::u16string u = Units(Name);
    const bool wide = !Name.empty() && uint8_t(Name[0]) == 1;
    data.push_back(uint8_t(u.size()));
    data.push_back(wide ? 1 : 0);
    for (char16_t c : u) {
        data.push_back(uint8_t(c));
        if (wide) data.push_back(uint8_t(c >> 8));
    }
}

namespace {

void Record(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
    out.insert(out.end(), {0x23, 0x00, uint8_t(data.size()), uint8_t(data.size() >> 8)});
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

void TExtNameName::WriteRecord(std::vector<uint8_t>& out) const {
    std::vector<uint8_t> d;
    AppendU16LE(d, Options);
    AppendU32LE(d, 0);
    AppendName(d);
    AppendU16LE(d, uint16_t(Definition.size()));
    d.insert(d.end(), Definition.begin(), Definition.end());
    Record(out, d);
}

void TExtNameDDE::WriteRecord(std::vector<uint8_t>& out) const {
    std::vector<uint8_t> d;
    AppendU16LE(d, Options);
    AppendU32LE(d, 0);
    AppendName(d);
    Record(out, d);
}

void TExtNameOLE::WriteRecord(std::vector<uint8_t>& out) const {
    std::vector<uint8_t> d;
    AppendU16LE(d, Options);
    AppendU32LE(d, StorageId);
    AppendName(d);
    Record(out, d);
}

bool TSupBook::IsEncodedPath() const {
    const std::u16string u = Units(FileName);
    return !u.empty() && (u[0] == 1 || u[0] == 2);
}

std::string TSupBook::GetFileName() const { return Utf16ToUtf8(DecodePath(Units(FileName), false)); }

std::string TSupBook::GetDisplayName() const {
    if (Sheets.empty() && !IsEncodedPath()) return Utf16ToUtf8(DecodePath(Units(FileName), true)) + "!";
    const std::string path = GetFileName();
    const size_t sep = path.find_last_of("\\/");
    const size_t at = sep == std::string::npos ? 0 : sep + 1;
    return path.substr(0, at) + "[" + path.substr(at) + "]";
}

std::string TSupBook::SheetName(int index) const {
    return index >= 0 && index < int(Sheets.size()) ? FlaggedText(Sheets[size_t(index)].Name) : std::string();
}

// ---- records ----

void TExternalNames::AddSupBook(const uint8_t* data, size_t length) {
    Need(length, 4, "SUPBOOK");
    auto book = std::make_unique<TSupBook>();
    book->SheetCount = GetU16LE(data);
    const uint16_t second = GetU16LE(data + 2);
    if (second == SUPBOOK_SELF || second == SUPBOOK_ADDIN) {
        book->Kind = second;
    } else {
        size_t at = 2;
        book->FileName = ReadString(data, length, at, true, "SUPBOOK");
        // Each name takes at least three bytes: the count is checked before anything is made.
        Need(length, at + 3 * size_t(book->SheetCount), "SUPBOOK");
        for (int i = 0; i < book->SheetCount; ++i) {
            TSupBookSheet sheet;
            sheet.Name = ReadString(data, length, at, true, "SUPBOOK");
            book->Sheets.push_back(std::move(sheet));
        }
    }
    supBooks_.push_back(std::move(book));
}

void TExternalNames::AddExternSheets(const uint8_t* data, size_t length) {
    Need(length, 2, "EXTERNSHEET");
    const size_t n = GetU16LE(data);
    Need(length, 2 + 6 * n, "EXTERNSHEET");
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + 2 + 6 * i;
        extSheets_.push_back({GetU16LE(p), GetU16LE(p + 2), GetU16LE(p + 4)});
    }
}

void TExternalNames::AddExternName(const uint8_t* data, size_t length, bool biff8, int codePage) {
    if (supBooks_.empty()) throw EXLSError("EXTERNNAME record without a SUPBOOK before it");
    Need(length, 7, "EXTERNNAME");
    const uint16_t options = GetU16LE(data);
    std::unique_ptr<TExtName> name;
    if (options <= 1) name = std::make_unique<TExtNameName>();
    else if (options & 0x0010) name = std::make_unique<TExtNameOLE>();
    else name = std::make_unique<TExtNameDDE>();
    name->Options = options;
    const size_t n = data[6];
    size_t at;
    if (biff8) {
        at = 6;
        name->Name = ReadString(data, length, at, false, "EXTERNNAME");
    } else {
        Need(length, 7 + n, "EXTERNNAME");
        const std::string_view bytes(reinterpret_cast<const char*>(data + 7), n);
        std::string text;
        try {
            text = codePage ? CodePageToUtf8(bytes, codePage) : ByteCharsToStr(bytes, n);
        } catch (const Exception&) {
            text = ByteCharsToStr(bytes, n);
        }
        name->Name = WideFlagged(Utf8ToUtf16(text));
        at = 7 + n;
    }
    if (auto* defined = dynamic_cast<TExtNameName*>(name.get()); defined && at + 2 <= length) {
        const size_t cce = GetU16LE(data + at);
        Need(length, at + 2 + cce, "EXTERNNAME");
        defined->Definition.assign(data + at + 2, data + at + 2 + cce);
    }
    supBooks_.back()->Names.push_back(std::move(name));
}

void TExternalNames::AddCRN(int sheetIndex, const uint8_t* data, size_t length) {
    if (supBooks_.empty()) throw EXLSError("No SUPBOOK for CRN");
    TSupBook& book = *supBooks_.back();
    if (sheetIndex < 0 || sheetIndex >= int(book.Sheets.size())) throw EXLSError("Invalid SUPBOOK Sheet Index");
    Need(length, 4, "CRN");
    TDrvNValue v;
    v.LastCol = data[0];
    v.FirstCol = data[1];
    v.Row = GetU16LE(data + 2);
    v.Values.assign(data + 4, data + length);
    book.Sheets[size_t(sheetIndex)].Values.push_back(std::move(v));
}

void TExternalNames::AddExternSheetBiff5(const std::string& encodedName, const std::vector<std::string>& ownSheets) {
    const std::u16string u = Utf8ToUtf16(encodedName);
    TExtSheetData entry;
    const auto own = [&](uint16_t sheet) {
        entry.SupBook = OwnSupBook();
        entry.FirstSheet = entry.LastSheet = sheet;
    };
    if (!u.empty() && u[0] == 0x03) {  // a sheet of the own workbook, by name
        const std::string name = Utf16ToUtf8(u.substr(1));
        const auto it = std::find(ownSheets.begin(), ownSheets.end(), name);
        own(it == ownSheets.end() ? 0xFFFF : uint16_t(it - ownSheets.begin()));
    } else if (!u.empty() && (u[0] == 0x02 || u[0] == 0x04)) {  // the own sheet or document
        own(0xFFFE);
    } else if (u.size() == 2 && u[0] == 0x01 && u[1] == u':') {
        auto book = std::make_unique<TSupBook>();
        book->Kind = SUPBOOK_ADDIN;
        supBooks_.push_back(std::move(book));
        entry.SupBook = int32_t(supBooks_.size() - 1);
    } else {
        // Another workbook: its encoded path holds "[file]" followed by the sheet name.
        auto book = std::make_unique<TSupBook>();
        const size_t close = u.rfind(u']');
        std::u16string path = u;
        if (!u.empty() && u[0] == 0x01 && close != std::u16string::npos) {
            path = u.substr(0, close);
            path.erase(std::remove(path.begin(), path.end(), u'['), path.end());
            TSupBookSheet sheet;
            sheet.Name = WideFlagged(u.substr(close + 1));
            book->Sheets.push_back(std::move(sheet));
            book->SheetCount = 1;
        }
        book->FileName = WideFlagged(path);
        supBooks_.push_back(std::move(book));
        entry.SupBook = int32_t(supBooks_.size() - 1);
    }
    extSheets_.push_back(entry);
}

// ---- lookups ----

int TExternalNames::OwnSupBook() {
    for (size_t i = 0; i < supBooks_.size(); ++i)
        if (supBooks_[i]->Kind == SUPBOOK_SELF) return int(i);
    auto book = std::make_unique<TSupBook>();
    book->Kind = SUPBOOK_SELF;
    supBooks_.push_back(std::move(book));
    return int(supBooks_.size() - 1);
}

const TSupBook* TExternalNames::SupBookOf(int externSheet) const {
    if (externSheet < 0 || externSheet >= int(extSheets_.size())) return nullptr;
    const int32_t sb = extSheets_[size_t(externSheet)].SupBook;
    return sb >= 0 && sb < int32_t(supBooks_.size()) ? supBooks_[size_t(sb)].get() : nullptr;
}

int TExternalNames::FindOrAddSelfSheets(int first, int last, int sheetCount) {
    int own = -1;
    for (size_t i = 0; i < extSheets_.size(); ++i) {
        const TExtSheetData& e = extSheets_[i];
        if (e.SupBook < 0 || e.SupBook >= int32_t(supBooks_.size()) || supBooks_[size_t(e.SupBook)]->Kind != SUPBOOK_SELF)
            continue;
        own = e.SupBook;
        if (e.FirstSheet == first && e.LastSheet == last) return int(i);
    }
    if (own < 0) {
        auto book = std::make_unique<TSupBook>();
        book->Kind = SUPBOOK_SELF;
        book->SheetCount = sheetCount;
        supBooks_.push_back(std::move(book));
        own = int(supBooks_.size() - 1);
    }
    extSheets_.push_back({own, uint16_t(first), uint16_t(last)});
    return int(extSheets_.size() - 1);
}

bool TExternalNames::GetSheetRange(int externSheet, int& first, int& last) const {
    if (externSheet < 0 || externSheet >= int(extSheets_.size())) return false;
    first = extSheets_[size_t(externSheet)].FirstSheet;
    last = extSheets_[size_t(externSheet)].LastSheet;
    return first == last;
}

int TExternalNames::GetSelfSheetIndex(int externSheet) const {
    const TSupBook* sb = SupBookOf(externSheet);
    return sb && sb->Kind == SUPBOOK_SELF ? extSheets_[size_t(externSheet)].FirstSheet : -1;
}

std::string TExternalNames::GetAsString(int externSheet, int nameIndex) const {
    const TSupBook* sb = SupBookOf(externSheet);
    if (!sb) return "#REF!";
    const TExtSheetData& e = extSheets_[size_t(externSheet)];
    if (nameIndex < 0) {
        if (sb->Kind != 0 || e.FirstSheet >= sb->Sheets.size()) return "#REF!";
        std::string sheets = sb->SheetName(e.FirstSheet);
        if (e.LastSheet != e.FirstSheet && e.LastSheet < sb->Sheets.size()) sheets += ":" + sb->SheetName(e.LastSheet);
        const std::string display = sb->GetDisplayName();
        const size_t open = display.find('[');
        return QuoteIfNeeded(display + sheets, open != 0) + "!";
    }
    if (nameIndex < 1 || nameIndex > int(sb->Names.size())) return "#REF!";
    const std::string name = sb->Names[size_t(nameIndex - 1)]->Text();
    if (sb->Kind != 0) return name;
    if (sb->Sheets.empty() && !sb->IsEncodedPath()) return sb->GetDisplayName() + name;  // DDE: server|topic!item
    const std::string path = sb->GetFileName();
    return QuoteIfNeeded(path, path.find_first_of("\\/") != std::string::npos) + "!" + name;
}

bool TExternalNames::FindExternName(const std::string& path, const std::string& file, int& nameIndex,
                                    int& externSheet, const std::string& name) const {
    const std::string book = UnicodeUpperCase(path + file), wanted = UnicodeUpperCase(name);
    for (size_t i = 0; i < extSheets_.size(); ++i) {
        const TSupBook* sb = SupBookOf(int(i));
        if (!sb || UnicodeUpperCase(sb->GetFileName()) != book) continue;
        for (size_t k = 0; k < sb->Names.size(); ++k)
            if (UnicodeUpperCase(sb->Names[k]->Text()) == wanted) {
                nameIndex = int(k);
                externSheet = int(i);
                return true;
            }
    }
    return false;
}

bool TExternalNames::FindExternSheet(const std::string& path, const std::string& file, int& sheetIndex,
                                     int& externSheet, const std::string& sheetName) {
    const std::string book = UnicodeUpperCase(path + file), wanted = UnicodeUpperCase(sheetName);
    for (size_t b = 0; b < supBooks_.size(); ++b) {
        const TSupBook& sb = *supBooks_[b];
        if (sb.Kind != 0 || UnicodeUpperCase(sb.GetFileName()) != book) continue;
        for (size_t k = 0; k < sb.Sheets.size(); ++k) {
            if (UnicodeUpperCase(sb.SheetName(int(k))) != wanted) continue;
            sheetIndex = int(k);
            // The entry must cover that sheet: the first entry of the book may name another.
            for (size_t i = 0; i < extSheets_.size(); ++i)
                if (extSheets_[i].SupBook == int32_t(b) && extSheets_[i].FirstSheet == k && extSheets_[i].LastSheet == k) {
                    externSheet = int(i);
                    return true;
                }
            extSheets_.push_back({int32_t(b), uint16_t(k), uint16_t(k)});
            externSheet = int(extSheets_.size() - 1);
            return true;
        }
    }
    return false;
}

int TExternalNames::FindOrAddExternSheet(const std::string& path, const std::string& file, int& supBook,
                                         int& externSheet, const std::string& sheetName) {
    // The book is compared by its plain path: the display form (with brackets) never equals
    // a path and a file name.
    const std::string book = UnicodeUpperCase(path + file);
    for (size_t i = 0; i < extSheets_.size(); ++i) {
        const TSupBook* sb = SupBookOf(int(i));
        if (sb && UnicodeUpperCase(sb->GetFileName()) == book) {
            externSheet = int(i);
            return 1;
        }
    }
    // AddExternal: the path (without a final "\"), the separator 3 and the file name.
    auto sb = std::make_unique<TSupBook>();
    sb->SheetCount = 1;
    std::u16string encoded = Utf8ToUtf16(path);
    if (!encoded.empty() && encoded.back() == u'\\') encoded.pop_back();
    if (!encoded.empty()) encoded += char16_t(0x0003);  // a book without a path has no separator
    encoded += Utf8ToUtf16(file);
    sb->FileName = WideFlagged(encoded);
    TSupBookSheet sheet;
    sheet.Name = WideFlagged(Utf8ToUtf16(sheetName));
    sb->Sheets.push_back(std::move(sheet));
    supBooks_.push_back(std::move(sb));
    supBook = int(supBooks_.size() - 1);
    extSheets_.push_back({supBook, 0, 0});
    externSheet = int(extSheets_.size() - 1);
    return 0;
}

void TExternalNames::SheetInserted(int index) {
    for (TExtSheetData& e : extSheets_) {
        if (e.SupBook < 0 || e.SupBook >= int32_t(supBooks_.size()) || supBooks_[size_t(e.SupBook)]->Kind != SUPBOOK_SELF)
            continue;
        if (e.FirstSheet < index) continue;
        if (e.FirstSheet < 0xF000) ++e.FirstSheet;
        if (e.LastSheet >= index && e.LastSheet < 0xF000) ++e.LastSheet;
    }
}

void TExternalNames::Clear() {
    extSheets_.clear();
    supBooks_.clear();
}
