// UDebugHelper.h — the debug memory log that runs from start-up to exit (every level, on the
// logger "Global", 524,288 characters), and a set of remembered texts so that a detail is
// logged once per run.
#pragma once
#include <string>

class TMemoryLogAppender;

class TDebugHelper {
public:
    static constexpr int kMaxLogLength = 524288;

    // Creates the debug memory log and adds it to "Global"; creates the key set.
    static void InitializeClass();
    // Detaches and frees the debug memory log and the key set.
    static void FinalizeClass();

    // The kept text of the debug memory log; empty before InitializeClass.
    static std::string GetLogText();
    // Empties the debug memory log and the key set.
    static void Clear();
    // Remembered texts, matched without regard to case.
    static void AddKey(const std::string& key);
    static bool HasKey(const std::string& key);
    static TMemoryLogAppender* MemoryLog();
};
