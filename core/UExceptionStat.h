// UExceptionStat.h — whether the interactive run logged an error since the last report: an
// error-level memory log of 1,024 characters on the logger "Global", attached while exception
// logging is on. A finished conversion run that logged errors ends with the exception report.
#pragma once
#include <string>

class TExceptionStat {
public:
    static constexpr int kMaxLogLength = 1024;

    // Creates the error memory log and attaches it to "Global" (once; a second Start keeps it).
    static void Start();
    // Detaches and frees it.
    static void Finish();
    // True when the error memory log exists and holds text.
    static bool HasError();
    // Empties the error memory log when it exists.
    static void Clear();
    // When HasError: the exception report for `message`, then Clear.
    static void ReportIfError(const std::string& message);
};
