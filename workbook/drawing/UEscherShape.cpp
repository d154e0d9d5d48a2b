#include "UEscherShape.h"
#include "UByteOrder.h"

void TMSOObjCLIENTANCHOR::Read(TEscherCursor& in) {
    in.Need(18);
    for (uint16_t* v : {&flags, &col1, &col1Offset, &row1, &row1Offset, &col2, &col2Offset, &row2, &row2Offset})
        *v = in.U16();
}

void TMSOObjCLIENTANCHOR::WriteTo(std::vector<uint8_t>& out) const {
    PutHeader(out, TMSOHeader::Make(0, 0, 18, fbtClientAnchor));
    for (uint16_t v : {flags, col1, col1Offset, row1, row1Offset, col2, col2Offset, row2, row2Offset}) AppendU16LE(out, v);
}

namespace {

// The ftCmo sub-record holds the object type, the object id and the option bits as 16-bit words.
int CmoWord(const std::vector<TObjSubRecord>& records, size_t at) {
    for (const TObjSubRecord& r : records)
        if (r.ft == 0x15 && r.data.size() >= at + 2) return GetU16LE(r.data.data() + at);
    return -1;
}

}  // namespace

int TShape::ObjectType() const { return CmoWord(objRecords, 0); }
int TShape::ObjectId() const { return CmoWord(objRecords, 2); }
int TShape::ObjectOptions() const { return CmoWord(objRecords, 4); }
