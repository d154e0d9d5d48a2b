// UAutoFilters.h — the autofilter of a BIFF8 sheet: the number of columns of its range, one
// filter per filtered column (AUTOFILTERINFO and AUTOFILTER records) with up to two criteria each,
// and the sheet's built-in filter-database name, whose definition is the filtered range. Held as
// read, never applied to the rows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UBIFFRecordView.h"

class TBasicSheet;
class TInternalName;
class TInternalNames;

enum TAutoFilterValueKind : uint8_t { afvNone, afvNumber, afvString, afvBoolean, afvError };

// One criterion as stored: the operator (1 less, 2 equal, 3 less or equal, 4 greater, 5 not
// equal, 6 greater or equal) and the value it compares with.
struct TAutoFilterCondData {
    uint8_t Operator = 0;
    std::string StrValue;
    TAutoFilterValueKind ValueKind = afvNone;
    uint8_t BoolErrValue = 0;  // a boolean (0, 1) or a BIFF error code
    double Number = 0;
};

struct TAutoFilterCondition {
    TAutoFilterCondData Data;
};

// The filter of one column of the filter range.
class TAutoFilter {
public:
    // Decodes an AUTOFILTER record. Throws EFormatError for a record too short for its criteria.
    void ReadRecord(const TBIFFRecordView& record);

    // The column within the filter range (0: its first column), as stored.
    uint16_t Column = 0;
    // As stored: bits 0-1 how the criteria join (0 and, 1 or), bits 2 and 3 simple criteria,
    // bit 4 a top-N filter, bit 5 top rather than bottom, bit 6 percent, bits 7-15 the N.
    uint16_t Flags = 0;
    // The drop-down control of the column (0: none).
    int ControlId = 0;
    TAutoFilterCondition Condition1, Condition2;
};

class TAutoFilters {
public:
    // `sheet` gives the sheet's position in the workbook's sheet list, by which its
    // filter-database name is found in `names`. Neither is owned; `names` may be null.
    TAutoFilters(const TBasicSheet* sheet, TInternalNames* names) : sheet_(sheet), names_(names) {}
    TAutoFilters(const TAutoFilters&) = delete;
    TAutoFilters& operator=(const TAutoFilters&) = delete;
    ~TAutoFilters() { Clear(); }

    // Reads the autofilter that starts with the record `current` of id `currentId` (FILTERMODE
    // 0x009B or AUTOFILTERINFO 0x009D): the AUTOFILTERINFO record (the one that follows when
    // there is one), then every AUTOFILTER record that follows. A filter lands at the position
    // of its column; free positions hold null. Throws EFormatError for a record that does not
    // read (the filters read before it stay; the AUTOFILTER records after it are left for the
    // caller).
    void Read(uint16_t currentId, const TBIFFRecordView& current, const TBIFFNextRecord& next);
    // Frees the filters, and deletes the filter-database name that Read found from the names.
    void Clear();

    int Count() const { return int(items_.size()); }
    // The filter at a position, null for a column without filter; EListError outside the list.
    TAutoFilter* GetItems(int index) const;
    // The number of columns of the filter range, from AUTOFILTERINFO.
    int EntryCount() const { return entryCount_; }
    // The sheet's filter-database name found by Read; null when none.
    const TInternalName* FilterDatabase() const { return filterDatabase_; }
    bool Reading() const { return reading_; }

private:
    void Place(std::unique_ptr<TAutoFilter> filter);

    const TBasicSheet* sheet_;
    TInternalNames* names_;
    std::vector<std::unique_ptr<TAutoFilter>> items_;
    TInternalName* filterDatabase_ = nullptr;
    int entryCount_ = 0;
    bool reading_ = false;
};
