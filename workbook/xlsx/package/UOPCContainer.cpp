#include "UOPCContainer.h"

#include <algorithm>
#include <cctype>

#include "UException.h"
#include "UFormat.h"
#include "UXpgWriteXML.h"

namespace OPCRelType {
#define QM_REL "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
const char* const OfficeDocument = QM_REL "officeDocument";
const char* const CoreProperties = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char* const ExtendedProperties = QM_REL "extended-properties";
const char* const Styles = QM_REL "styles";
const char* const SharedStrings = QM_REL "sharedStrings";
const char* const Connections = QM_REL "connections";
const char* const Worksheet = QM_REL "worksheet";
const char* const Chartsheet = QM_REL "chartsheet";
const char* const Comments = QM_REL "comments";
const char* const VmlDrawing = QM_REL "vmlDrawing";
const char* const Drawing = QM_REL "drawing";
const char* const Table = QM_REL "table";
const char* const QueryTable = QM_REL "queryTable";
const char* const PrinterSettings = QM_REL "printerSettings";
const char* const PivotTable = QM_REL "pivotTable";
const char* const PivotCacheDefinition = QM_REL "pivotCacheDefinition";
const char* const PivotCacheRecords = QM_REL "pivotCacheRecords";
const char* const ExternalLink = QM_REL "externalLink";
const char* const Image = QM_REL "image";
const char* const Chart = QM_REL "chart";
const char* const ChartStyle = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
const char* const ChartColorStyle = "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle";
const char* const CalcChain = QM_REL "calcChain";
const char* const Hyperlink = QM_REL "hyperlink";
}  // namespace OPCRelType

namespace {

// Relationship types of strict packages are read as their transitional twins, so the lookups
// find the parts of both kinds.
const std::string kStrictRelPrefix = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

std::string NormalizeType(const std::string& type) {
    if (type.compare(0, kStrictRelPrefix.size(), kStrictRelPrefix) == 0) {
        const std::string name = type.substr(kStrictRelPrefix.size());
        // The one strict name that is not spelled as its transitional twin.
        return QM_REL + (name == "extendedProperties" ? std::string("extended-properties") : name);
    }
    return type;
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(uint8_t(s[i + 1])) && std::isxdigit(uint8_t(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// ---- Content types ----

TOPC_ContentTypeOverride::TOPC_ContentTypeOverride(std::string partName, std::string contentType)
    : TOPC_ContentType(std::move(contentType)), PartName(std::move(partName)) {
    if (PartName.empty() || PartName[0] != '/') PartName.insert(0, "/");
}

TOPC_ContentTypes::TOPC_ContentTypes(bool spreadsheetDefaults) : spreadsheetDefaults_(spreadsheetDefaults) { Clear(); }

void TOPC_ContentTypes::Clear() {
    items_.clear();
    const char* rels = "application/vnd.openxmlformats-package.relationships+xml";
    items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("rels", rels));
    items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("xml", "application/xml"));
    if (spreadsheetDefaults_) {
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"));
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>(
            "bin", "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"));
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("jpeg", "image/jpeg"));
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("png", "image/png"));
    } else {
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("jpeg", "image/jpeg"));
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("png", "image/png"));
        items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("bmp", "image/bmp"));
    }
    items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("wmf", "image/x-wmf"));
    items_.push_back(std::make_unique<TOPC_ContentTypeDefault>("emf", "image/x-emf"));
}

void TOPC_ContentTypes::AddDefault(const std::string& extension, const std::string& contentType) {
    if (FindDefault(extension)) return;
    items_.push_back(std::make_unique<TOPC_ContentTypeDefault>(extension, contentType));
}

void TOPC_ContentTypes::AddOverride(const std::string& partName, const std::string& contentType) {
    auto o = std::make_unique<TOPC_ContentTypeOverride>(partName, contentType);
    if (FindOverride(o->PartName)) return;
    items_.push_back(std::move(o));
}

const TOPC_ContentType& TOPC_ContentTypes::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
    return *items_[size_t(index)];
}

const TOPC_ContentTypeDefault* TOPC_ContentTypes::FindDefault(std::string_view extension) const {
    for (const auto& item : items_)
        if (auto d = dynamic_cast<const TOPC_ContentTypeDefault*>(item.get()); d && d->Extension == extension) return d;
    return nullptr;
}

const TOPC_ContentTypeOverride* TOPC_ContentTypes::FindOverride(std::string_view partName) const {
    for (const auto& item : items_)
        if (auto o = dynamic_cast<const TOPC_ContentTypeOverride*>(item.get()); o && SameAscii(o->PartName, partName)) return o;
    return nullptr;
}

std::string TOPC_ContentTypes::ContentTypeOf(std::string_view partName) const {
    if (const auto o = FindOverride(partName)) return o->ContentType;
    const size_t dot = partName.rfind('.');
    const size_t slash = partName.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string();
    const std::string ext = LowerAscii(partName.substr(dot + 1));
    for (const auto& item : items_)
        if (auto d = dynamic_cast<const TOPC_ContentTypeDefault*>(item.get()); d && LowerAscii(d->Extension) == ext)
            return d->ContentType;
    return std::string();
}

// ---- TOPCItem ----

TOPCItem::TOPCItem(TOPCContainer& container, TOPCItem* parent) : container_(container), parent_(parent) {}

TOPCItem& TOPCItem::GetItems(int index) const {
    if (index < 0 || index >= GetCount()) throw Exception(Format("List index out of bounds (%d)", index));
    return *children_[size_t(index)];
}

std::string TOPCItem::GetPath() const { return folder_.empty() ? fileName_ : folder_ + "/" + fileName_; }

TOPCItem* TOPCItem::FindById(std::string_view id) const {
    const auto it = ids_.find(LowerAscii(id));
    return it == ids_.end() ? nullptr : children_[size_t(it->second)].get();
}

bool TOPCItem::FindAllOfType(std::string_view type, std::vector<TOPCItem*>& list) const {
    list.clear();
    for (const auto& c : children_)
        if (c->type_ == type) list.push_back(c.get());
    return !list.empty();
}

TOPCItem* TOPCItem::FindOfType(std::string_view type) const {
    TOPCItem* found = nullptr;
    for (const auto& c : children_) {
        if (c->type_ != type) continue;
        if (found) throw EFormatError(Format("OPC: only one item of type %s excpected", std::string(type).c_str()));
        found = c.get();
    }
    return found;
}

std::string TOPCItem::GetRelTarget(std::string_view id) const {
    const TOPCItem* c = FindById(id);
    return c ? c->GetPath() : std::string();
}

void TOPCItem::SetUsedAll() {
    used_ = true;
    for (const auto& c : children_) c->SetUsedAll();
}

std::unique_ptr<TStream> TOPCItem::OpenKeptData() const {
    if (!kept_) return nullptr;
    return std::make_unique<TXLSZipInflater>(*kept_);
}

TOPCItem& TOPCItem::AddChild(const std::string& id, const std::string& type, const std::string& target, uint8_t targetMode) {
    auto c = std::make_unique<TOPCItem>(container_, this);
    c->index_ = int(children_.size());
    c->id_ = id;
    c->type_ = type;
    c->storedMode_ = targetMode;
    c->targetMode_ = targetMode == kTargetModeExternal ? kTargetModeExternal : kTargetModeInternal;
    if (c->targetMode_ == kTargetModeExternal) {
        c->fileName_ = target;
        c->fullPath_ = target;
    } else {
        const size_t slash = target.rfind('/');
        if (slash == std::string::npos) {
            c->fileName_ = target;
        } else {
            c->folder_ = target.substr(0, slash);
            c->fileName_ = target.substr(slash + 1);
        }
        c->fullPath_ = TOPCContainer::ResolveTarget(fullPath_, target);
    }
    ids_.emplace(LowerAscii(id), c->index_);
    children_.push_back(std::move(c));
    return *children_.back();
}

// ---- TOPCContainer ----

TOPCContainer::TOPCContainer(bool spreadsheetDefaults)
    : root_(std::make_unique<TOPCItem>(*this, nullptr)),
      contentTypes_(std::make_unique<TOPC_ContentTypes>(spreadsheetDefaults)) {
    root_->type_ = "__ROOT__";
}

TOPCContainer::~TOPCContainer() = default;

std::string TOPCContainer::RelsPartName(const std::string& partPath) {
    const size_t slash = partPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : partPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? partPath : partPath.substr(slash + 1);
    std::string rels = folder + "/_rels/" + name + ".rels";
    if (!rels.empty() && rels[0] == '/') rels.erase(0, 1);
    return rels;
}

std::string TOPCContainer::ResolveTarget(const std::string& sourcePath, const std::string& target) {
    std::string t = target;
    std::replace(t.begin(), t.end(), '\\', '/');
    std::string joined;
    if (!t.empty() && t[0] == '/') {
        joined = t;
    } else {
        const size_t slash = sourcePath.rfind('/');
        joined = slash == std::string::npos ? t : sourcePath.substr(0, slash) + "/" + t;
    }
    std::vector<std::string> segments;
    size_t at = 0;
    while (at <= joined.size()) {
        size_t next = joined.find('/', at);
        if (next == std::string::npos) next = joined.size();
        const std::string seg = joined.substr(at, next - at);
        if (seg == "..") {
            if (!segments.empty() && segments.back() != "..") segments.pop_back();
            else segments.push_back(seg);  // climbing above the package root stays as written
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        at = next + 1;
    }
    std::string path;
    for (const std::string& s : segments) path += (path.empty() ? "" : "/") + s;
    return path;
}

void TOPCContainer::Clear() {
    root_->children_.clear();
    root_->ids_.clear();
    contentTypes_->Clear();
    itemCount_ = 0;
}

int TOPCContainer::FindEntry(const std::string& path) {
    int i = zip_->IndexOf(path);
    if (i < 0 && path.find('%') != std::string::npos) i = zip_->IndexOf(PercentDecode(path));
    return i;
}

void TOPCContainer::OpenRead(TStream& stream, bool usePlatformZip) {
    if (state_ != ocsClosed) throw Exception("OPC is allready open");
    if (usePlatformZip) throw Exception("The platform zip interface is not available");
    zip_ = std::make_unique<TXLSZipArchiveIntfXLS>();
    Clear();
    state_ = ocsReading;
    try {
        zip_->OpenRead(stream);
        LoadContentTypes();
        std::vector<std::string> chain{std::string()};
        LoadRelationships(*root_, chain);
    } catch (...) {
        state_ = ocsClosed;
        throw;
    }
}

void TOPCContainer::LoadContentTypes() {
    auto in = zip_->OpenFile("[Content_Types].xml");
    TOPCContentTypesReader reader;
    try {
        reader.Load(*in);
    } catch (const Exception& e) {
        throw EFormatError(WithContext("Content types part \"[Content_Types].xml\":", e.Message()));
    }
    for (const TOPCDefaultEntry& d : reader.Defaults) contentTypes_->AddDefault(d.Extension, d.ContentType);
    for (const TOPCOverrideEntry& o : reader.Overrides) contentTypes_->AddOverride(o.PartName, o.ContentType);
}

// Loads the relationships of `item` and, depth first, of every internal part they name.
// `chain` holds the lower-cased paths from the root down to `item`: a target that is already
// on it would be followed without end, so the package is refused.
void TOPCContainer::LoadRelationships(TOPCItem& item, std::vector<std::string>& chain) {
    const std::string relsName = RelsPartName(item.fullPath_);
    if (zip_->IndexOf(relsName) < 0) return;
    if (int(chain.size()) > kMaxDepth)
        throw EFormatError(Format("Relationships nested more than %d deep in OPC package at \"%s\"", kMaxDepth, relsName.c_str()));
    TOPCRelsReader reader;
    try {
        auto in = zip_->OpenFile(relsName);
        reader.Load(*in);
    } catch (const Exception& e) {
        throw EFormatError(WithContext(Format("Relationships part \"%s\":", relsName.c_str()), e.Message()));
    }
    for (const TOPCRelationship& r : reader.Relationships) {
        if (++itemCount_ > kMaxItems)
            throw EFormatError(Format("OPC package has more than %zu relationships", kMaxItems));
        TOPCItem& child = item.AddChild(r.Id, NormalizeType(r.Type), r.Target, r.TargetMode);
        if (child.IsExternal()) continue;
        const std::string key = LowerAscii(child.fullPath_);
        if (std::find(chain.begin(), chain.end(), key) != chain.end())
            throw EFormatError(Format("Relationship cycle in OPC package: \"%s\" (Id \"%s\" in \"%s\") leads back to a part that relates to it",
                                      child.fullPath_.c_str(), r.Id.c_str(), relsName.c_str()));
        chain.push_back(key);
        LoadRelationships(child, chain);
        chain.pop_back();
    }
}

void TOPCContainer::OpenWrite(TStream& stream, bool usePlatformZip) {
    if (state_ != ocsClosed) throw Exception("OPC is allready open");
    if (usePlatformZip) throw Exception("The platform zip interface is not available");
    zip_ = std::make_unique<TXLSZipArchiveIntfXLS>();
    state_ = ocsWriting;
    zip_->OpenWrite(stream);
}

void TOPCContainer::Close() {
    if (state_ == ocsWriting) {
        state_ = ocsClosed;
        TMemoryStream types;
        TXpgWriteXML w;
        w.SetStream(&types);
        w.AddAttribute("xmlns", kOPCContentTypesNamespace);
        w.BeginTag("Types");
        for (int i = 0; i < contentTypes_->Count(); ++i) {
            const TOPC_ContentType& t = contentTypes_->Items(i);
            if (auto o = dynamic_cast<const TOPC_ContentTypeOverride*>(&t)) {
                w.AddAttribute("PartName", o->PartName);
                w.AddAttribute("ContentType", o->ContentType);
                w.EmptyTag("Override");
            } else if (auto d = dynamic_cast<const TOPC_ContentTypeDefault*>(&t)) {
                w.AddAttribute("Extension", d->Extension);
                w.AddAttribute("ContentType", d->ContentType);
                w.EmptyTag("Default");
            }
        }
        w.EndTag();
        zip_->AddStreamIn("", "[Content_Types].xml", types);
        WriteRelationships(*root_);
        zip_->Close();
    }
    state_ = ocsClosed;
}

void TOPCContainer::WriteRelationships(TOPCItem& item) {
    if (item.children_.empty()) return;
    std::vector<TOPCRelationship> rels;
    for (const auto& c : item.children_) {
        TOPCRelationship r;
        r.Id = c->id_;
        r.Type = c->type_;
        r.Target = c->GetPath();
        r.TargetMode = c->IsExternal() ? kTargetModeExternal : kTargetModeNone;
        rels.push_back(std::move(r));
    }
    TMemoryStream out;
    WriteRelationshipsPart(out, rels, relsNamespace_);
    zip_->AddStream(RelsPartName(item.fullPath_), out);
    for (const auto& c : item.children_)
        if (!c->IsExternal()) WriteRelationships(*c);
}

TOPCItem* TOPCContainer::OpenItem(TOPCItem& parent, std::string_view type, std::string_view id) {
    TOPCItem* c = parent.FindById(id);
    if (!c) return nullptr;
    if (c->type_ != type)
        throw EFormatError(Format("OPC Item is not of excpected type \"%s\"", std::string(type).c_str()));
    c->open_ = true;
    return c;
}

TOPCItem* TOPCContainer::OpenItemOfType(TOPCItem& parent, std::string_view type) {
    TOPCItem* c = parent.FindOfType(type);
    if (c) c->open_ = true;
    return c;
}

void TOPCContainer::CloseItem(TOPCItem& item) {
    if (!item.open_) throw Exception("Close on not open OPC Item.");
    item.open_ = false;
}

std::unique_ptr<TStream> TOPCContainer::GetItemStream(TOPCItem& item) {
    if (!zip_ || state_ != ocsReading) throw Exception("OPC is not open for reading");
    if (item.IsExternal())
        throw EFormatError(Format("OPC item \"%s\" is an external target, not a part", item.fullPath_.c_str()));
    const int i = FindEntry(item.fullPath_);
    if (i < 0) throw EFileError(Format("Can not find file %s in ZIP", item.fullPath_.c_str()));
    if (markUsed_) item.used_ = true;
    auto* xls = static_cast<TXLSZipArchiveIntfXLS*>(zip_.get());
    return std::make_unique<TXLSOwnerStream>(xls->Archive().Items(i));
}

std::unique_ptr<TStream> TOPCContainer::OpenContentTypes() {
    if (!zip_ || zip_->IndexOf("[Content_Types].xml") < 0) return nullptr;
    return zip_->OpenFile("[Content_Types].xml");
}

void TOPCContainer::CollectUnused(TOPCItem& item, TOPCItemList& list) {
    if (!item.fileName_.empty() && !item.used_) list.push_back(&item);
    for (const auto& c : item.children_) CollectUnused(*c, list);
}

// Kept parts stay compressed: their size is bounded by the archive's, and inflating them later
// goes through the checked inflater, which never yields more than the stated size.
void TOPCContainer::LoadUnusedItems(TOPCItemList& list) {
    list.clear();
    CollectUnused(*root_, list);
    if (!zip_ || state_ != ocsReading) return;
    auto* xls = static_cast<TXLSZipArchiveIntfXLS*>(zip_.get());
    for (TOPCItem* item : list) {
        if (item->IsExternal()) continue;
        const int i = FindEntry(item->fullPath_);
        if (i < 0) continue;
        try {
            item->kept_ = std::make_unique<TXLSZipEntryData>(xls->Archive().Items(i).ReadCompressed());
            item->contentType_ = contentTypes_->ContentTypeOf("/" + item->fullPath_);
        } catch (const Exception&) {
            item->kept_.reset();
        }
    }
}

// ---- TOPC_XLSX ----

TOPC_XLSX::TOPC_XLSX() : TOPCContainer(true) {}

void TOPC_XLSX::Clear() {
    TOPCContainer::Clear();
    workList_.clear();
    workbook_ = sheet_ = drawing_ = table_ = nullptr;
}

void TOPC_XLSX::OpenRead(TStream& stream, bool usePlatformZip) {
    TOPCContainer::OpenRead(stream, usePlatformZip);
    std::vector<TOPCItem*> books;
    Root().FindAllOfType(OPCRelType::OfficeDocument, books);
    if (books.empty()) throw EFormatError("Can not find workbook in OPC");
    if (books.size() > 1) throw EFormatError("More than one workbook in OPC");
    workbook_ = books[0];
    std::vector<TOPCItem*> chains;
    workbook_->FindAllOfType(OPCRelType::CalcChain, chains);
    for (TOPCItem* c : chains) c->SetUsed(true);
}

TOPCItem& TOPC_XLSX::RequireWorkbook() const {
    if (!workbook_) throw EFormatError("Can not find workbook in OPC");
    return *workbook_;
}

TOPCItem& TOPC_XLSX::RequireSheet() const {
    if (!sheet_) throw Exception("No worksheet is open in OPC");
    return *sheet_;
}

TOPCItem& TOPC_XLSX::RequireDrawing() const {
    if (!drawing_) throw Exception("No drawing is open in OPC");
    return *drawing_;
}

std::unique_ptr<TStream> TOPC_XLSX::StreamOf(TOPCItem* item, bool keepOpen) {
    if (!item) return nullptr;
    auto s = GetItemStream(*item);
    if (!keepOpen) item->SetOpen(false);
    return s;
}

std::unique_ptr<TStream> TOPC_XLSX::OpenWorkbook() {
    TOPCItem* item = OpenItemOfType(Root(), OPCRelType::OfficeDocument);
    if (item) workbook_ = item;
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenStyles() {
    return StreamOf(OpenItemOfType(RequireWorkbook(), OPCRelType::Styles), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenSharedStrings() {
    return StreamOf(OpenItemOfType(RequireWorkbook(), OPCRelType::SharedStrings), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenConnections() {
    return StreamOf(OpenItemOfType(RequireWorkbook(), OPCRelType::Connections), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenCoreProperties() {
    return StreamOf(OpenItemOfType(Root(), OPCRelType::CoreProperties), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenAppProperties() {
    return StreamOf(OpenItemOfType(Root(), OPCRelType::ExtendedProperties), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenWorksheet(std::string_view id) {
    TOPCItem* item = OpenItem(RequireWorkbook(), OPCRelType::Worksheet, id);
    if (!item) throw EFormatError("Can not find worksheet in OPC");
    sheet_ = item;
    return StreamOf(item, true);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenChartsheet(std::string_view id) {
    TOPCItem* item = OpenItem(RequireWorkbook(), OPCRelType::Chartsheet, id);
    if (!item) throw EFormatError("Can not find worksheet in OPC");
    sheet_ = item;
    return StreamOf(item, true);
}

void TOPC_XLSX::CloseSheet() {
    if (sheet_ && sheet_->IsOpen()) CloseItem(*sheet_);
    sheet_ = nullptr;
}

std::unique_ptr<TStream> TOPC_XLSX::OpenComments(std::string_view sheetId) {
    TOPCItem* sheet = OpenItem(RequireWorkbook(), OPCRelType::Worksheet, sheetId);
    if (!sheet) return nullptr;
    TOPCItem* comments = OpenItemOfType(*sheet, OPCRelType::Comments);
    sheet->SetOpen(false);
    return StreamOf(comments, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenVmlDrawing(std::string_view id) {
    TOPCItem* item = OpenItem(RequireSheet(), OPCRelType::VmlDrawing, id);
    if (!item) throw EFormatError(Format("Can not find VmlDrawing %s in OPC", std::string(id).c_str()));
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenDrawing(std::string_view id) {
    TOPCItem* item = OpenItem(RequireSheet(), OPCRelType::Drawing, id);
    if (!item) throw EFormatError("Can not find Drawing in OPC");
    drawing_ = item;
    return StreamOf(item, true);
}

void TOPC_XLSX::CloseDrawing() {
    if (drawing_ && drawing_->IsOpen()) CloseItem(*drawing_);
    drawing_ = nullptr;
}

std::unique_ptr<TStream> TOPC_XLSX::OpenTable(std::string_view id) {
    TOPCItem* item = OpenItem(RequireSheet(), OPCRelType::Table, id);
    if (!item) throw EFormatError("Can not find Table in OPC");
    table_ = item;
    return StreamOf(item, true);
}

void TOPC_XLSX::CloseTable() {
    if (table_ && table_->IsOpen()) CloseItem(*table_);
    table_ = nullptr;
}

// A table part has at most one query table: it is found by type.
std::unique_ptr<TStream> TOPC_XLSX::OpenQueryTable() {
    if (!table_) return nullptr;
    return StreamOf(OpenItemOfType(*table_, OPCRelType::QueryTable), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenPrinterSettings(std::string_view id) {
    return StreamOf(OpenItem(RequireSheet(), OPCRelType::PrinterSettings, id), false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenPivotTable(std::string_view id) {
    TOPCItem* item = OpenItem(RequireSheet(), OPCRelType::PivotTable, id);
    if (!item) throw EFormatError(Format("Can not find pivotTable %s in OPC", std::string(id).c_str()));
    item->SetUsedAll();
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenPivotCacheDefinition(std::string_view id) {
    TOPCItem* item = OpenItem(RequireWorkbook(), OPCRelType::PivotCacheDefinition, id);
    if (!item) throw EFormatError(Format("Can not find pivotCacheDefintion %s in OPC", std::string(id).c_str()));
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenPivotCacheRecords(std::string_view definitionId, std::string_view recordsId) {
    TOPCItem* def = OpenItem(RequireWorkbook(), OPCRelType::PivotCacheDefinition, definitionId);
    if (!def) throw EFormatError(Format("Can not find pivotCacheDefintion %s in OPC", std::string(definitionId).c_str()));
    TOPCItem* rec = OpenItem(*def, OPCRelType::PivotCacheRecords, recordsId);
    if (!rec) throw EFormatError(Format("Can not find pivotCacheRecords %s in OPC", std::string(recordsId).c_str()));
    return StreamOf(rec, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenExternalLink(std::string_view id) {
    TOPCItem* item = OpenItem(RequireWorkbook(), OPCRelType::ExternalLink, id);
    if (!item) throw EFormatError("Can not find ExternalLink in OPC");
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenImage(std::string_view id, std::string* path) {
    TOPCItem* item = OpenItem(RequireDrawing(), OPCRelType::Image, id);
    if (!item) throw EFormatError("Can not find Image in OPC");
    if (path) *path = item->GetPath();
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenChart(std::string_view id) {
    TOPCItem* item = OpenItem(RequireDrawing(), OPCRelType::Chart, id);
    if (!item) throw EFormatError("Can not find Chart in OPC");
    return StreamOf(item, false);
}

TOPCItem* TOPC_XLSX::GetChartItem(std::string_view id) {
    TOPCItem* item = OpenItem(RequireDrawing(), OPCRelType::Chart, id);
    if (!item) throw EFormatError("Can not find Chart in OPC");
    return item;
}

std::unique_ptr<TStream> TOPC_XLSX::OpenChartStyle(TOPCItem& chart, std::string_view id) {
    TOPCItem* item = OpenItem(chart, OPCRelType::ChartStyle, id);
    if (!item) throw EFormatError(Format("Can not find ChartStyle %s in OPC", std::string(id).c_str()));
    return StreamOf(item, false);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenChartColorStyle(TOPCItem& chart, std::string_view id) {
    TOPCItem* item = OpenItem(chart, OPCRelType::ChartColorStyle, id);
    if (!item) throw EFormatError(Format("Can not find ChartColorStyle %s in OPC", std::string(id).c_str()));
    return StreamOf(item, false);
}

bool TOPC_XLSX::IsChartsheet(std::string_view id) const {
    const TOPCItem* item = workbook_ ? workbook_->FindById(id) : nullptr;
    return item && item->Type() == OPCRelType::Chartsheet;
}

std::string TOPC_XLSX::GetSheetRelTarget(std::string_view sheetId, std::string_view relId) const {
    const TOPCItem* sheet = RequireWorkbook().FindById(sheetId);
    if (!sheet) throw EFormatError("Can not find worksheet in OPC");
    return sheet->GetRelTarget(relId);
}

bool TOPC_XLSX::GetDrawingImageIds(std::vector<std::string>& ids) const {
    ids.clear();
    if (!drawing_) return false;
    for (int i = 0; i < drawing_->GetCount(); ++i)
        if (drawing_->Childs(i).Type() == OPCRelType::Image) ids.push_back(drawing_->Childs(i).GetRId());
    return !ids.empty();
}

bool TOPC_XLSX::GetSheetPivotTableIds(std::vector<std::string>& ids) const {
    ids.clear();
    if (!sheet_) return false;
    for (int i = 0; i < sheet_->GetCount(); ++i)
        if (sheet_->Childs(i).Type() == OPCRelType::PivotTable) ids.push_back(sheet_->Childs(i).GetRId());
    return !ids.empty();
}
