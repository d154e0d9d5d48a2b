// UXc12Graphics.cpp — the picture store and the header readers that measure pictures.
#include "UXc12Graphics.h"

#include <cmath>
#include <cstdlib>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UStreams.h"
#include "UXLSErrorManager.h"

namespace {

constexpr int kWarnUnknownImageType = 3006;
constexpr int kWarnImageError = 3008;
// Pictures are measured at the screen resolution that pixel sizes of office files assume.
constexpr double kPixelsPerInch = 96.0;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// All bytes from the stream's position to its end, read in blocks: the stream's stated size is
// not trusted for the allocation.
std::string ReadAll(TStream& stream) {
    std::string bytes;
    char block[65536];
    for (;;) {
        const size_t n = stream.Read(block, sizeof block);
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    return bytes;
}

// Bounds-checked reads of a picture header; every read past the end fails instead of throwing.
class THeader {
public:
    explicit THeader(TStream& s) : s_(s), size_(s.Size()) { s_.SetPosition(0); }

    int64_t Size() const { return size_; }
    int64_t Position() { return s_.Position(); }
    bool Byte(uint8_t& b) { return s_.Read(&b, 1) == 1; }
    bool BigEndian16(int& v) {
        uint8_t b[2];
        if (s_.Read(b, 2) != 2)
            return false;
        v = GetU16BE(b);
        return true;
    }
    // Little-endian values of the bytes at `at`.
    bool Bytes(int64_t at, void* out, size_t count) {
        if (at < 0 || at > size_ || size_ - at < int64_t(count))
            return false;
        s_.SetPosition(at);
        return s_.Read(out, count) == count;
    }
    bool Skip(int64_t count) {
        const int64_t to = s_.Position() + count;
        if (count < 0 || to > size_)
            return false;
        s_.SetPosition(to);
        return true;
    }

private:
    TStream& s_;
    int64_t size_;
};

// A start-of-frame marker: every C0..CF except DHT (C4), JPG (C8) and DAC (CC), which share the
// range but carry no frame size.
bool IsStartOfFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Walks the marker segments up to the first frame header, which holds height and width.
bool JpegSize(THeader& h, int& width, int& height) {
    const int64_t limit = h.Size() - 8;
    uint8_t b0, b1, prefix;
    if (limit <= 0 || !h.Byte(b0) || !h.Byte(b1) || b0 != 0xFF || b1 != 0xD8 || !h.Byte(prefix))
        return false;
    while (h.Position() < limit && prefix == 0xFF) {
        uint8_t m;
        if (!h.Byte(m))
            return false;
        if (IsStartOfFrame(m)) {
            // segment length (2) and sample precision (1) come before the height and width
            return h.Skip(3) && h.BigEndian16(height) && h.BigEndian16(width);
        }
        if (m == 0xFF)
            prefix = m;  // fill bytes between markers
        else if (m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
            if (!h.Skip(1) || !h.Byte(prefix))  // markers without a segment
                return false;
        } else {
            int length;
            if (!h.BigEndian16(length) || length < 2 || !h.Skip(length - 2) || !h.Byte(prefix))
                return false;
        }
    }
    return false;
}

// Signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
bool PngSize(THeader& h, int& width, int& height) {
    static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    if (!h.Bytes(0, head, sizeof head))
        return false;
    for (int i = 0; i < 8; ++i)
        if (head[i] != kSignature[i])
            return false;
    if (std::string_view(reinterpret_cast<const char*>(head + 12), 4) != "IHDR")
        return false;
    const uint32_t w = GetU32BE(head + 16), h2 = GetU32BE(head + 20);
    if (w > uint32_t(INT32_MAX) || h2 > uint32_t(INT32_MAX))
        return false;
    width = int(w);
    height = int(h2);
    return true;
}

// The file header, then the info header: width and height as 32-bit numbers (a negative height
// is a top-down bitmap), or as 16-bit ones in the old 12-byte core header.
bool BmpSize(THeader& h, int& width, int& height) {
    uint8_t head[26];
    if (!h.Bytes(0, head, sizeof head) || head[0] != 'B' || head[1] != 'M')
        return false;
    const uint32_t infoSize = GetU32LE(head + 14);
    int64_t w = 0, hh = 0;
    if (infoSize == 12) {
        w = GetU16LE(head + 18);
        hh = GetU16LE(head + 20);
    } else if (infoSize >= 40) {
        w = GetI32LE(head + 18);
        hh = std::abs(int64_t(GetI32LE(head + 22)));
    } else {
        return false;
    }
    if (w <= 0 || hh <= 0 || hh > INT32_MAX)
        return false;
    width = int(w);
    height = int(hh);
    return true;
}

int Pixels(double units, double unitsPerInch) { return int(std::lround(units * kPixelsPerInch / unitsPerInch)); }

// The header record's frame, in hundredths of a millimetre, at 96 pixels per inch.
bool EmfSize(THeader& h, int& width, int& height) {
    uint8_t head[44];
    if (!h.Bytes(0, head, sizeof head) || GetU32LE(head) != 1 || GetU32LE(head + 40) != 0x464D4520)  // " EMF"
        return false;
    const int64_t w = int64_t(GetI32LE(head + 32)) - GetI32LE(head + 24);
    const int64_t hh = int64_t(GetI32LE(head + 36)) - GetI32LE(head + 28);
    if (w < 0 || hh < 0)
        return false;
    width = Pixels(double(w), 2540.0);
    height = Pixels(double(hh), 2540.0);
    return true;
}

// Only a placeable metafile tells its size: its bounding box in units of its own per inch.
bool WmfSize(THeader& h, int& width, int& height) {
    uint8_t head[16];
    if (!h.Bytes(0, head, sizeof head) || GetU32LE(head) != 0x9AC6CDD7)
        return false;
    const int w = GetI16LE(head + 10) - GetI16LE(head + 6), hh = GetI16LE(head + 12) - GetI16LE(head + 8);
    const int inch = GetU16LE(head + 14);
    if (inch == 0 || w < 0 || hh < 0)
        return false;
    width = Pixels(w, inch);
    height = Pixels(hh, inch);
    return true;
}

}  // namespace

const std::string& TXc12GraphicImage::SheetRId() const {
    static const std::string kNone;
    return rels_.empty() ? kNone : rels_.front().first;
}

const std::string& TXc12GraphicImage::PictureRId() const {
    static const std::string kNone;
    return rels_.empty() ? kNone : rels_.front().second;
}

void TXc12GraphicImage::AddRelationship(std::string sheetRId, std::string pictureRId) {
    for (const auto& r : rels_)
        if (r.first == sheetRId && r.second == pictureRId)
            return;
    rels_.emplace_back(std::move(sheetRId), std::move(pictureRId));
}

TXc12GraphicImage& TXc12GraphicImages::Items(int index) const { return static_cast<TXc12GraphicImage&>(*Get(index)); }

TXc12GraphicImage& TXc12GraphicImages::Append(std::unique_ptr<TXc12GraphicImage> image) {
    TXc12GraphicImage& ref = *image;
    Add(std::move(image));
    return ref;
}

void TXc12GraphicImages::Warn(int code, const std::string& text) const {
    if (errors_)
        errors_->Warning(text, code);
}

TXc12GraphicImage& TXc12GraphicImages::AddPackageImage(TStream& stream, std::string_view extension,
                                                       const std::string& packagePath, const std::string& sheetRId,
                                                       const std::string& pictureRId) {
    if (TXc12GraphicImage* known = FindByName(packagePath)) {
        // Another drawing (usually of another sheet) shows the same part: its blips must find
        // the picture under their own relationship pair.
        known->AddRef();
        known->AddRelationship(sheetRId, pictureRId);
        return *known;
    }
    auto image = std::make_unique<TXc12GraphicImage>();
    image->Data = ReadAll(stream);
    image->Name = packagePath;
    image->Type = ImageTypeOfFilename(extension);
    image->AddRelationship(sheetRId, pictureRId);
    return Append(std::move(image));
}

TXc12GraphicImage* TXc12GraphicImages::AddPicture(TStream& stream, const std::string& filename) {
    const TXc12ImageType type = ImageTypeOfFilename(filename);
    if (type == xitUnknown) {
        Warn(kWarnUnknownImageType, filename);
        return nullptr;
    }
    if (TXc12GraphicImage* known = FindByFilename(filename)) {
        if (known->Width > 0 && known->Height > 0)
            return known;
        TMemoryStream stored(known->Data);
        int w = 0, h = 0;
        if (GetImageSize(stored, known->Type, w, h)) {
            known->Width = w;
            known->Height = h;
        } else {
            Warn(kWarnImageError, "");
        }
        return known;
    }
    TXc12GraphicImage* added = nullptr;
    try {
        int w = 0, h = 0;
        if (!GetImageSize(stream, type, w, h)) {
            Warn(kWarnImageError, "");
            return nullptr;
        }
        added = &AddImageStream(stream, type);
        added->Filename = filename;
        added->Width = w;
        added->Height = h;
    } catch (const Exception&) {
        // A stream that fails while it is read: the picture as far as it was stored, or none.
    }
    return added;
}

TXc12GraphicImage& TXc12GraphicImages::AddImageStream(TStream& stream, TXc12ImageType type) {
    const char* ext = ImageTypeExtension(type);
    std::string name;
    for (int n = Count() + 1;; ++n) {
        name = Format("Image%d.%s", n, ext);
        if (!FindByName(name))
            break;
    }
    auto image = std::make_unique<TXc12GraphicImage>();
    image->Data = ReadAll(stream);
    image->Name = std::move(name);
    image->Type = type;
    return Append(std::move(image));
}

TXc12GraphicImage* TXc12GraphicImages::FindByName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Name == name)
            return &Items(i);
    return nullptr;
}

TXc12GraphicImage* TXc12GraphicImages::FindByFilename(std::string_view filename) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i).Filename, filename))
            return &Items(i);
    return nullptr;
}

TXc12GraphicImage* TXc12GraphicImages::FindByRelationship(std::string_view sheetRId,
                                                           std::string_view pictureRId) const {
    for (int i = 0; i < Count(); ++i)
        for (const auto& r : Items(i).Relationships())
            if (r.first == sheetRId && r.second == pictureRId)
                return &Items(i);
    return nullptr;
}

bool TXc12GraphicImages::GetImageSize(TStream& stream, TXc12ImageType type, int& width, int& height) {
    bool ok = false;
    {
        THeader h(stream);
        switch (type) {
            case xitJPEG:
                ok = JpegSize(h, width, height);
                break;
            case xitPNG:
                ok = PngSize(h, width, height);
                break;
            case xitEMF:
                ok = EmfSize(h, width, height);
                break;
            case xitWMF:
                ok = WmfSize(h, width, height);
                break;
            case xitBMP:
                ok = BmpSize(h, width, height);
                break;
            default:
                break;
        }
    }
    stream.SetPosition(0);
    return ok;
}

TXc12ImageType TXc12GraphicImages::ImageTypeOfFilename(std::string_view name) {
    const size_t dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (SameText(ext, "jpg") || SameText(ext, "jpeg"))
        return xitJPEG;
    if (SameText(ext, "png"))
        return xitPNG;
    if (SameText(ext, "emf"))
        return xitEMF;
    if (SameText(ext, "wmf"))
        return xitWMF;
    if (SameText(ext, "bmp"))
        return xitBMP;
    return xitUnknown;
}

const char* TXc12GraphicImages::ImageTypeExtension(TXc12ImageType type) {
    switch (type) {
        case xitJPEG:
            return "jpeg";
        case xitPNG:
            return "png";
        case xitEMF:
            return "emf";
        case xitWMF:
            return "wmf";
        case xitBMP:
            return "bmp";
        default:
            throw Exception("Unknown image type");
    }
}
