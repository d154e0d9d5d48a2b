// UXc12FileData.cpp — the package hold and the kept parts.
#include "UXc12FileData.h"

#include "UOPCContainer.h"
#include "UStreams.h"
#include "UXLSErrorManager.h"
#include "UXPGDocDocPropsApp.h"
#include "UXpgSimpleDOM.h"

namespace {

const char* const kCoreTemplate =
    "<cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2000-01-01T12:00:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2000-01-01T12:00:00Z</dcterms:modified>"
    "</cp:coreProperties>";


std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TXLSSavedFileData* TXLSSavedFileDataList::Add() {
    items_.push_back(std::make_unique<TXLSSavedFileData>());
    return items_.back().get();
}

TXLSPivotCacheDefinition::TXLSPivotCacheDefinition() : xml_(std::make_unique<TXpgSimpleDOM>()) {}
TXLSPivotCacheDefinition::~TXLSPivotCacheDefinition() = default;

TXLSPivotCacheDefinition* TXLSPivotCacheDefinitions::Add() {
    auto d = std::make_unique<TXLSPivotCacheDefinition>();
    TXLSPivotCacheDefinition* p = d.get();
    TIndexObjectList::Add(std::move(d));
    return p;
}

TXLSPivotCacheDefinition* TXLSPivotCacheDefinitions::FindByCacheId(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->CacheId == id) return GetItems(i);
    return nullptr;
}

TXLSPivotTable::TXLSPivotTable() : xml_(std::make_unique<TXpgSimpleDOM>()) {}
TXLSPivotTable::~TXLSPivotTable() = default;

TXLSPivotTable* TXLSPivotTables::Add() {
    items_.push_back(std::make_unique<TXLSPivotTable>());
    return items_.back().get();
}

TXc12FileData::TXc12FileData()
    : contentTypes_(std::make_unique<TOPC_ContentTypes>(false)),
      appProps_(std::make_unique<docprops::TXPGDocDocPropsApp>()),
      coreProps_(std::make_unique<TXpgSimpleDOM>()),
      package_(std::make_unique<TOPC_XLSX>()) {
    SetDefaults();
}

TXc12FileData::~TXc12FileData() = default;

void TXc12FileData::Clear() {
    coreProps_->Clear();
    packageParts_.Clear();
    workbookParts_.Clear();
    sheets_.clear();
    sheetIds_.clear();
    contentTypes_->Clear();
    package_->Clear();
    SetDefaults();
}

void TXc12FileData::SetDefaults() {
    appProps_->Clear();
    coreProps_->Clear();
    coreProps_->LoadFromString(kCoreTemplate);
}

void TXc12FileData::OpenPackage(TStream& stream, TXLSErrorManager* errors) {
    package_->OpenRead(stream, openOption_ != 0);
    contentTypes_->Clear();
    TOPC_ContentTypes& ct = package_->ContentTypes();
    for (int i = 0; i < ct.Count(); ++i) {
        const TOPC_ContentType& t = ct.Items(i);
        if (auto d = dynamic_cast<const TOPC_ContentTypeDefault*>(&t))
            contentTypes_->AddDefault(d->Extension, d->ContentType);
        else if (auto o = dynamic_cast<const TOPC_ContentTypeOverride*>(&t))
            contentTypes_->AddOverride(o->PartName, o->ContentType);
    }
    try {
        if (std::unique_ptr<TStream> core = package_->OpenCoreProperties()) {
            coreProps_->Clear();
            coreProps_->LoadFromStream(*core);
        }
    } catch (const Exception& e) {
        coreProps_->Clear();
        coreProps_->LoadFromString(kCoreTemplate);
        if (errors) errors->Warning(std::string("document properties: ") + e.what(), XLSWARN_PART_LEFT_OUT);
    }
}

void TXc12FileData::AddSheetId(const std::string& rId) { sheetIds_.push_back(rId); }

TXLSSavedFileDataSheet* TXc12FileData::SheetData(const std::string& rId) const {
    const auto it = sheets_.find(rId);
    return it == sheets_.end() ? nullptr : it->second.get();
}

void TXc12FileData::CollectUnreadParts(TXLSErrorManager* errors) {
    auto warn = [&](const std::string& text) {
        if (errors) errors->Warning(text, XLSWARN_KEPT_PART);
    };
    TOPCItemList list;
    try {
        package_->LoadUnusedItems(list);
    } catch (const Exception& e) {
        warn(std::string("Unread package parts are not kept: ") + e.what());
        return;
    }
    for (TOPCItem* item : list) {
        try {
            if (item->IsExternal()) continue;
            const std::string name = FileNameOf(item->GetFullPath());
            if (name == "calcChain.xml" || name == "app.xml" || name.compare(0, 15, "printerSettings") == 0) continue;
            TXLSSavedFileDataList* target = &packageParts_;
            TOPCItem* parent = item->Parent();
            if (parent && parent->Type() == OPCRelType::Worksheet) {
                bool known = false;
                for (const auto& id : sheetIds_)
                    if (id == parent->GetRId()) known = true;
                if (!known) {
                    // Bookkeeping never fails a load: such a part is kept with the package's.
                    warn("Unknown OPC sheet id \"" + parent->GetRId() + "\"");
                } else {
                    auto& sheet = sheets_[parent->GetRId()];
                    if (!sheet) sheet = std::make_unique<TXLSSavedFileDataSheet>();
                    target = item->Type() == OPCRelType::Table ? &sheet->Tables : &sheet->Other;
                }
            } else if (parent && parent->Type() == OPCRelType::OfficeDocument) {
                target = &workbookParts_;
            }
            std::unique_ptr<TStream> data = item->OpenKeptData();
            TXLSSavedFileData* kept = target->Add();
            kept->RelType = item->Type();
            kept->PartName = item->GetFullPath();
            kept->ContentType = item->ContentType();
            kept->Data = std::move(data);
        } catch (const Exception& e) {
            warn("Package part \"" + item->GetFullPath() + "\" is not kept: " + e.what());
        }
    }
}
