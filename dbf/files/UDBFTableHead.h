// UDBFTableHead.h — reading the head of a table file: the header's record count, data offset
// and record length checked against the file, and the block of field descriptors behind it.
// Free functions over bytes and a stream; the table object keeps what they return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TDBFStream;

// The counts a header states, checked against the file that holds it.
struct TDBFHeadCounts {
    int32_t RecordCount = 0;   // as the header states it
    uint16_t DataOffset = 0;   // where the first record starts
    uint16_t RecordLength = 0;
    int32_t WholeRecords = 0;  // records the file holds whole (fewer than counted: the file is torn)
};

// Reads the counts of `header` (at least 32 bytes) of a file of `fileSize` bytes whose header
// takes `headerSize` bytes. Throws EFormatError naming `fileName` for a negative record count
// and for a data offset inside the header or past the end of the file.
TDBFHeadCounts ReadHeadCounts(const uint8_t* header, size_t headerSize, uint64_t fileSize,
                              const std::string& fileName);

// Reads the descriptors of `descriptorSize` bytes that follow the header (from `headerSize`)
// up to their terminator or to `dataOffset`, and returns them one after the other. Leaves the
// stream past the terminator, or past the last descriptor where there is none. Throws
// EFormatError for a descriptor that the end of the file cuts short.
std::vector<uint8_t> ReadDescriptorBlock(TDBFStream& stream, size_t headerSize, size_t descriptorSize,
                                         uint64_t dataOffset);
