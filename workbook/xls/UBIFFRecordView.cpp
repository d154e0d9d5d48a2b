// UBIFFRecordView.cpp — checked field reads of one record.
#include "UBIFFRecordView.h"

#include <cstring>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

void TBIFFRecordView::Need(size_t at, size_t count) const {
    if (!Has(at, count))
        throw EFormatError(Format("%s record is too short: %zu bytes, %zu needed", name_, length_, at + count));
}

uint16_t TBIFFRecordView::U16(size_t at) const {
    Need(at, 2);
    return GetU16LE(data_ + at);
}

uint32_t TBIFFRecordView::U32(size_t at) const {
    Need(at, 4);
    return GetU32LE(data_ + at);
}

double TBIFFRecordView::F64(size_t at) const {
    Need(at, 8);
    return GetF64LE(data_ + at);
}

std::string TBIFFRecordView::Utf16(size_t at, size_t count) const {
    if (count > length_) Need(at, count);  // keeps 2 * count from overflowing
    Need(at, 2 * count);
    std::u16string units;
    for (size_t i = 0; i < count; ++i) {
        const char16_t c = char16_t(GetU16LE(data_ + at + 2 * i));
        if (c == 0) break;
        units.push_back(c);
    }
    return Utf16ToUtf8(units);
}
