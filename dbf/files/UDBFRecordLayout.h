// UDBFRecordLayout.h — where each field lies in a record: its offset and length, and how its
// numbers are aligned. The table object builds it from the field descriptors (Prepare,
// CreateTable) and reads field bytes through it. Field numbers are checked by the table.
#pragma once
#include <cstddef>
#include <vector>

#include "UDBFConsts.h"

class TDBFRecordLayout {
public:
    // Forgets every field and makes room for `count`, each at offset 0 with length 0.
    void Reset(size_t count) {
        offsets_.assign(count, 0);
        lengths_.assign(count, 0);
        alignments_.assign(count, naRight);
    }
    // Adds a field after those there are (a field the variant keeps beside the declared ones).
    void Add(int offset, int length) {
        offsets_.push_back(offset);
        lengths_.push_back(length);
        alignments_.push_back(naRight);
    }
    void SetOffset(size_t fieldNo, int offset) { offsets_[fieldNo] = offset; }
    void SetLength(size_t fieldNo, int length) { lengths_[fieldNo] = length; }

    int Offset(int fieldNo) const { return offsets_[size_t(fieldNo)]; }
    int Length(int fieldNo) const { return lengths_[size_t(fieldNo)]; }
    // As Offset and Length; throws std::out_of_range for a field there is not.
    int OffsetAt(int fieldNo) const { return offsets_.at(size_t(fieldNo)); }
    int LengthAt(int fieldNo) const { return lengths_.at(size_t(fieldNo)); }

    // How the numbers of a numeric field are placed: right-aligned unless a value read from
    // the file showed them left-aligned (other programs write them so), which later writes keep.
    TNumericAlignment Alignment(int fieldNo) const { return alignments_[size_t(fieldNo)]; }
    void SetAlignment(int fieldNo, TNumericAlignment alignment) { alignments_[size_t(fieldNo)] = alignment; }

private:
    std::vector<int> offsets_;
    std::vector<int> lengths_;
    std::vector<TNumericAlignment> alignments_;
};
