#include "UXLSVBA.h"

#include "UByteOrder.h"
#include "UCodePage.h"
#include "UCompoundFile.h"
#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UVBACompression.h"

namespace {

// A VBA project nests "_VBA_PROJECT_CUR", "VBA" and the storages of its forms: a few levels.
constexpr int kMaxStorageDepth = 16;

// dir stream record ids.
enum : uint16_t {
    dirProjectCodePage = 0x0003,
    dirProjectVersion = 0x0009,
    dirProjectModules = 0x000F,
    dirTerminator = 0x0010,
    dirModuleName = 0x0019,
    dirModuleStreamName = 0x001A,
    dirModuleTypeProcedural = 0x0021,
    dirModuleTypeOther = 0x0022,
    dirModuleTerminator = 0x002B,
    dirModuleOffset = 0x0031,
    dirModuleStreamNameUnicode = 0x0032,
    dirModuleNameUnicode = 0x0047,
};

std::string Utf16Text(const std::vector<uint8_t>& d) {
    std::u16string units;
    for (size_t i = 0; i + 1 < d.size(); i += 2) units.push_back(char16_t(GetU16LE(d.data() + i)));
    return Utf16ToUtf8(units);
}

std::string Text(const std::vector<uint8_t>& d, int codePage) {
    return CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()), codePage);
}

// CR LF, LF or CR end a line; a last line without an end is kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// `seen` marks the entries copied so far: a damaged directory that lets storages share elements
// would otherwise copy them again and again.
void CopyInto(const TCompoundFile& file, uint32_t entry, TStorageElement& out, int depth, std::vector<bool>& seen) {
    if (depth > kMaxStorageDepth) throw EFormatError("The VBA project's storages nest too deeply");
    if (seen.at(entry)) throw EFormatError("An element of the VBA project belongs to two storages");
    seen[entry] = true;
    const TCompoundEntry& e = file.Entries().at(entry);
    out.name = e.name;
    out.isStorage = e.type != cetStream;
    if (!out.isStorage) {
        out.bytes = file.OpenStream(entry).ReadAll();
        return;
    }
    for (uint32_t child : file.Children(entry)) {
        const TCompoundEntry& c = file.Entries().at(child);
        if (c.type != cetStream && c.type != cetStorage) continue;
        CopyInto(file, child, out.elements.emplace_back(), depth + 1, seen);
    }
}

}  // namespace

// ---- storage copy ----

const TStorageElement* TStorageElement::Find(std::string_view name) const {
    for (const TStorageElement& e : elements)
        if (SameText(e.name, name)) return &e;
    return nullptr;
}

bool TStorageElement::Remove(std::string_view name) {
    for (auto it = elements.begin(); it != elements.end(); ++it)
        if (SameText(it->name, name)) {
            elements.erase(it);
            return true;
        }
    return false;
}

TStorageElement CopyStorage(const TCompoundFile& file, uint32_t entry) {
    TStorageElement out;
    std::vector<bool> seen(file.Entries().size());
    CopyInto(file, entry, out, 0, seen);
    return out;
}

// ---- dir records ----

const TVBADirRecord& TRecordStorageVBA::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Format("VBA dir record index out of bounds (%d)", index));
    return items_[size_t(index)];
}

std::string TRecordStorageVBA::AsString(int index, int codePage) const { return Text(Items(index).data, codePage); }
std::string TRecordStorageVBA::AsWideString(int index) const { return Utf16Text(Items(index).data); }

int TRecordStorageVBA::Find(uint16_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].id == id) return i;
    return -1;
}

// ---- module source ----

void TVBAModuleSource::SetText(const std::string& text) {
    Source = SplitLines(text);
    size_t attributes = 0;
    while (attributes < Source.size() && SameText(Source[attributes].substr(0, 9), "attribute"))
        Attributes.AddAttributeLine(Source[attributes++]);
    Source.erase(Source.begin(), Source.begin() + long(attributes));
}

// ---- the dir stream ----

// Records of the decompressed dir stream: a 16-bit id, a 32-bit size, the data.
class TDirReader {
public:
    explicit TDirReader(const std::vector<uint8_t>& d) : d_(d) {}
    bool AtEnd() const { return at_ >= d_.size(); }
    uint16_t PeekId() const {
        Need(2, "record id");
        return GetU16LE(d_.data() + at_);
    }
    TVBADirRecord Next() {
        Need(6, "record header");
        TVBADirRecord r;
        r.id = GetU16LE(d_.data() + at_);
        r.size = GetU32LE(d_.data() + at_ + 2);
        at_ += 6;
        // PROJECTVERSION's size says 4, but a 4-byte major and a 2-byte minor version follow.
        const uint64_t length = uint64_t(r.size) + (r.id == dirProjectVersion ? 2 : 0);
        if (length > d_.size() - at_)
            throw EFormatError(Format("VBA dir record %.4X at byte %zu runs past the end of the stream", r.id, at_ - 6));
        r.data.assign(d_.begin() + long(at_), d_.begin() + long(at_ + length));
        at_ += size_t(length);
        return r;
    }

private:
    void Need(size_t n, const char* what) const {
        if (d_.size() - std::min(at_, d_.size()) < n)
            throw EFormatError(Format("The VBA dir stream ends inside a %s at byte %zu", what, at_));
    }
    const std::vector<uint8_t>& d_;
    size_t at_ = 0;
};

TXLSVBA::TXLSVBA() = default;
TXLSVBA::~TXLSVBA() = default;

void TXLSVBA::Clear() {
    modules_.clear();
    dirRecords_.Clear();
    projectLines_.clear();
    projectWm_.clear();
    kept_.reset();
    codePage_ = 0;
    hasProject_ = false;
    cacheDropped_ = false;
}

int TXLSVBA::LoadFromStorage(const TCompoundFile& root) {
    for (uint32_t child : root.Children(0)) {
        const TCompoundEntry& e = root.Entries()[child];
        if (e.type == cetStorage && SameText(e.name, "_VBA_PROJECT_CUR")) return LoadFromProject(CopyStorage(root, child));
    }
    return 0;
}

int TXLSVBA::LoadFromProject(TStorageElement project) {
    Clear();
    const TStorageElement* vba = project.Find("VBA");
    const TStorageElement* dir = vba && vba->isStorage ? vba->Find("dir") : nullptr;
    if (!dir || dir->isStorage) return 0;
    kept_ = std::make_unique<TStorageElement>(std::move(project));
    // Re-found in the kept copy, which owns them now.
    vba = kept_->Find("VBA");
    dir = vba->Find("dir");
    codePage_ = SystemAnsiCodePage();
    if (!SkipDir) ParseDir(DecompressVBA(dir->bytes.data(), dir->bytes.size()), *vba);
    hasProject_ = true;
    if (!DropCache || !vba->Find("_VBA_PROJECT")) return 1;
    DropCompiledCache();
    return 2;
}

// The project stream's text lines and PROJECTwm stay in memory; the kept storage then holds
// neither them nor the compiled modules, which a writer rebuilds from the sources.
void TXLSVBA::DropCompiledCache() {
    if (const TStorageElement* project = kept_->Find("PROJECT")) projectLines_ = SplitLines(Text(project->bytes, codePage_));
    if (const TStorageElement* wm = kept_->Find("PROJECTwm")) projectWm_ = wm->bytes;
    for (const char* name : {"VBA", "PROJECT", "PROJECTwm"}) kept_->Remove(name);
    cacheDropped_ = true;
}

void TXLSVBA::ParseDir(const std::vector<uint8_t>& dir, const TStorageElement& vba) {
    TDirReader in(dir);
    int moduleCount = 0;
    for (;;) {
        if (in.AtEnd()) throw EFormatError("The VBA dir stream ends before its modules");
        const uint16_t id = in.PeekId();
        if (id == dirModuleName) break;
        TVBADirRecord r = in.Next();
        if (r.id == dirTerminator) return;
        if (r.id == dirProjectModules && r.data.size() >= 2) moduleCount = int(GetU16LE(r.data.data()));
        if (r.id == dirProjectCodePage && r.data.size() >= 2) {
            const int page = int(GetU16LE(r.data.data()));
            if (IsCodePageSupported(page)) codePage_ = page;
        }
        dirRecords_.Add(std::move(r));
    }
    for (int i = 0; i < moduleCount; ++i) ReadModule(in, vba);
    if (in.AtEnd() || in.PeekId() != dirTerminator) throw EFormatError("EOF missing in VBA dir stream");
}

void TXLSVBA::ReadModule(TDirReader& in, const TStorageElement& vba) {
    TVBAModuleSource& module = *modules_.emplace_back(std::make_unique<TVBAModuleSource>());
    std::string name, nameUnicode, stream, streamUnicode;
    bool hasOffset = false;
    for (;;) {
        if (in.AtEnd()) throw EFormatError(Format("The VBA dir stream ends inside module %d", ModuleCount()));
        TVBADirRecord r = in.Next();
        const uint16_t id = r.id;
        switch (id) {
            case dirModuleName: name = Text(r.data, codePage_); break;
            case dirModuleNameUnicode: nameUnicode = Utf16Text(r.data); break;
            case dirModuleStreamName: stream = Text(r.data, codePage_); break;
            case dirModuleStreamNameUnicode: streamUnicode = Utf16Text(r.data); break;
            case dirModuleTypeProcedural: module.ModuleType = vmtProcedural; break;
            case dirModuleTypeOther: module.ModuleType = vmtDocumentOrClass; break;
            case dirModuleOffset:
                if (r.data.size() < 4) throw EFormatError("A VBA MODULEOFFSET record is shorter than 4 bytes");
                module.TextOffset = GetU32LE(r.data.data());
                hasOffset = true;
                break;
            default: break;
        }
        module.DirRecords.Add(std::move(r));
        if (id == dirModuleTerminator) break;
    }
    module.Name = nameUnicode.empty() ? name : nameUnicode;
    module.StreamName = !streamUnicode.empty() ? streamUnicode : !stream.empty() ? stream : module.Name;
    if (!hasOffset) return;
    const TStorageElement* s = vba.Find(module.StreamName);
    if (!s || s->isStorage) s = vba.Find(module.Name);
    if (!s || s->isStorage) throw EFormatError("The VBA module stream \"" + module.StreamName + "\" is missing");
    const std::vector<uint8_t> text = DecompressVBA(s->bytes.data(), s->bytes.size(), module.TextOffset);
    module.SetText(Text(text, codePage_));
}
