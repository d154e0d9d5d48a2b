#include "ULogger.h"

#include <algorithm>

void TLogger::AddAppender(TLogAppender* appender) {
    if (appender) appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
    appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

bool TLogger::HasAppender(const TLogAppender* appender) const {
    return std::find(appenders_.begin(), appenders_.end(), appender) != appenders_.end();
}

void TLogger::Log(uint8_t level, const std::string& text) {
    std::string line;
    // A copy: an appender may detach itself (or another) while lines are handed out.
    const std::vector<TLogAppender*> appenders = appenders_;
    for (TLogAppender* appender : appenders) {
        if (level < appender->MinLevel()) continue;
        if (line.empty()) line = AddLevelPrefix(level, text);
        appender->Append(line);
    }
}

std::string TLogger::AddLevelPrefix(uint8_t level, const std::string& text) {
    switch (level) {
        case llInfo: return "[info]\t" + text;
        case llWarn: return "[warn]\t" + text;
        case llError: return "[error]\t" + text;
        case llFatal: return "[fatal]\t" + text;
        default: return "[debug]\t" + text;
    }
}
