// UConvertOptions.h — the session's item map base (pairs the source set's items with the
// destination set), the choice of rows ("LoadRowsType", "LoadRows", "SkipRows") and the
// miscellaneous options ("ErrorsToAllow", "LogFile").
#pragma once
#include <string>

#include "UDataConvertModel.h"
#include "UDestOptions.h"
#include "USourceOptions.h"

class TItemMapOptions : public TDataConvertModel {
public:
    virtual void SetSourceSetOptions(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
    virtual void SetDestSetOptions(TDestSetOptions* destSet) { destSet_ = destSet; }
    // The source set's item count.
    virtual int GetItemCount() { return sourceSet_->GetItemCount(); }
    virtual void SelectItem(int index) = 0;
    virtual void AfterConvertItem(int index) { (void)index; }

    TSourceSetOptions* SourceSet() const { return sourceSet_; }
    TDestSetOptions* DestSet() const { return destSet_; }

protected:
    TSourceSetOptions* sourceSet_ = nullptr;  // not owned
    TDestSetOptions* destSet_ = nullptr;      // not owned
};

// "Part" (any case) reads LoadRows records after skipping SkipRows; anything else all.
class TConvertRowsSelectOptions : public TDataConvertModel {
public:
    std::string LoadRowsType;
    int LoadRows = 0;
    int SkipRows = 0;

    bool IsPart() const;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // Read through the platform's INI reader. Throws naming the key when "LoadRows" or
    // "SkipRows" is negative.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
};

class TConvertMiscOptions : public TDataConvertModel {
public:
    // Above 0: an item stops when its error count exceeds it; 0 or less: no limit.
    int ErrorsToAllow = 50;
    std::string LogFile;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
};
