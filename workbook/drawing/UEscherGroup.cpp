#include "UEscherGroup.h"

#include "UException.h"
#include "UFormat.h"

namespace {

// Unknown records of the group are kept in memory; one larger than a BIFF record's worth of
// data is refused.
constexpr uint32_t kMaxUnknownRecord = 8224;

}  // namespace

void TDGG::Load(TEscherCursor& in, int64_t& remaining) {
    spidMax = in.U32();
    const uint32_t cidcl = in.U32();
    cspSaved = in.U32();
    cdgSaved = in.U32();
    remaining -= 16;
    // The count is one more than the entries; each entry is read, so a wrong count runs into the
    // end of the bytes rather than into an allocation.
    for (uint32_t i = 1; i < cidcl; ++i) {
        auto item = std::make_unique<TDGGData>();
        item->dgid = in.U32();
        item->cspidCur = in.U32();
        items_.push_back(std::move(item));
        remaining -= 8;
    }
}

void TEscherGroup::Clear() {
    dgg_.Clear();
    dgg_.spidMax = dgg_.cspSaved = dgg_.cdgSaved = 0;
    defaults_.Clear();
    splitColors_.clear();
    others_.Clear();
    pictures_.clear();
}

std::vector<uint32_t> TEscherGroup::Colors(TEscherCursor& in, int count) {
    in.Need(size_t(count) * 4);
    std::vector<uint32_t> colors;
    for (int i = 0; i < count; ++i) colors.push_back(in.U32());
    return colors;
}

void TEscherGroup::Load(const uint8_t* data, size_t size) {
    TEscherCursor in(data, size, "MSODRAWINGGROUP");
    const TMSOHeader top = in.Header();
    if (top.fbt != fbtDggContainer) throw EFormatError("Expected record missing: DGGContainer");
    int64_t remaining = top.length;
    while (remaining > 0) {
        if (remaining < 8) throw EFormatError("MSOHeader split in MSODRAWINGGROUP");
        const TMSOHeader h = in.Header();
        remaining -= 8;
        switch (h.fbt) {
            case fbtFDGG:
                dgg_.Load(in, remaining);
                clusterBase_ = dgg_.spidMax & ~uint32_t(0x3FF);
                break;
            case fbtCLSID:
                throw EFormatError("CLSID in MSODRAWINGGROUP");
            case fbtFOPT:
                defaults_.Load(in, h.length, h.Instance());
                remaining -= h.length;
                break;
            case fbtColorMRU:
                recentColors_ = Colors(in, h.Instance());
                remaining -= int64_t(h.Instance()) * 4;
                break;
            case fbtSplitMenuColors:
                splitColors_ = Colors(in, h.Instance());
                remaining -= int64_t(h.Instance()) * 4;
                break;
            case fbtBStoreContainer:
                LoadBStore(in, h.length);
                remaining -= h.length;
                break;
            default:
                if (h.length > kMaxUnknownRecord) throw EFormatError("Unknown FBT in MSODRAWINGGROUP to large");
                others_.Add(h, in.Bytes(h.IsContainer() ? 0 : h.length));
                remaining -= h.IsContainer() ? 0 : h.length;
                break;
        }
    }
    if (remaining < 0) throw EFormatError("Error while reading MSODRAWINGGROUP. Length < 0");
}

// A kept picture's id is its 0-based position among the store's entries, so that the shapes'
// picture numbers (1-based positions) still find it when entries before it were dropped.
void TEscherGroup::LoadBStore(TEscherCursor& in, int64_t length) {
    int index = 0;
    while (length > 0) {
        const uint16_t type = in.PeekType();
        if (type >= fbtBlipFirst && type <= fbtBlipLast) {
            // A blip standing in the store outside an FBSE belongs to no picture.
            const TMSOHeader blip = in.Header();
            in.Skip(blip.length);
            length -= 8 + int64_t(blip.length);
            continue;
        }
        TMSOPicture& picture = AddMSOPicture();
        if (picture.Load(in, length))
            picture.SetId(index);
        else
            pictures_.pop_back();
        ++index;
    }
}

TMSOPicture* TEscherGroup::FindById(int id) const {
    for (const auto& p : pictures_)
        if (p->Id() == id) return p.get();
    return nullptr;
}

TMSOPicture& TEscherGroup::AddMSOPicture() {
    const int n = Count() + 1;
    pictures_.push_back(std::make_unique<TMSOPicture>(this, n, n));
    return *pictures_.back();
}

void TEscherGroup::GetPictureIds(std::vector<int>& ids) const {
    for (const auto& p : pictures_) ids.push_back(p->Id());
}

std::pair<uint16_t, uint32_t> TEscherGroup::AddDrawing(TEscherDrawing* drawing) {
    if (dgg_.Count() == 0) {
        defaults_.Clear();
        defaults_.Add(opTextBooleans, 0x00080008);
        defaults_.Add(opFillColor, 0x08000041);
        defaults_.Add(opLineColor, 0x08000040);
        defaults_.FixCount();
        splitColors_ = {0x0800000D, 0x0800000C, 0x08000017, 0x100000F7};
        dgg_.cspSaved = 1;
    }
    auto item = std::make_unique<TDGGData>();
    item->isNew = true;
    item->dgid = uint32_t(dgg_.Count() + 1);
    item->drawing = drawing;
    const uint16_t dgid = uint16_t(item->dgid);
    const uint32_t firstSpid = NextSpIdCluster();
    dgg_.Add(std::move(item));
    ++dgg_.cdgSaved;
    return {dgid, firstSpid};
}

void TEscherGroup::AttachDrawing(TEscherDrawing* drawing, uint32_t dgid, uint32_t shapeCount) {
    for (int i = 0; i < dgg_.Count(); ++i) {
        TDGGData& d = dgg_.Items(i);
        if (d.dgid == dgid) {
            d.drawing = drawing;
            d.isNew = false;
            return;
        }
    }
    auto item = std::make_unique<TDGGData>();
    item->dgid = dgid;
    item->cspidCur = shapeCount;
    item->drawing = drawing;
    dgg_.Add(std::move(item));
    if (dgg_.cdgSaved < uint32_t(dgg_.Count())) dgg_.cdgSaved = uint32_t(dgg_.Count());
}

void TEscherGroup::UpdateDrawing(uint32_t dgid) {
    for (int i = 0; i < dgg_.Count(); ++i)
        if (dgg_.Items(i).dgid == dgid) {
            dgg_.Items(i).isNew = true;
            return;
        }
    throw EFormatError(Format("Can not update FIDCL for DgId #%u", dgid));
}

void TEscherGroup::DeleteDrawing(uint32_t dgid) {
    if (dgg_.Count() == 0) return;
    for (int i = 0; i < dgg_.Count(); ++i)
        if (dgg_.Items(i).dgid == dgid) {
            dgg_.Delete(i);
            --dgg_.cdgSaved;
            return;
        }
    throw EFormatError(Format("Can not delete FIDCL for DgId #%u", dgid));
}
