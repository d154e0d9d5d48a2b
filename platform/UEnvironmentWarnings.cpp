#include "UEnvironmentWarnings.h"

#include <algorithm>
#include <mutex>

namespace {

struct TWarnings {
    std::mutex lock;
    std::vector<std::string> texts;
    std::function<void(const std::string&)> listener;
};

TWarnings& Store() {
    static TWarnings store;
    return store;
}

}  // namespace

void WarnEnvironment(const std::string& text) {
    TWarnings& w = Store();
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> guard(w.lock);
        if (std::find(w.texts.begin(), w.texts.end(), text) != w.texts.end()) return;
        w.texts.push_back(text);
        listener = w.listener;
    }
    if (listener) listener(text);
}

std::vector<std::string> EnvironmentWarnings() {
    TWarnings& w = Store();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.texts;
}

void SetEnvironmentWarningListener(std::function<void(const std::string&)> listener) {
    TWarnings& w = Store();
    std::lock_guard<std::mutex> guard(w.lock);
    w.listener = std::move(listener);
}

void ClearEnvironmentWarnings() {
    TWarnings& w = Store();
    std::lock_guard<std::mutex> guard(w.lock);
    w.texts.clear();
}
