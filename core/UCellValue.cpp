#include "UCellValue.h"

#include <cmath>

namespace {

// Serial 0 of the 1904 system in date-time days.
constexpr double kDate1904Day0 = 1462.0;
// The first and the day after the last day of the calendar, in date-time days.
constexpr double kFirstDay = -693593.0;
constexpr double kEndDay = 2958466.0;

}  // namespace

bool CellDateTime(const TCellValue& cell, TDateTime& result) {
    double days = cell.Number;
    if (!std::isfinite(days)) return false;
    if (cell.Date1904) {
        days += kDate1904Day0;
    } else if (days >= 60 && days < 61) {
        return false;
    } else if (days >= 1 && days < 60) {
        days += 1;
    }
    if (days < kFirstDay || days >= kEndDay) return false;
    result = days;
    return true;
}
