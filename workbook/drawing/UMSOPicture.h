// UMSOPicture.h — one picture of an .xls drawing group: an FBSE entry of the picture store with
// its embedded blip, read into memory (metafiles inflated) and handed out as a file image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UMSORecords.h"

class TEscherGroup;

// Blip types of the picture store.
enum TMSOBlipType : uint8_t { mbtError = 0, mbtUnknown, mbtEMF, mbtWMF, mbtPICT, mbtJPEG, mbtPNG, mbtDIB };
extern const char* const MSOBlipTypeNames[8];

class TMSOPicture {
public:
    // `caption` is "Picture " + the number of pictures of the group before it + 1.
    TMSOPicture(TEscherGroup* group, int id, int number) : group_(group), id_(id), caption_("Picture " + std::to_string(number)) {}

    // Reads one FBSE and its embedded blip; every byte read is subtracted from `remaining`.
    // Returns true when the picture stays in the group (a referenced entry with a blip).
    // Throws EFormatError "Expected record missing: BSE", "Expected record missing: BLIP",
    // "Blip size in BSE don't match actually blip" and the cursor's messages.
    bool Load(TEscherCursor& in, int64_t& remaining);
    // The picture as a file: a DIB gets its 14-byte bitmap file header, other types are as stored.
    std::vector<uint8_t> FileImage() const;

    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    uint8_t BlipType() const { return blipType_; }
    int32_t RefCount() const { return refCount_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Caption() const { return caption_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    TEscherGroup* Group() const { return group_; }

private:
    void LoadMetafile(TEscherCursor& in, uint32_t blipLength);

    TEscherGroup* group_;
    int id_;
    std::string caption_;
    uint8_t blipType_ = mbtError;
    int32_t refCount_ = 0;
    std::string fileName_;
    std::vector<uint8_t> data_;
};

// Inflates a zlib stream whose inflated size is announced as `announced` bytes; the output grows
// as the data does, never beyond `limit` bytes. Throws EFormatError for corrupt data.
std::vector<uint8_t> InflateMetafile(const uint8_t* data, size_t size, uint32_t announced, size_t limit);
