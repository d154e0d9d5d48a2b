// ULiteErrorVirtual.h — the exception of every failed SQLite call: the extended result code
// and SQLite's message.
#pragma once
#include "UDacError.h"

class ESQLiteError : public EDAError {
public:
    using EDAError::EDAError;

    bool IsFatal() const override { return false; }
    // SQLite's constraint code, alone or with an extended code in the upper bits.
    bool IsConstraintViolation() const override { return (ErrorCode() & 0xFF) == 19; }
    // SQLITE_BUSY, SQLITE_READONLY, SQLITE_IOERR or SQLITE_FULL, alone or extended.
    bool IsWriteRefused() const override {
        const int code = ErrorCode() & 0xFF;
        return code == 5 || code == 8 || code == 10 || code == 13;
    }
};
