// UTimeHelpers.h — small texts of time shared by the writers and the progress display:
// elapsed and remaining time, date macros in file names, date and time-stamp texts, and the
// markers of null and empty values that writers leave unset.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "UDateTime.h"
#include "UFieldTypes.h"

// "hh:mm:ss" (seconds rounded, halves to even) or "hh:mm:ss.zzz"; hours go past 99 as needed.
std::string FormatElapsedTime(bool withMilliseconds, int64_t milliseconds);
// The time still to go when `done` of `total` took `elapsed`; 0 when done or total is 0.
double EstimateRemainingTime(int64_t done, int64_t total, double elapsed);
// Replaces "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any letter case) by the parts of
// `now` (default: the current local time): four-digit year, two-digit month, day, 24-hour hour,
// minute and second. A text without "#" comes back unchanged.
std::string ReplaceDateMacros(std::string_view text);
std::string ReplaceDateMacros(std::string_view text, TDateTime now);
// "yyyy-mm-dd", "hh:mm:ss" and "yyyy-mm-dd hh:mm:ss", whatever the locale.
std::string DateToText(TDateTime value);
std::string TimeToText(TDateTime value);
std::string DateTimeToText(TDateTime value);
// "yyyy-mm-dd hh:mm:ss.F" with the fraction field as it is; the offset form adds " hh:mm".
std::string SQLTimeStampToText(const TSQLTimeStamp& value);
std::string SQLTimeStampOffsetToText(const TSQLTimeStampOffset& value);

// "null" or "(null)", exact case.
bool IsNullText(std::string_view text);
// Empty, "-", "--" or "N/A" in any case: a number (date) column leaves such a field unset.
bool IsEmptyNumberText(std::string_view text);
bool IsEmptyDateText(std::string_view text);
