// USourceSetChoiceOptions.h — the base of the models that choose the items of a set source
// (the folder of an N-to-1 session): names, first item, count, and pointing the item source
// options at item i.
#pragma once
#include <string>

#include "UDataConvertModel.h"
#include "UStringList.h"

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    virtual std::string GetItemName(const std::string& fullName) { return fullName; }
    virtual std::string GetFullName(const std::string& itemName) { return itemName; }
    virtual std::string GetFirstItem() = 0;
    virtual int GetItemCount() = 0;
    // Makes item `index` the source of `sourceOptions`.
    virtual void ConfigSourceOptions(TSourceOptions& sourceOptions, int index) = 0;
    // Position of the item, −1 when absent.
    virtual int IndexOfItem(const std::string& name) = 0;
    virtual TStringList GetItemNames() = 0;
    // Where the items are (the folder).
    virtual std::string GetLocation() = 0;
    virtual std::string GetItemCaption(const std::string& name) { return name; }
    // Told the items that converted; nothing in the base. Throws when that fails.
    virtual void AfterConvertItems(const TStringList& files) { (void)files; }
    // Throws when the items cannot be listed; a warning when there is none, else "".
    virtual std::string CheckItems() { return std::string(); }
};
