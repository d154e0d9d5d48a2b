// Reading the head of a table file.
#include "UDBFTableHead.h"

#include "UDBFBinary.h"
#include "UDBFConsts.h"
#include "UDBFStream.h"
#include "UException.h"
#include "UFormat.h"

TDBFHeadCounts ReadHeadCounts(const uint8_t* header, size_t headerSize, uint64_t fileSize,
                              const std::string& fileName) {
    TDBFHeadCounts c;
    c.RecordCount = int32_t(GetU32LE(header + DBFHeader::NumRecs));
    c.DataOffset = GetU16LE(header + DBFHeader::DataOffset);
    c.RecordLength = GetU16LE(header + DBFHeader::RecLen);
    // Every count and offset is checked against the file before it is used.
    if (c.RecordCount < 0)
        throw EFormatError(Format("Invalid record count (%d): %s", c.RecordCount, fileName.c_str()));
    if (c.DataOffset < headerSize || c.DataOffset > fileSize)
        throw EFormatError(Format("Invalid header length (%d, file size %llu): %s", int(c.DataOffset),
                                  (unsigned long long)fileSize, fileName.c_str()));
    c.WholeRecords = c.RecordCount;
    if (c.RecordLength > 0 && uint64_t(c.DataOffset) + uint64_t(c.RecordCount) * c.RecordLength > fileSize)
        c.WholeRecords = int32_t((fileSize - c.DataOffset) / c.RecordLength);
    return c;
}

std::vector<uint8_t> ReadDescriptorBlock(TDBFStream& s, size_t headerSize, size_t descriptorSize,
                                         uint64_t dataOffset) {
    std::vector<uint8_t> fields;
    s.Seek(headerSize);
    std::vector<uint8_t> descriptor(descriptorSize, 0);
    while (s.Position() + uint64_t(descriptorSize) <= dataOffset) {
        const uint64_t at = s.Position();
        const size_t got = s.Read(descriptor.data(), descriptor.size());
        if (got > 0 && descriptor[0] == DBFDescriptor::Terminator) {
            s.Seek(at + 1);
            break;
        }
        if (got != descriptor.size()) throw EFormatError(Format("error: readed %d", int(got)));
        fields.insert(fields.end(), descriptor.begin(), descriptor.end());
    }
    // A descriptor block cut short by the data offset may still end in its terminator.
    if (s.Position() < dataOffset && s.Position() + uint64_t(descriptorSize) > dataOffset) {
        uint8_t b = 0;
        const uint64_t at = s.Position();
        if (s.Read(&b, 1) == 1 && b == DBFDescriptor::Terminator)
            s.Seek(at + 1);
        else
            s.Seek(at);
    }
    return fields;
}
