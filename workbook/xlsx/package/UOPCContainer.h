// UOPCContainer.h — an Open Packaging Conventions package over the zip interface: content
// types and the whole tree of parts, built at opening by following relationships from the
// package root. Parts are found by relationship type or Id, never by content type; a part's
// zip entry name comes from the chain of relationship targets that leads to it.
// TOPC_XLSX is the spreadsheet package with one lookup per kind of part.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "UOPCPackageParts.h"
#include "UXLSZipArchiveIntf.h"

// Relationship types of the spreadsheet package.
namespace OPCRelType {
extern const char* const OfficeDocument;
extern const char* const CoreProperties;
extern const char* const ExtendedProperties;
extern const char* const Styles;
extern const char* const SharedStrings;
extern const char* const Connections;
extern const char* const Worksheet;
extern const char* const Chartsheet;
extern const char* const Comments;
extern const char* const VmlDrawing;
extern const char* const Drawing;
extern const char* const Table;
extern const char* const QueryTable;
extern const char* const PrinterSettings;
extern const char* const PivotTable;
extern const char* const PivotCacheDefinition;
extern const char* const PivotCacheRecords;
extern const char* const ExternalLink;
extern const char* const Image;
extern const char* const Chart;
extern const char* const ChartStyle;
extern const char* const ChartColorStyle;
extern const char* const CalcChain;
extern const char* const Hyperlink;
}  // namespace OPCRelType

class TOPC_ContentType {
public:
    explicit TOPC_ContentType(std::string contentType) : ContentType(std::move(contentType)) {}
    virtual ~TOPC_ContentType() = default;
    std::string ContentType;
};

class TOPC_ContentTypeDefault : public TOPC_ContentType {
public:
    TOPC_ContentTypeDefault(std::string extension, std::string contentType)
        : TOPC_ContentType(std::move(contentType)), Extension(std::move(extension)) {}
    std::string Extension;
};

class TOPC_ContentTypeOverride : public TOPC_ContentType {
public:
    // `partName` always begins with "/" (one is put in front when missing).
    TOPC_ContentTypeOverride(std::string partName, std::string contentType);
    std::string PartName;
};

// Defaults and overrides in one list, in the order they were added.
class TOPC_ContentTypes {
public:
    explicit TOPC_ContentTypes(bool spreadsheetDefaults);
    // Empties the list and adds the built-in defaults again.
    void Clear();
    // Adds a default unless its extension (exact) is there.
    void AddDefault(const std::string& extension, const std::string& contentType);
    // Adds an override unless its part name (any case) is there.
    void AddOverride(const std::string& partName, const std::string& contentType);
    int Count() const { return int(items_.size()); }
    const TOPC_ContentType& Items(int index) const;
    const TOPC_ContentTypeDefault* FindDefault(std::string_view extension) const;
    const TOPC_ContentTypeOverride* FindOverride(std::string_view partName) const;
    // The content type of a part: its override, else the default of its extension, else "".
    std::string ContentTypeOf(std::string_view partName) const;

private:
    bool spreadsheetDefaults_;
    std::vector<std::unique_ptr<TOPC_ContentType>> items_;
};

class TOPCContainer;

// One part of the package (or the package root), with its relationships as children.
class TOPCItem {
public:
    TOPCItem(TOPCContainer& container, TOPCItem* parent);
    TOPCItem(const TOPCItem&) = delete;
    TOPCItem& operator=(const TOPCItem&) = delete;

    TOPCContainer& Container() const { return container_; }
    TOPCItem* Parent() const { return parent_; }
    int Index() const { return index_; }
    int GetCount() const { return int(children_.size()); }
    TOPCItem& GetItems(int index) const;
    TOPCItem& Childs(int index) const { return GetItems(index); }

    // Its relationship Id in the parent ("" for the root).
    const std::string& GetRId() const { return id_; }
    const std::string& Folder() const { return folder_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Type() const { return type_; }
    uint8_t TargetMode() const { return targetMode_; }
    bool IsExternal() const { return targetMode_ == kTargetModeExternal; }
    // Folder, "/" and file name as stored from the target (the file name alone without a
    // folder); an external target whole.
    std::string GetPath() const;
    // The zip entry name: the target resolved against the source part (absolute targets from
    // the package root), "." and ".." segments resolved.
    const std::string& GetFullPath() const { return fullPath_; }

    // The child related under `id` (any case), or null.
    TOPCItem* FindById(std::string_view id) const;
    // The children of `type` in relationship order; true when any.
    bool FindAllOfType(std::string_view type, std::vector<TOPCItem*>& list) const;
    // The one child of `type`, or null; more than one raises "OPC: only one item of type %s excpected".
    TOPCItem* FindOfType(std::string_view type) const;
    // The stored path of the child with `id`, or "".
    std::string GetRelTarget(std::string_view id) const;

    bool IsOpen() const { return open_; }
    void SetOpen(bool open) { open_ = open; }
    void ResetOpen() { open_ = false; }
    bool Used() const { return used_; }
    void SetUsed(bool used) { used_ = used; }
    // Marks the item and every item below it used.
    void SetUsedAll();

    // A part kept unread (LoadUnusedItems): its compressed bytes and content type.
    const TXLSZipEntryData* KeptData() const { return kept_.get(); }
    const std::string& ContentType() const { return contentType_; }
    // A stream that inflates the kept bytes (checking size and CRC-32); null when none kept.
    std::unique_ptr<TStream> OpenKeptData() const;

    // Adds a child relationship (building a package to write, or reading one).
    TOPCItem& AddChild(const std::string& id, const std::string& type, const std::string& target, uint8_t targetMode);

private:
    friend class TOPCContainer;
    TOPCContainer& container_;
    TOPCItem* parent_;
    int index_ = -1;
    std::string id_;
    std::vector<std::unique_ptr<TOPCItem>> children_;
    std::unordered_map<std::string, int> ids_;  // lower-cased Id → first child with it
    bool open_ = false;
    std::string folder_;
    std::string fileName_;
    std::string type_;
    std::string fullPath_;
    uint8_t targetMode_ = kTargetModeInternal;
    uint8_t storedMode_ = kTargetModeNone;
    bool used_ = false;
    std::unique_ptr<TXLSZipEntryData> kept_;
    std::string contentType_;
};

using TOPCItemList = std::vector<TOPCItem*>;

class TOPCContainer {
public:
    enum TState { ocsClosed, ocsReading, ocsWriting };

    explicit TOPCContainer(bool spreadsheetDefaults = false);
    TOPCContainer(const TOPCContainer&) = delete;
    TOPCContainer& operator=(const TOPCContainer&) = delete;
    virtual ~TOPCContainer();

    // Opens `stream` (not owned; it must outlive the container's reading) and builds the tree.
    // Raises "OPC is allready open" unless closed; the zip interface's and the parsers' errors.
    virtual void OpenRead(TStream& stream, bool usePlatformZip = false);
    virtual void OpenWrite(TStream& stream, bool usePlatformZip = false);
    // Writing: writes the content types and every relationships part, then closes the zip.
    virtual void Close();
    // Frees every item below the root and resets the content types.
    virtual void Clear();

    TState State() const { return state_; }
    TOPCItem& Root() { return *root_; }
    TOPC_ContentTypes& ContentTypes() { return *contentTypes_; }
    TXLSZipArchiveIntf* Zip() { return zip_.get(); }
    bool MarkUsed() const { return markUsed_; }
    void SetMarkUsed(bool on) { markUsed_ = on; }
    const std::string& RelsNamespace() const { return relsNamespace_; }
    void SetRelsNamespace(std::string ns) { relsNamespace_ = std::move(ns); }

    // The child of `parent` with `id` (marked open), or null; a child of another type raises
    // "OPC Item is not of excpected type \"%s\"" with `type`.
    TOPCItem* OpenItem(TOPCItem& parent, std::string_view type, std::string_view id);
    // The one child of `type` (marked open), or null.
    TOPCItem* OpenItemOfType(TOPCItem& parent, std::string_view type);
    // Raises "Close on not open OPC Item." for an item that is not open.
    void CloseItem(TOPCItem& item);
    // A read stream over the item's entry (the caller owns it). Raises for an external item
    // and "Can not find file %s in ZIP" for a missing entry.
    std::unique_ptr<TStream> GetItemStream(TOPCItem& item);
    // A read stream over "[Content_Types].xml", or null.
    std::unique_ptr<TStream> OpenContentTypes();
    // Every item, in tree order, that has a file name and is not used; the entries of the
    // internal ones are kept compressed in the items with their content types.
    void LoadUnusedItems(TOPCItemList& list);

    // The relationships part of a part ("xl/_rels/workbook.xml.rels"; "_rels/.rels" for "").
    static std::string RelsPartName(const std::string& partPath);
    // Resolves a relationship target against the full path of its source part.
    static std::string ResolveTarget(const std::string& sourcePath, const std::string& target);

    // Bounds of a package's relationship tree: a deeper chain or more items is refused.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxItems = 200000;

private:
    void LoadRelationships(TOPCItem& item, std::vector<std::string>& chain);
    void LoadContentTypes();
    void WriteRelationships(TOPCItem& item);
    void CollectUnused(TOPCItem& item, TOPCItemList& list);
    int FindEntry(const std::string& path);

    TState state_ = ocsClosed;
    std::unique_ptr<TXLSZipArchiveIntf> zip_;
    bool markUsed_ = false;
    std::unique_ptr<TOPCItem> root_;
    std::string relsNamespace_ = kOPCRelationshipsNamespace;
    std::unique_ptr<TOPC_ContentTypes> contentTypes_;
    size_t itemCount_ = 0;
};

class TOPC_XLSX : public TOPCContainer {
public:
    TOPC_XLSX();

    // Opens the package and finds its workbook part: none raises "Can not find workbook in
    // OPC", more than one "More than one workbook in OPC". A calcChain part is marked used.
    void OpenRead(TStream& stream, bool usePlatformZip = false) override;
    void Clear() override;

    TOPCItem* Workbook() const { return workbook_; }
    TOPCItem* CurrentSheet() const { return sheet_; }
    TOPCItem* CurrentDrawing() const { return drawing_; }
    TOPCItem* CurrentTable() const { return table_; }

    // Optional parts: null when absent.
    std::unique_ptr<TStream> OpenWorkbook();
    std::unique_ptr<TStream> OpenStyles();
    std::unique_ptr<TStream> OpenSharedStrings();
    std::unique_ptr<TStream> OpenConnections();
    std::unique_ptr<TStream> OpenCoreProperties();
    // The application properties (docProps/app.xml).
    std::unique_ptr<TStream> OpenAppProperties();
    // The sheet stays open as the current sheet until CloseSheet.
    std::unique_ptr<TStream> OpenWorksheet(std::string_view id);
    std::unique_ptr<TStream> OpenChartsheet(std::string_view id);
    void CloseSheet();
    std::unique_ptr<TStream> OpenComments(std::string_view sheetId);
    std::unique_ptr<TStream> OpenVmlDrawing(std::string_view id);
    std::unique_ptr<TStream> OpenDrawing(std::string_view id);
    void CloseDrawing();
    std::unique_ptr<TStream> OpenTable(std::string_view id);
    void CloseTable();
    std::unique_ptr<TStream> OpenQueryTable();
    std::unique_ptr<TStream> OpenPrinterSettings(std::string_view id);
    std::unique_ptr<TStream> OpenPivotTable(std::string_view id);
    std::unique_ptr<TStream> OpenPivotCacheDefinition(std::string_view id);
    std::unique_ptr<TStream> OpenPivotCacheRecords(std::string_view definitionId, std::string_view recordsId);
    std::unique_ptr<TStream> OpenExternalLink(std::string_view id);
    // Also gives the image's stored path.
    std::unique_ptr<TStream> OpenImage(std::string_view id, std::string* path = nullptr);
    std::unique_ptr<TStream> OpenChart(std::string_view id);
    TOPCItem* GetChartItem(std::string_view id);
    std::unique_ptr<TStream> OpenChartStyle(TOPCItem& chart, std::string_view id);
    std::unique_ptr<TStream> OpenChartColorStyle(TOPCItem& chart, std::string_view id);

    bool IsChartsheet(std::string_view id) const;
    // The stored path of the sheet's related part `relId` ("" when none); an unknown sheet Id
    // raises "Can not find worksheet in OPC".
    std::string GetSheetRelTarget(std::string_view sheetId, std::string_view relId) const;
    bool GetDrawingImageIds(std::vector<std::string>& ids) const;
    bool GetSheetPivotTableIds(std::vector<std::string>& ids) const;

    TOPCItemList& WorkList() { return workList_; }

private:
    TOPCItem& RequireWorkbook() const;
    TOPCItem& RequireSheet() const;
    TOPCItem& RequireDrawing() const;
    // Opens a child, streams it and closes it again; null when absent.
    std::unique_ptr<TStream> StreamOf(TOPCItem* item, bool keepOpen);

    TOPCItemList workList_;
    TOPCItem* workbook_ = nullptr;
    TOPCItem* sheet_ = nullptr;
    TOPCItem* drawing_ = nullptr;
    TOPCItem* table_ = nullptr;
};
