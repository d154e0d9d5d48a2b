// UDacError.h — the exception of a failed database call: the English message and the
// server's numeric error code. Providers derive their own and answer the two queries.
#pragma once
#include <cstdint>
#include <string>
#include "UException.h"

class EDAError : public Exception {
public:
    EDAError(int32_t errorCode, std::string message)
        : Exception(std::move(message)), errorCode_(errorCode) {}

    int32_t ErrorCode() const { return errorCode_; }
    // A fatal error leaves the connection unusable.
    virtual bool IsFatal() const { return false; }
    virtual bool IsConstraintViolation() const { return false; }
    // The storage under the database refused a write (a full disk, an I/O error, the data held
    // by another writer): no later write can succeed, so a caller stops instead of retrying.
    virtual bool IsWriteRefused() const { return false; }

    // The component (connection, data set) the failure belongs to; not owned, may be null.
    void* Component() const { return component_; }
    void SetComponent(void* component) { component_ = component; }

private:
    int32_t errorCode_;
    void* component_ = nullptr;
};
