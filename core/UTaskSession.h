// UTaskSession.h — what every saved task has: its file, its entry in the recent-files list of
// its kind, the file dialog's filter and extension, and the section it is stored in; and the
// session-file setting that the session object factory registers per session kind.
#pragma once
#include <memory>
#include <string>

#include "UObject.h"
#include "URecentFiles.h"

// Registered per session kind.
struct TSessionFileSetting {
    // The recent-files list's key under "Software\Harrowell\Quillmoor\".
    std::string SubKey;
    std::string Filter;
    // Without the dot.
    std::string DefaultExt;
    std::string Section;
};

class TTaskSession : public TObject {
public:
    static constexpr const char* kRecentKeyRoot = "Software\\Harrowell\\Quillmoor\\";

    TTaskSession() = default;
    TTaskSession(const TTaskSession&) = delete;
    TTaskSession& operator=(const TTaskSession&) = delete;

    // File name := F; an existing F is copied to F + ".bak" first (a failed copy does not
    // stop the save); F becomes the newest recent file; then SaveToFile(F).
    virtual void SaveAs(const std::string& fileName);
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual bool SameAs(TTaskSession& other) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual bool IsEmpty() = 0;
    virtual std::unique_ptr<TTaskSession> CreateSameType() = 0;
    virtual std::string GetDescription() = 0;

    // The recent list's key becomes the root + the sub-key; filter, extension and section
    // are copied.
    void ApplyFileSetting(const TSessionFileSetting& setting);
    // True for a session never saved or loaded; otherwise whether a fresh session loaded
    // from the file differs from this one (the fresh one opens the source).
    bool IsModified();
    // The file name, or the description when there is none.
    std::string GetDisplayName();

    const std::string& FileName() const { return fileName_; }
    const std::string& Filter() const { return filter_; }
    const std::string& DefaultExt() const { return defaultExt_; }
    const std::string& Section() const { return section_; }
    void SetSection(const std::string& section) { section_ = section; }
    TRecentFiles& RecentFiles() { return recentFiles_; }

protected:
    // Puts the file first in the recent list; a failure is logged, not raised.
    void AddToRecentFiles(const std::string& fileName);

    TRecentFiles recentFiles_;
    std::string filter_, defaultExt_, section_;
    std::string fileName_;
};
