#include "UDebugHelper.h"

#include <memory>
#include <unordered_set>

#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UStrUtils.h"

namespace {

std::unique_ptr<TMemoryLogAppender>& DebugLog() {
    static std::unique_ptr<TMemoryLogAppender> log;
    return log;
}

std::unique_ptr<std::unordered_set<std::string>>& Keys() {
    static std::unique_ptr<std::unordered_set<std::string>> keys;
    return keys;
}

}  // namespace

void TDebugHelper::InitializeClass() {
    if (DebugLog()) return;
    DebugLog() = std::make_unique<TMemoryLogAppender>();
    DebugLog()->SetDebugLevel();
    DebugLog()->SetMaxLength(kMaxLogLength);
    TLog::GlobalLogger().AddAppender(DebugLog().get());
    Keys() = std::make_unique<std::unordered_set<std::string>>();
}

void TDebugHelper::FinalizeClass() {
    DebugLog().reset();  // its destructor detaches it from "Global"
    Keys().reset();
}

std::string TDebugHelper::GetLogText() { return DebugLog() ? DebugLog()->GetText() : std::string(); }

void TDebugHelper::Clear() {
    if (DebugLog()) DebugLog()->Clear();
    if (Keys()) Keys()->clear();
}

void TDebugHelper::AddKey(const std::string& key) {
    if (!Keys()) Keys() = std::make_unique<std::unordered_set<std::string>>();
    Keys()->insert(AnsiLowerCase(key));
}

bool TDebugHelper::HasKey(const std::string& key) { return Keys() && Keys()->count(AnsiLowerCase(key)) > 0; }

TMemoryLogAppender* TDebugHelper::MemoryLog() { return DebugLog().get(); }
