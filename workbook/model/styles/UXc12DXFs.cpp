#include "UXc12DXFs.h"

#include "UXLSErrorManager.h"

namespace {
template <class T, class... A>
T* AddPart(std::unique_ptr<T>& slot, const char* message, A&&... args) {
    if (slot) throw EXLSError(message);
    slot = std::make_unique<T>(std::forward<A>(args)...);
    return slot.get();
}
}  // namespace

TXc12Font* TXc12DXF::AddFont() { return AddPart(font_, "DXF->Font is allready set", nullptr); }
TXc12NumberFormat* TXc12DXF::AddNumberFormat() { return AddPart(numFmt_, "DXF->NumFmt is allready set", nullptr); }
TXc12Fill* TXc12DXF::AddFill() { return AddPart(fill_, "DXF->Fill is allready set", nullptr); }
TXc12Border* TXc12DXF::AddBorder() { return AddPart(border_, "DXF->Border is allready set", nullptr); }
TXc12CellAlignment* TXc12DXF::AddAlignment() { return AddPart(alignment_, "DXF->Alignment is allready set"); }

void TXc12DXF::CalcHash() {
    uint32_t h = 0;
    for (TXLSStyleObject* part : {static_cast<TXLSStyleObject*>(font_.get()), static_cast<TXLSStyleObject*>(numFmt_.get()),
                                  static_cast<TXLSStyleObject*>(fill_.get()), static_cast<TXLSStyleObject*>(border_.get())})
        if (part) {
            part->CalcHash();
            h ^= uint32_t(part->Hash());
        }
    if (alignment_) h ^= uint32_t(alignment_->CalcHash());
    StoreHash(int32_t(h + Protection));
}

bool TXc12DXF::Equal(const TXLSStyleObject&) const { throw EXLSError("TODO"); }
