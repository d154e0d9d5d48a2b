// UDBFTableLayout.cpp — the variant of a table file.
#include "UDBFTableLayout.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "UDBFBinary.h"
#include "UDBFCodebase.h"
#include "UDBFDBase.h"
#include "UDBFStream.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace fs = std::filesystem;

namespace {

// The memo file beside the table (".DBT", ".FPT" or ".SMT", the extension in any case), or
// empty.
std::string MemoFileOf(const std::string& fileName, std::string& ext) {
    const fs::path table(fileName);
    const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    const std::string stem = table.stem().string();
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        const std::string e = UpperCase(name.extension().string());
        if (name.stem().string() == stem && (e == ".DBT" || e == ".FPT" || e == ".SMT"))
            found.emplace_back(it->path().string(), e);
    }
    if (found.empty()) return std::string();
    std::sort(found.begin(), found.end());
    ext = found.front().second;
    return found.front().first;
}

TDBFMemoKind KindOfMemoFile(const std::string& fileName, uint8_t version) {
    std::string ext;
    const std::string memo = MemoFileOf(fileName, ext);
    if (memo.empty()) return mkNone;
    if (ext == ".FPT") return mkFoxPro;
    if (ext == ".SMT") return mkHiPerSix;
    // A dBase IV memo file keeps its block size in header bytes 20 and 21; the dBase III
    // header, which Clipper keeps, leaves them 0. This program's Clipper tables carry 0x8B.
    TDBFStream s(memo, faRead, flNone);
    uint8_t h[22] = {};
    const size_t got = s.Read(h, sizeof h);
    if (got == sizeof h && (h[20] != 0 || h[21] != 0)) return mkDBaseIV;
    return version == 0x8B ? mkClipper : mkDBaseIII;
}

bool IsVisualFoxProHeader(uint8_t v) { return (v & 0xF0) == 0x30; }
bool IsFoxProHeader(uint8_t v) { return (v & 0x7F) == 0x75 || v == 0xFB; }

// The variants a version byte stands for, most likely first.
std::vector<TDBFFormat> Candidates(const TDBFTableLayout& l) {
    const uint8_t v = l.Version;
    if (l.Level7) return {dfdBaseVII};
    if (IsVisualFoxProHeader(v)) return {dfVisualFoxPro};
    if ((v & 0x7F) == 0x65) return {dfHiPerSix};
    if (IsFoxProHeader(v)) return l.CodebaseRecords ? std::vector<TDBFFormat>{dfCodebase} : std::vector<TDBFFormat>{dfFoxPro2, dfVisualFoxPro};
    if (v == 0x0B || v == 0x8B) return l.Memo == mkClipper ? std::vector<TDBFFormat>{dfClipper} : std::vector<TDBFFormat>{dfdBaseIV, dfClipper};
    if ((v & 0x08) != 0) return {dfdBaseV};
    // FoxPro and dBase IV both mark a table without memo fields 0x03; the kind of production
    // index beside it tells which of them keeps it, and so which variant keeps it current.
    if (l.ProductionIndex == "CDX") return {dfFoxPro2, dfdBaseIII, dfdBaseIV};
    if (l.ProductionIndex == "MDX") return {dfdBaseIV, dfdBaseIII};
    return {dfdBaseIII, dfdBaseIV};
}

// "CDX" or "MDX" when the header marks a production index and its file is beside the table.
std::string ProductionIndexOf(const std::string& fileName, uint8_t flags) {
    if (!(flags & DBFHeader::FlagProductionIndex)) return std::string();
    const std::string base = fileName.substr(0, fileName.size() - 4);
    std::error_code e;
    for (const char* kind : {"CDX", "MDX"})
        for (const std::string& ext : {std::string(".") + kind, "." + LowerCase(kind)})
            if (fs::is_regular_file(base + ext, e)) return kind;
    return std::string();
}

bool NeedsMemo(const TDBFTableLayout& l) {
    if (l.Memo == mkNone) return false;
    for (char c : l.Letters)
        if (c == 'M' || c == 'G' || c == 'B' || c == 'W' || c == 'P') return true;
    return (l.Version & 0x80) != 0;
}

const char* MemoKindName(TDBFMemoKind k) {
    switch (k) {
    case mkDBaseIII: return "a dBase III memo file";
    case mkClipper: return "a Clipper memo file";
    case mkDBaseIV: return "a dBase IV memo file";
    case mkFoxPro: return "a FoxPro memo file";
    case mkHiPerSix: return "a HiPer-Six memo file";
    default: return "no memo file";
    }
}

}  // namespace

TDBFMemoKind MemoKindOf(TDBFFormat format) {
    switch (format) {
    case dfdBaseIII: return mkDBaseIII;
    case dfClipper: return mkClipper;
    case dfdBaseIV: case dfdBaseV: case dfdBaseVII: return mkDBaseIV;
    case dfFoxPro2: case dfVisualFoxPro: case dfCodebase: return mkFoxPro;
    case dfHiPerSix: return mkHiPerSix;
    default: return mkNone;
    }
}

TDBFTableLayout ReadTableLayout(const std::string& fileName) {
    TDBFTableLayout l;
    TDBFStream s(fileName, faRead, flNone);
    uint8_t header[DBFHeader::Size] = {};
    const size_t got = s.Read(header, sizeof header);
    if (got < sizeof header) throw EFormatError(Format("Invalid header size (%d): %s", int(got), fileName.c_str()));
    l.Version = header[DBFHeader::Version];
    l.Level7 = (l.Version & 0x07) == 0x04;
    const size_t size = l.Level7 ? DBFDescriptor::Size7 : DBFDescriptor::Size;
    const size_t typeAt = l.Level7 ? DBFDescriptor::Type7 : DBFDescriptor::Type;
    const size_t headerLength = GetU16LE(header + DBFHeader::DataOffset);
    size_t pos = l.Level7 ? DBFHeader::Size7 : DBFHeader::Size;
    std::vector<uint8_t> d(size);
    s.Seek(pos);
    while (pos + size <= headerLength) {
        if (s.Read(d.data(), size) != size || d[0] == DBFDescriptor::Terminator) break;
        l.Letters += char(d[typeAt]);
        pos += size;
    }
    l.Memo = KindOfMemoFile(fileName, l.Version);
    l.CodebaseRecords = l.Version == 0x75 && DetectTableFormat(fileName) == dfCodebase;
    l.ProductionIndex = ProductionIndexOf(fileName, header[DBFHeader::Flags]);
    return l;
}

std::string LayoutMismatch(const TDBFTableLayout& l, TDBFFormat format) {
    if (format == dfAuto) return std::string();
    if (l.Level7 != (format == dfdBaseVII))
        return l.Level7 ? "its field descriptors are those of dBase VII" : "its field descriptors are not those of dBase VII";
    if (IsVisualFoxProHeader(l.Version) && format != dfVisualFoxPro) return "it has a Visual FoxPro header";
    // Visual FoxPro reads the blanks of fields without a null flag as values, where the
    // blanks of a dBase or FoxPro 2 table are no values; only a FoxPro 2 table with field
    // types that FoxPro 2 lacks is Visual FoxPro's.
    if (format == dfVisualFoxPro && !IsVisualFoxProHeader(l.Version)) {
        if (!IsFoxProHeader(l.Version)) return "it has a dBase header";
        if (LayoutMismatch(l, l.CodebaseRecords ? dfCodebase : dfFoxPro2).empty()) return "it has a FoxPro 2 header";
    }
    if (NeedsMemo(l) && l.Memo != MemoKindOf(format)) return std::string("it has ") + MemoKindName(l.Memo);
    if (l.CodebaseRecords != (format == dfCodebase))
        return l.CodebaseRecords ? "its records have no deletion byte" : "its records have a deletion byte";
    const auto probe = TDBFDBase::GetFileClass(format)(std::string(), std::string());
    for (char c : l.Letters)
        if (!probe->IsSupportedFieldType(c))
            return Format("its field type %c is not one of %s", c, DBFFormatName(format));
    return std::string();
}

TDBFFormat DetectVariant(const TDBFTableLayout& l) {
    const std::vector<TDBFFormat> candidates = Candidates(l);
    for (TDBFFormat f : candidates)
        if (LayoutMismatch(l, f).empty()) return f;
    const uint8_t v = l.Version;
    const bool known = l.Level7 || IsVisualFoxProHeader(v) || (v & 0x7F) == 0x65 || IsFoxProHeader(v) ||
                       (v & 0x08) != 0 || (v & 0x03) == 0x03;
    if (!known && l.Letters.empty()) return dfAuto;
    return candidates.front();
}
