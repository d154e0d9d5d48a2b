// ULogAppender.h — log levels and the base of the places a logger writes to. A logger hands
// an appender every line whose level reaches the appender's minimum level.
#pragma once
#include <cstdint>
#include <string>

// Levels as the loggers take them; any value outside 1..4 counts as debug.
enum TLogLevel : uint8_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

class TLogAppender {
public:
    TLogAppender() = default;
    // Detaches the appender from every logger it was added to.
    virtual ~TLogAppender();
    TLogAppender(const TLogAppender&) = delete;
    TLogAppender& operator=(const TLogAppender&) = delete;

    // Receives a line that already carries its level tag.
    virtual void Append(const std::string& line) = 0;

    uint8_t MinLevel() const { return minLevel_; }
    void SetMinLevel(uint8_t level) { minLevel_ = level; }
    void SetDebugLevel() { minLevel_ = llDebug; }
    void SetInfoLevel() { minLevel_ = llInfo; }
    void SetErrorLevel() { minLevel_ = llError; }

private:
    uint8_t minLevel_ = llDebug;
};
