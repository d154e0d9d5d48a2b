// UBadFileCreator.h — INTERFACE ONLY: the keeper of the rows that fail during a conversion
// (the bad file), as the item and the converter use it. The converter-engine work implements
// the class and installs its maker with SetBadFileCreatorMaker; until then an item has none.
#pragma once
#include <functional>
#include <memory>

#include "UDataReader.h"
#include "UObject.h"

class TBadFileCreator : public TObject {
public:
    // Takes the opened reader of an item: the bad file's name, header flag and column names.
    virtual void SetReader(TDataReader* reader) = 0;
};

using TBadFileCreatorMaker = std::function<std::unique_ptr<TBadFileCreator>()>;
// The maker every new item calls; empty by default.
void SetBadFileCreatorMaker(TBadFileCreatorMaker maker);
std::unique_ptr<TBadFileCreator> NewBadFileCreator();
