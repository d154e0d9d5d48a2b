// UAutoFilters.cpp — AUTOFILTERINFO and AUTOFILTER records.
#include "UAutoFilters.h"

#include "UBIFF5.h"
#include "UBIFFUtils.h"
#include "UException.h"
#include "UFormat.h"
#include "UInternalNames.h"
#include "UXLSUtils.h"

namespace {

constexpr uint16_t ID_AUTOFILTERINFO = 0x009D;
constexpr uint16_t ID_AUTOFILTER = 0x009E;
constexpr int kFilterDatabase = 13;  // the built-in name code of a sheet's filter range
constexpr int kMaxColumn = 255;      // a BIFF8 sheet has 256 columns

// A criterion (10 bytes at `at`); the character count of a text value in `textLength`.
void ReadCriterion(const TBIFFRecordView& r, size_t at, TAutoFilterCondData& c, size_t& textLength) {
    const uint8_t type = r.U8(at);
    c.Operator = r.U8(at + 1);
    textLength = 0;
    switch (type) {
        case 0x02:
            c.ValueKind = afvNumber;
            c.Number = DecodeRK(r.U32(at + 2));
            break;
        case 0x04:
            c.ValueKind = afvNumber;
            c.Number = r.F64(at + 2);
            break;
        case 0x06:
            c.ValueKind = afvString;
            textLength = r.U8(at + 6);
            break;
        case 0x08:
            c.BoolErrValue = r.U8(at + 2);
            c.ValueKind = r.U8(at + 3) == 0 ? afvBoolean : afvError;
            break;
        default:  // no value: empty, all blanks, all non-blanks
            break;
    }
}

// The text of a criterion: an option byte and the characters (UTF-16 when the option is 1).
std::string ReadText(const TBIFFRecordView& r, size_t& at, size_t count) {
    if (count == 0) {
        if (r.Has(at, 1)) ++at;  // the option byte of an empty text may be left out
        return std::string();
    }
    const size_t bytes = 1 + count * (r.U8(at) == 1 ? 2 : 1);
    const uint8_t* p = r.Bytes(at, bytes);
    at += bytes;
    return BIFF8CharsToStr(std::string_view(reinterpret_cast<const char*>(p), bytes), count);
}

}  // namespace

void TAutoFilter::ReadRecord(const TBIFFRecordView& record) {
    Column = record.U16(0);
    Flags = record.U16(2);
    size_t length1 = 0, length2 = 0;
    ReadCriterion(record, 4, Condition1.Data, length1);
    ReadCriterion(record, 14, Condition2.Data, length2);
    size_t at = 24;
    if (Condition1.Data.ValueKind == afvString) Condition1.Data.StrValue = ReadText(record, at, length1);
    if (Condition2.Data.ValueKind == afvString) Condition2.Data.StrValue = ReadText(record, at, length2);
}

void TAutoFilters::Read(uint16_t currentId, const TBIFFRecordView& current, const TBIFFNextRecord& next) {
    if (!filterDatabase_ && names_ && sheet_)
        filterDatabase_ = names_->FindBuiltIn(kFilterDatabase, sheet_->SheetIndex());
    struct TReading {
        bool& flag;
        explicit TReading(bool& f) : flag(f) { flag = true; }
        ~TReading() { flag = false; }
    } reading(reading_);
    std::vector<uint8_t> data;
    if (next(ID_AUTOFILTERINFO, data))
        entryCount_ = TBIFFRecordView(data, "AUTOFILTERINFO").U16(0);
    else if (currentId == ID_AUTOFILTERINFO)  // a FILTERMODE alone says nothing of the range
        entryCount_ = current.U16(0);
    while (next(ID_AUTOFILTER, data)) {
        auto filter = std::make_unique<TAutoFilter>();
        filter->ReadRecord(TBIFFRecordView(data, "AUTOFILTER"));
        Place(std::move(filter));
    }
}

// A filter lands at the position of its column, after null entries for the columns before it.
// A column that already has a position past it (filters out of column order) takes that
// position when it is free, and is appended otherwise.
void TAutoFilters::Place(std::unique_ptr<TAutoFilter> filter) {
    const size_t column = filter->Column;
    if (column > kMaxColumn)
        throw EFormatError(Format("AUTOFILTER record names column %zu of the filter range; a sheet has %d columns",
                                  column, kMaxColumn + 1));
    if (column < items_.size() && !items_[column]) {
        items_[column] = std::move(filter);
        return;
    }
    if (items_.size() < column) items_.resize(column);
    items_.push_back(std::move(filter));
}

void TAutoFilters::Clear() {
    items_.clear();
    // Only the name Read found is deleted, so that clearing twice deletes nothing more.
    if (filterDatabase_ && names_ && sheet_)
        names_->DeleteBuiltIn(kFilterDatabase, sheet_->SheetIndex() + 1);
    filterDatabase_ = nullptr;
    entryCount_ = 0;
}

TAutoFilter* TAutoFilters::GetItems(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("Autofilter index out of range (%d)", index));
    return items_[size_t(index)].get();
}
