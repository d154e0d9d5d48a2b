// UDBFRewrite.h — replacing a table's files (table, memo, index) by a new set built beside
// them. Each new file is written under its old name with ".new" appended; Commit first writes
// a marker file (the table file's name with ".swap" appended) that lists the renames and the
// files the new set does without, then makes them and deletes the marker. A process that dies
// before the marker leaves the old set whole (Recover deletes the new files); one that dies
// after it leaves renames that Recover completes, so the next opening sees the new set whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TDBFRewrite {
public:
    // `tablePath`: the table file whose set is rewritten.
    explicit TDBFRewrite(std::string tablePath);
    ~TDBFRewrite();
    TDBFRewrite(const TDBFRewrite&) = delete;
    TDBFRewrite& operator=(const TDBFRewrite&) = delete;

    static std::string NewPath(const std::string& path) { return path + ".new"; }
    static std::string MarkerPath(const std::string& tablePath) { return tablePath + ".swap"; }

    // Registers `target` (in the table's folder) as replaced by NewPath(target), which the
    // caller writes and closes before Commit. Register the index first and the table last:
    // the renames follow this order. The caller holds the table's exclusive lock throughout
    // and, when the table file is rewritten, creates its new file before the others: its
    // presence is what tells a later opening to delete an unfinished set. (A rewrite of the
    // index alone that stops before its marker leaves only an unused ".new" index behind.)
    void Replace(const std::string& target);
    // Registers an old companion the new set does without; Commit deletes it.
    void Remove(const std::string& target);
    // Refuses to start (EInOutError, ENOSPC) when the folder holds less than `bytes` free.
    void CheckFreeSpace(uint64_t bytes) const;
    // Writes the marker, makes the renames (each new file takes the old one's permissions) and
    // removals, deletes the marker. Throws EInOutError; after the marker is written, a failure
    // leaves it for Recover.
    void Commit();
    // Deletes the new files of a rewrite that is given up (also done by the destructor when
    // Commit was not reached); removal errors are ignored, the old set stays as it was.
    void Abandon();

    // Completes or undoes an interrupted rewrite of the table at `tablePath`: with a marker,
    // the renames and removals it lists that are still to do are done; without one, new files
    // of the table's set left by a rewrite that never reached its marker are deleted. Throws
    // EInOutError when a rename fails, EFormatError for a damaged marker. Does nothing while
    // another open file holds the table's exclusive lock (a rewrite under way).
    static void Recover(const std::string& tablePath);

private:
    struct TStep {
        char Kind;         // 'R': rename NewPath(Name) to Name; 'D': delete Name
        std::string Name;  // a file name in the table's folder
    };
    static std::string Folder(const std::string& path);
    static std::string BaseName(const std::string& path);
    static void Perform(const std::string& folder, const std::vector<TStep>& steps);
    static std::vector<TStep> ReadMarker(const std::string& markerPath);
    void WriteMarker() const;

    std::string tablePath_;
    std::string folder_;
    std::vector<TStep> steps_;
    bool committed_ = false;
};
