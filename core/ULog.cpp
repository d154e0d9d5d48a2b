#include "ULog.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "UStrUtils.h"

namespace {

struct TRegistry {
    std::mutex lock;
    std::vector<std::pair<std::string, std::unique_ptr<TLogger>>> loggers;
};

// Never destroyed: appenders held in other static objects detach themselves at exit.
TRegistry& Registry() {
    static TRegistry* registry = new TRegistry;
    return *registry;
}

}  // namespace

TLogger& TLog::GetLogger(const std::string& name) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [key, logger] : r.loggers)
        if (SameText(key, name)) return *logger;
    r.loggers.emplace_back(name, std::make_unique<TLogger>());
    return *r.loggers.back().second;
}

void TLog::InitializeClass() { Registry(); }

void TLog::FinalizeClass() {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.loggers.clear();
}

void TLog::DetachEverywhere(const TLogAppender* appender) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& entry : r.loggers) entry.second->RemoveAppender(const_cast<TLogAppender*>(appender));
}

namespace {

TFormatSettings& StampSettings() {
    static TFormatSettings settings = TFormatSettings::FromLocale();
    return settings;
}

}  // namespace

const TFormatSettings& TLog::FormatSettings() { return StampSettings(); }

void TLog::SetFormatSettings(const TFormatSettings& settings) { StampSettings() = settings; }
