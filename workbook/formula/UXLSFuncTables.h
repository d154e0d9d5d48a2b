// UXLSFuncTables.h — the worksheet functions by number: the data model's table (used by the
// formula encoder and decoder of the library's own tokens) and the BIFF table (argument counts
// and operand classes of the MS-XLS function numbers 0..380). Both are constant data.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One function of the data model's table.
struct TXc12FuncData {
    int32_t Id;
    int32_t MinArgs;
    int32_t MaxArgs;  // 254: any number
    const char* Name; // upper case, as written in formulas
};

// One entry of the BIFF table, indexed by function number.
struct TExcelFunctions {
    uint8_t Min;  // 255 in Min and Max: a macro-sheet command function
    uint8_t Max;  // 99: any number
    const char* Name;
    std::array<uint8_t, 6> Classes;  // 0x20 reference, 0x40 value, 0x60 array, 0 none
};

constexpr int XC12_FUNC_MAX_ARGS = 254;
constexpr int XC12_FUNC_HIGHEST_ID = 873;

extern const std::array<TXc12FuncData, 328> Xc12FuncData;
extern const std::array<TExcelFunctions, 381> ExcelFunctions;

// Case-insensitive index of the data model's table: one entry per id 0..873, empty names and
// no record for ids without a function. Use the process-wide instance XLSExcelFuncNames().
class TXLSExcelFuncNames {
public:
    TXLSExcelFuncNames();
    // The id of a name (any case), -1 when no function has it.
    int Find(std::string_view name) const;
    // The name of an id, "" for ids without a function or outside 0..873.
    std::string_view Name(int id) const;
    // The record of an id, nullptr when none.
    const TXc12FuncData* Record(int id) const;
    // True when minimum and maximum argument counts are equal. Throws EXLSError
    // "Unknown function id \"<id>\"" for an id without a record.
    bool FixedArgs(int id) const;
    int Count() const { return int(records_.size()); }

private:
    std::vector<const TXc12FuncData*> records_;  // by id
    std::unordered_map<std::string, int> byName_;  // upper-case name → id
};

const TXLSExcelFuncNames& XLSExcelFuncNames();
