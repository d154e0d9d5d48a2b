// UException.h — the base of every failure the program raises, carrying an English message.
// A caller that adds context catches, logs and raises a new exception whose text is the
// context, a line break and the caught message (see WithContext).
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file could not be opened, read, written, created or removed; the text names the path.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// The system refused to write, flush or close a file (a full disk, an I/O error, a short
// write). What was written before stays; nothing after it can be trusted, so callers stop at
// once instead of retrying. `ErrorCode` is the system's error number (errno).
class EInOutError : public EFileError {
public:
    EInOutError(std::string message, int errorCode) : EFileError(std::move(message)), errorCode_(errorCode) {}

    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// Damaged or malformed input: the text says where and what was expected.
class EFormatError : public Exception {
public:
    using Exception::Exception;
};

// A value could not be converted (a text that is no number or date, a character that a code
// page lacks).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The text of a new exception that adds `context` in front of a caught `message`.
inline std::string WithContext(const std::string& context, const std::string& message) {
    return context + "\n" + message;
}
