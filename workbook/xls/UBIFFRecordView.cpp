// UBIFFRecordView.cpp — checked field reads of one record.
#include "UBIFFRecordView.h"

#include <cstring>

#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"

void TBIFFRecordView::Need(size_t at, size_t count) const {
    if (!Has(at, count))
        throw EFormatError(Format("%s record is too short: %zu bytes, %zu needed", name_, length_, at + count));
}

uint16_t TBIFFRecordView::U16(size_t at) const {
    Need(at, 2);
    return uint16_t(data_[at] | data_[at + 1] << 8);
}

uint32_t TBIFFRecordView::U32(size_t at) const {
    Need(at, 4);
    return uint32_t(data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16) | uint32_t(data_[at + 3]) << 24;
}

double TBIFFRecordView::F64(size_t at) const {
    Need(at, 8);
    double v;
    std::memcpy(&v, data_ + at, 8);
    return v;
}

std::string TBIFFRecordView::Utf16(size_t at, size_t count) const {
    if (count > length_) Need(at, count);  // keeps 2 * count from overflowing
    Need(at, 2 * count);
    std::u16string units;
    for (size_t i = 0; i < count; ++i) {
        const char16_t c = char16_t(data_[at + 2 * i] | data_[at + 2 * i + 1] << 8);
        if (c == 0) break;
        units.push_back(c);
    }
    return Utf16ToUtf8(units);
}
