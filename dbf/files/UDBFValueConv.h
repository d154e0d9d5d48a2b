// UDBFValueConv.h — reading new field values of the binary field types (integers, doubles,
// currency, date-times) out of the value record, with the checks that turn a value that
// does not fit into a data error of its row. Shared by the variant table classes.
#pragma once
#include <cstdint>
#include <string>

#include "UDateTime.h"
#include "UVirtualValue.h"

class TDBFDBase;

// An integer from an integer, boolean, integral float or integer text; false otherwise.
bool VirtualValueToInt64(const TVirtualValue& value, int64_t& result);
// A finite number from a number or number text ("." or "," as the point); false otherwise.
bool VirtualValueToDouble(const TVirtualValue& value, double& result);
// A date-time from a date or number (days since 1899-12-30) or from ISO text read with the
// table's date-time rules; false for text that is no date-time and for dates outside
// 0001-01-01 to 9999-12-31.
bool VirtualValueToDateTime(const TDBFDBase& table, const TVirtualValue& value, TDateTime& result);
