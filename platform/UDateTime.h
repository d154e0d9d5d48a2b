// UDateTime.h — the date-time value of the run-time library: days since 1899-12-30 as a
// double, the fraction being the time of day. Calendar arithmetic is proleptic Gregorian.
#pragma once
#include <cstdint>
#include <string>

#include "UFormatSettings.h"

using TDateTime = double;

// Day number of 1899-12-30 counted from 0001-01-01 (day 1); TDateTime 0 is that day.
constexpr int kDateDelta = 693594;
// Milliseconds in a day.
constexpr int64_t kMSecsPerDay = 86400000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// False (and `result` untouched) when the parts do not make a date (years 1–9999) or a time.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Throw EConvertError for parts that make no date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Splits a date-time into its parts, rounding to the nearest millisecond (so 0.99999999 days
// is the next midnight, as the run-time library does). Dates before 0001-01-01 give zeros.
TDateParts DecodeDateTime(TDateTime value);
// 1 for Sunday … 7 for Saturday.
int DayOfWeek(TDateTime value);

// Formats with the run-time library's notation (see TFormatSettings): d dd ddd dddd, m mm mmm
// mmmm, yy yyyy, h hh, n nn, s ss, z zzz, AM/PM, A/P, AMPM, "/" and ":" as the settings'
// separators, "c" (short date and long time), quoted literals.
std::string FormatDateTime(const std::string& pattern, TDateTime value, const TFormatSettings& fs);
// The settings' short date; long time; date and long time (time left out at midnight).
std::string DateToStr(TDateTime value, const TFormatSettings& fs);
std::string TimeToStr(TDateTime value, const TFormatSettings& fs);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// The current local date and time.
TDateTime Now();
