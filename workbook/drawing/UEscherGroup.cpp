#include "UEscherGroup.h"

#include <algorithm>
#include <set>

#include "UEscherDrawing.h"
#include "UException.h"
#include "UFormat.h"

namespace {

// Unknown records of the group are kept in memory; one larger than a BIFF record's worth of
// data is refused.
constexpr uint32_t kMaxUnknownRecord = 8224;

// Counts the picture references of a shape and its children: properties with the picture flag
// whose value is a 1-based position in the group's list.
void CountPictureRefs(const TShape& shape, std::vector<int32_t>& refs) {
    const TOPT& p = shape.properties;
    for (int i = 0; i < p.Count(); ++i) {
        if (!(p.Opid(i) & TOPT::kBlipFlag) || p.Complex(i)) continue;
        const int32_t v = p.Value(i);
        if (v >= 1 && size_t(v) <= refs.size()) ++refs[size_t(v) - 1];
    }
    for (const auto& child : shape.children) CountPictureRefs(*child, refs);
}

uint32_t HighestSpId(const TShape& shape) {
    uint32_t id = shape.spid;
    for (const auto& child : shape.children) id = std::max(id, HighestSpId(*child));
    return id;
}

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

void TEscherGroup::WriteTo(std::vector<uint8_t>& out) const {
    std::vector<uint8_t> body;
    // The registry: a drawing that is attached tells its own numbers; an entry without one keeps
    // what was read. Shape ids never go below what the file had handed out.
    uint32_t spidMax = dgg_.spidMax, cspSaved = 0;
    std::set<uint32_t> drawings;
    std::vector<uint8_t> clusters;
    std::vector<int32_t> refs(pictures_.size(), 0);
    for (int i = 0; i < dgg_.Count(); ++i) {
        const TDGGData& d = dgg_.Items(i);
        uint32_t cspidCur = d.cspidCur;
        if (TEscherDrawing* drawing = d.drawing) {
            const uint32_t last = std::max(drawing->LastSpId(), HighestSpId(drawing->Root()));
            // Ids of one cluster share their upper bits; the count is the ids used from the
            // cluster's first one. A drawing that spans clusters keeps the numbers read.
            if ((last & ~uint32_t(0x3FF)) == (drawing->Root().spid & ~uint32_t(0x3FF)) && drawing->Root().spid != 0)
                cspidCur = (last & 0x3FF) + 1;
            spidMax = std::max(spidMax, last);
            if (drawings.insert(d.dgid).second) {
                cspSaved += drawing->ShapesSaved();
                CountPictureRefs(drawing->Root(), refs);
            }
        } else if (drawings.insert(d.dgid).second) {
            cspSaved += d.cspidCur;
        }
        AppendU32LE(clusters, d.dgid);
        AppendU32LE(clusters, cspidCur);
    }
    PutHeader(body, TMSOHeader::Make(0, 0, uint32_t(16 + clusters.size()), fbtFDGG));
    AppendU32LE(body, spidMax);
    AppendU32LE(body, uint32_t(dgg_.Count() + 1));
    AppendU32LE(body, std::max(cspSaved, dgg_.cspSaved));
    AppendU32LE(body, uint32_t(drawings.size()));
    body.insert(body.end(), clusters.begin(), clusters.end());

    if (!pictures_.empty()) {
        std::vector<uint8_t> store;
        for (size_t i = 0; i < pictures_.size(); ++i) {
            // Drawings that did not read count no references; a picture read from a store keeps
            // its own count then, so that the store does not drop it.
            const int32_t count = refs[i] > 0 ? refs[i] : pictures_[i]->RefCount();
            pictures_[i]->WriteTo(store, count);
        }
        PutHeader(body, TMSOHeader::Make(0xF, int(pictures_.size()), uint32_t(store.size()), fbtBStoreContainer));
        body.insert(body.end(), store.begin(), store.end());
    }
    if (defaults_.Count() > 0) defaults_.WriteTo(body);
    auto colors = [&body](const std::vector<uint32_t>& list, uint16_t fbt) {
        if (list.empty()) return;
        PutHeader(body, TMSOHeader::Make(0, int(list.size()), uint32_t(4 * list.size()), fbt));
        for (uint32_t c : list) AppendU32LE(body, c);
    };
    colors(recentColors_, fbtColorMRU);
    colors(splitColors_, fbtSplitMenuColors);
    others_.WriteTo(body);
    PutHeader(out, TMSOHeader::Make(0xF, 0, uint32_t(body.size()), fbtDggContainer));
    out.insert(out.end(), body.begin(), body.end());
}
