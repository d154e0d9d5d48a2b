// UConvertSession.h — a conversion session: the six option models of a task in their order
// (convert type, source set, destination set, item map, rows select, miscellaneous), saved
// into and loaded from one section of a session file, and the item that each run prepares.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UConvertItem.h"
#include "UItemSetOptions.h"
#include "UTaskSession.h"

class TConvertSessionObjectFactory;

class TConvertSession : public TTaskSession {
public:
    // Takes the type options; the sets and the item map come from `factory` (the global
    // session object factory when nullptr).
    explicit TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions,
                             TConvertSessionObjectFactory* factory = nullptr);
    ~TConvertSession() override;

    // The file is read as UTF-8 when it is valid UTF-8, else in the ANSI code page. Every
    // model reads its keys and refreshes; a missing ConvertType comes from the extension,
    // missing SourceType and DestType from the ConvertType.
    void LoadFromFile(const std::string& fileName) override;
    // Every model writes its keys, in list order, into the session's section ("Convert"
    // when it has none). A file in the ANSI code page is first rewritten whole in UTF-8.
    void SaveToFile(const std::string& fileName) override;
    // The other must be a TConvertSession (EInvalidCast); models compared in order.
    bool SameAs(TTaskSession& other) override;
    bool IsEmpty() override;
    std::unique_ptr<TTaskSession> CreateSameType() override;
    // "From : " + source description + CR LF + "To : " + target description.
    std::string GetDescription() override;

    int GetItemCount() { return itemMap_->GetItemCount(); }
    // Selects item i and hands its options to the item. Throws "Log File can not set to
    // Source Data File." when the log file is the source file (also under another path).
    void ConfigOne(int index);
    bool IsItemEnabled() { return item_->TransfersData(); }
    void AfterConvertOne(int index) { itemMap_->AfterConvertItem(index); }
    std::string GetSourceItemName();
    std::string GetTargetName();
    // Each model's description at level debug on "Global".
    void LogModels();

    int ModelCount() const { return int(models_.size()); }
    TDataConvertModel& Model(int index) { return *models_.at(size_t(index)); }
    TConvertTypeOptions& TypeOptions() { return *typeOptions_; }
    TSourceSetOptions& SourceSetOptions() { return *sourceSet_; }
    TDestSetOptions& DestSetOptions() { return *destSet_; }
    TItemMapOptions& ItemMapOptions() { return *itemMap_; }
    TConvertRowsSelectOptions& RowsSelectOptions() { return *rowsSelect_; }
    TConvertMiscOptions& MiscOptions() { return *misc_; }
    TConvertItem& Item() { return *item_; }
    TConvertSessionObjectFactory& Factory() { return *factory_; }

private:
    TConvertSessionObjectFactory* factory_;
    std::vector<std::unique_ptr<TDataConvertModel>> models_;
    TConvertTypeOptions* typeOptions_;
    TSourceSetOptions* sourceSet_;
    TDestSetOptions* destSet_;
    TItemMapOptions* itemMap_;
    TConvertRowsSelectOptions* rowsSelect_;
    TConvertMiscOptions* misc_;
    std::unique_ptr<TConvertItem> item_;
};

// True when both paths name the same existing file (same device and inode), or are equal.
bool IsSameFile(const std::string& a, const std::string& b);
