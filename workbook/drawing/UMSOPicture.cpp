#include "UMSOPicture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "UByteOrder.h"
#include "UEscherGroup.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UTextFile.h"
#include "UUnicode.h"

const char* const MSOBlipTypeNames[8] = {"ERROR", "UNKNOWN", "EMF", "WMF", "PICT", "JPEG", "PNG", "BMP"};

namespace {

// A metafile larger than this when inflated is refused: the drawing group states the size, and
// an untrusted size never decides an allocation.
constexpr size_t kMaxMetafile = size_t(256) << 20;

// Blip instances with the low bit set carry a second 16-byte UID before the picture bytes.
bool HasSecondUid(int instance) { return instance & 1; }

// A bitmap blip keeps its picture in one record of the drawing group.
constexpr size_t kMaxBitmapFile = 32767;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr int64_t kEmuPerInch = 914400;
constexpr int64_t kEmuPerHundredthMm = 360;

bool IsMetafile(uint8_t type) { return type == mbtEMF || type == mbtWMF || type == mbtPICT; }

// The instance of a blip record with one UID, by blip type.
int BlipInstance(uint8_t type) {
    switch (type) {
        case mbtEMF: return 0x3D4;
        case mbtWMF: return 0x216;
        case mbtPICT: return 0x542;
        case mbtJPEG: return 0x46A;
        case mbtPNG: return 0x6E0;
        case mbtDIB: return 0x7A8;
        default: return 0;
    }
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw Exception("A metafile picture does not deflate");
    out.resize(size);
    return out;
}

// Where a bitmap's pixels start in its file: after the file header, the info header and the
// colour table, which bitmaps of 8 bits or fewer per pixel carry in full unless they say how
// many colours they use.
uint32_t PixelOffset(const std::vector<uint8_t>& dib) {
    constexpr uint32_t kFileHeader = 14;
    if (dib.size() < 40) return kFileHeader + uint32_t(dib.size());
    const uint32_t infoSize = GetU32LE(dib.data());
    if (infoSize < 40 || infoSize > dib.size()) return kFileHeader + 40;
    const int bitCount = GetU16LE(dib.data() + 14);
    const uint32_t compression = GetU32LE(dib.data() + 16);
    uint64_t colours = GetU32LE(dib.data() + 32);
    if (colours == 0 && bitCount <= 8) colours = uint64_t(1) << bitCount;
    // Bit fields of 16- and 32-bit bitmaps follow a 40-byte header as three masks.
    const uint32_t masks = infoSize == 40 && compression == 3 ? 12 : 0;
    const uint64_t offset = kFileHeader + infoSize + masks + 4 * colours;
    return offset > kFileHeader + dib.size() ? kFileHeader + infoSize : uint32_t(offset);
}

}  // namespace

std::vector<uint8_t> InflateMetafile(const uint8_t* data, size_t size, uint32_t announced, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EFormatError("Can not inflate a metafile picture");
    size_t step = announced > 0 ? announced : (size + 255) / 256 * 256;
    step = std::max<size_t>(std::min(step, size_t(1) << 20), 256);
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(step);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            const std::string msg = z.msg ? z.msg : "corrupt data";
            inflateEnd(&z);
            throw EFormatError("A metafile picture does not inflate: " + msg);
        }
        const size_t got = chunk.size() - z.avail_out;
        if (got > limit - out.size()) {
            inflateEnd(&z);
            throw EFormatError("A metafile picture inflates beyond its limit");
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
        if (rc == Z_OK && z.avail_in == 0 && got == 0) break;  // the stream stops early
    }
    inflateEnd(&z);
    return out;
}

bool TMSOPicture::Load(TEscherCursor& in, int64_t& remaining) {
    const size_t start = in.Position();
    const TMSOHeader bse = in.Header();
    if (bse.fbt != fbtFBSE) throw EFormatError("Expected record missing: BSE");
    const uint8_t* fixed = in.Bytes(36);
    const uint32_t blipSize = GetU32LE(fixed + 20);
    const int32_t cRef = GetI32LE(fixed + 24);
    const uint8_t cbName = fixed[33];
    if (cbName > 0) fileName_ = in.Utf16(cbName / 2), in.Skip(cbName % 2);
    storeName_ = fileName_;
    blipType_ = fixed[0];
    refCount_ = cRef;
    // An entry whose blip is not embedded (its record ends with the name) has no picture here.
    const bool embedded = bse.length >= 36u + cbName + 8u;
    bool kept = cRef > 0 && embedded && !(blipType_ == 0 && bse.length == 36);
    if (kept) {
        const TMSOHeader blip = in.Header();
        if (blip.fbt < fbtBlipFirst || blip.fbt > fbtBlipLast) throw EFormatError("Expected record missing: BLIP");
        if (uint64_t(blip.length) + 8 != blipSize) throw EFormatError("Blip size in BSE don't match actually blip");
        in.Need(blip.length);
        const size_t uids = HasSecondUid(blip.Instance()) ? 32 : 16;
        if (blipType_ == mbtEMF || blipType_ == mbtWMF || blipType_ == mbtPICT) {
            if (blip.length < uids) throw EFormatError("Blip size in BSE don't match actually blip");
            in.Skip(uids);
            LoadMetafile(in, blip.length - uint32_t(uids));
        } else {
            if (blip.length < uids + 1) throw EFormatError("Blip size in BSE don't match actually blip");
            in.Skip(uids + 1);  // UIDs and tag
            const size_t n = blip.length - uids - 1;
            const uint8_t* p = in.Bytes(n);
            data_.assign(p, p + n);
        }
    }
    // A dropped entry's blip, and anything after the blip, ends with the FBSE record.
    const size_t end = start + 8 + size_t(bse.length);
    if (in.Position() < end) in.Skip(end - in.Position());
    remaining -= int64_t(in.Position() - start);
    uid_ = TMD4Hash::Of(data_.data(), data_.size());
    return kept && blipType_ != 0;
}

void TMSOPicture::LoadMetafile(TEscherCursor& in, uint32_t rest) {
    if (rest < 34) throw EFormatError("Blip size in BSE don't match actually blip");
    const uint8_t* h = in.Bytes(34);
    const uint32_t inflated = GetU32LE(h);
    const uint32_t compressed = GetU32LE(h + 28);
    const uint8_t compression = h[32];
    for (int i = 0; i < 4; ++i) bounds_[size_t(i)] = int32_t(GetU32LE(h + 4 + 4 * i));
    for (int i = 0; i < 2; ++i) sizeEmu_[size_t(i)] = int32_t(GetU32LE(h + 20 + 4 * i));
    if (compressed > rest - 34) throw EFormatError("Blip size in BSE don't match actually blip");
    const uint8_t* p = in.Bytes(compressed);
    in.Skip(rest - 34 - compressed);
    if (compression == 0)
        data_ = InflateMetafile(p, compressed, inflated, kMaxMetafile);
    else
        data_.assign(p, p + compressed);
}

std::vector<uint8_t> TMSOPicture::FileImage() const {
    std::vector<uint8_t> out;
    // The store keeps a WMF without its placeable header; a file without one tells no size, and
    // readers of picture files want it.
    if (blipType_ == mbtWMF && !(data_.size() >= 4 && GetU32LE(data_.data()) == kPlaceableKey))
        out = placeable_.empty() ? MakePlaceableWmfHeader(data_, sizeEmu_) : placeable_;
    if (blipType_ == mbtDIB) {
        out = {'B', 'M'};
        AppendU32LE(out, uint32_t(data_.size() + 14));
        AppendU32LE(out, 0);
        AppendU32LE(out, PixelOffset(data_));
    }
    out.insert(out.end(), data_.begin(), data_.end());
    return out;
}

TMSOBlipType PictureTypeFromExt(const std::string& fileName) {
    std::string ext = UpperCase(ExtractFileExt(fileName));
    if (!ext.empty()) ext.erase(0, 1);
    if (ext == "WMF") return mbtWMF;
    if (ext == "EMF") return mbtEMF;
    if (ext == "PICT") return mbtPICT;
    if (ext == "JPG" || ext == "JPEG") return mbtJPEG;
    if (ext == "PNG") return mbtPNG;
    if (ext == "BMP") return mbtDIB;
    throw Exception("Unknown picture type " + ext);
}

void TMSOPicture::LoadFromFile(const std::string& path) {
    const std::string name = UpperCase(path);
    for (int i = 0; group_ && i < group_->Count(); ++i)
        if (UpperCase(group_->Items(i).FileName()) == name) throw Exception("A picture with this name already exists.");
    const TMSOBlipType type = PictureTypeFromExt(path);
    LoadFromBytes(ReadFileBytes(path), path, type);
}

void TMSOPicture::LoadFromBytes(const std::string& bytes, const std::string& fileName, TMSOBlipType type) {
    if (type == mbtDIB && bytes.size() > kMaxBitmapFile)
        throw Exception("Bitmap (BMP) pictures can be max 32767 bytes in size");
    // Only headers that are there are dropped: a metafile without its placeable header and a
    // bitmap without its file header keep all their bytes.
    size_t skip = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (type == mbtWMF && bytes.size() >= kPlaceableSize && GetU32LE(p) == kPlaceableKey) skip = kPlaceableSize;
    if (type == mbtDIB && bytes.size() >= 14 && p[0] == 'B' && p[1] == 'M') skip = 14;
    fileName_ = fileName;
    blipType_ = type;
    refCount_ = 0;
    data_.assign(p + skip, p + bytes.size());
    uid_ = TMD4Hash::Of(data_.data(), data_.size());
    storeName_.clear();
    bounds_ = {};
    sizeEmu_ = {};
    placeable_.clear();
    if (type == mbtWMF && skip > 0) {
        // Bounding box in logical units at `inch` units per inch; the store keeps the bounds in
        // hundredths of a millimetre, 2,540 to the inch.
        placeable_.assign(p, p + kPlaceableSize);
        const int64_t left = GetI16LE(p + 6), top = GetI16LE(p + 8), right = GetI16LE(p + 10), bottom = GetI16LE(p + 12);
        const int64_t inch = GetU16LE(p + 14);
        if (inch > 0) {
            bounds_ = {int32_t(left * 2540 / inch), int32_t(top * 2540 / inch), int32_t(right * 2540 / inch),
                       int32_t(bottom * 2540 / inch)};
            sizeEmu_ = {int32_t((right - left) * kEmuPerInch / inch), int32_t((bottom - top) * kEmuPerInch / inch)};
        }
    } else if (type == mbtEMF && bytes.size() >= 44 && GetU32LE(p) == 1 && GetU32LE(p + 40) == 0x464D4520) {
        // The header record's frame, in hundredths of a millimetre.
        for (int i = 0; i < 4; ++i) bounds_[size_t(i)] = int32_t(GetU32LE(p + 24 + 4 * i));
        sizeEmu_ = {int32_t((int64_t(bounds_[2]) - bounds_[0]) * kEmuPerHundredthMm),
                    int32_t((int64_t(bounds_[3]) - bounds_[1]) * kEmuPerHundredthMm)};
    }
}

void TMSOPicture::WriteTo(std::vector<uint8_t>& out, int32_t refCount) const {
    std::vector<uint8_t> blip;
    const bool metafile = IsMetafile(blipType_);
    PutHeader(blip, TMSOHeader::Make(0, BlipInstance(blipType_), 0, uint16_t(fbtBlipFirst + blipType_)));
    blip.insert(blip.end(), uid_.begin(), uid_.end());
    if (metafile) {
        const std::vector<uint8_t> packed = Deflate(data_);
        AppendU32LE(blip, uint32_t(data_.size()));
        for (int32_t v : bounds_) AppendU32LE(blip, uint32_t(v));
        for (int32_t v : sizeEmu_) AppendU32LE(blip, uint32_t(v));
        AppendU32LE(blip, uint32_t(packed.size()));
        blip.push_back(0);     // deflated
        blip.push_back(0xFE);  // no filter
        blip.insert(blip.end(), packed.begin(), packed.end());
    } else {
        blip.push_back(0xFF);  // tag
        blip.insert(blip.end(), data_.begin(), data_.end());
    }
    const uint32_t blipLength = uint32_t(blip.size() - 8);
    PutU32LE(blip.data() + 4, blipLength);

    std::vector<uint8_t> name;
    if (!storeName_.empty()) {
        for (char16_t c : Utf8ToUtf16(storeName_)) AppendU16LE(name, uint16_t(c));
        AppendU16LE(name, 0);
    }
    // A name longer than its one-byte length can say is left out.
    if (name.size() > 0xFF) name.clear();
    PutHeader(out, TMSOHeader::Make(2, blipType_, uint32_t(36 + name.size() + blip.size()), fbtFBSE));
    out.push_back(blipType_);
    out.push_back(metafile ? uint8_t(mbtPICT) : blipType_);  // the Macintosh type of a metafile
    out.insert(out.end(), uid_.begin(), uid_.end());
    AppendU16LE(out, 0xFF);  // tag
    AppendU32LE(out, uint32_t(blip.size()));
    AppendU32LE(out, uint32_t(refCount));
    AppendU32LE(out, 0);  // the blip is embedded, not delayed
    out.push_back(0);
    out.push_back(uint8_t(name.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), blip.begin(), blip.end());
}

std::vector<uint8_t> PlaceableWmfHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
    std::vector<uint8_t> h;
    AppendU32LE(h, kPlaceableKey);
    AppendU16LE(h, 0);
    for (int16_t v : {left, top, right, bottom}) AppendU16LE(h, uint16_t(v));
    AppendU16LE(h, inch);
    AppendU32LE(h, 0);
    uint16_t sum = 0;
    for (size_t at = 0; at < 20; at += 2) sum ^= GetU16LE(h.data() + at);
    AppendU16LE(h, sum);
    return h;
}

std::vector<uint8_t> MakePlaceableWmfHeader(const std::vector<uint8_t>& wmf, const std::array<int32_t, 2>& sizeEmu) {
    // The standard header: type, header size in words, version, file size, objects, the
    // largest record, members; then records of a 32-bit size in words and a 16-bit function.
    bool hasOrg = false, hasExt = false;
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    if (wmf.size() >= 18) {
        size_t at = size_t(GetU16LE(wmf.data() + 2)) * 2;
        while (at + 6 <= wmf.size()) {
            const uint64_t words = GetU32LE(wmf.data() + at);
            const uint16_t function = GetU16LE(wmf.data() + at + 4);
            if (words < 3 || words * 2 > wmf.size() - at || function == 0) break;
            // Both records give y before x.
            if ((function == 0x020B || function == 0x020C) && words >= 5) {
                const int y = GetI16LE(wmf.data() + at + 6), x = GetI16LE(wmf.data() + at + 8);
                if (function == 0x020B) orgX = x, orgY = y, hasOrg = true;
                else extX = x, extY = y, hasExt = true;
            }
            at += size_t(words) * 2;
        }
    }
    const int64_t cx = sizeEmu[0], cy = sizeEmu[1];
    int64_t left = 0, top = 0, right = 0, bottom = 0, inch = 0;
    if (hasExt && extX != 0 && extY != 0 && cx > 0) {
        left = hasOrg ? orgX : 0;
        top = hasOrg ? orgY : 0;
        right = left + std::abs(extX);
        bottom = top + std::abs(extY);
        inch = (std::abs(extX) * kEmuPerInch + cx / 2) / cx;
    } else if (cx > 0 && cy > 0) {
        // Twips: 1,440 to the inch, 635 English Metric Units each.
        right = (cx + 317) / 635;
        bottom = (cy + 317) / 635;
        inch = 1440;
    }
    auto fits = [](int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (inch <= 0 || inch > 0xFFFF || !fits(left) || !fits(top) || !fits(right) || !fits(bottom) || right == left ||
        bottom == top)
        return {};
    return PlaceableWmfHeader(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom), uint16_t(inch));
}
