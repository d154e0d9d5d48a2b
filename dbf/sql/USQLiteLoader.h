// USQLiteLoader.h — the bulk loader of SQLite connections: the layer's simple loader inserts
// the rows; with AutoCommit on, this class wraps the load in transactions that it commits
// every AutoCommitRowCount rows (0: only at the end) and at finish.
#pragma once
#include "UDrvLoader.h"

constexpr int prAutoCommit = 5;
constexpr int prAutoCommitRowCount = 1017;

class TSQLiteLoader : public TDrvLoader {
public:
    void Prepare() override;
    void Finish() override;
    bool SetProp(int id, const TDacValue& value) override;
    bool GetProp(int id, TDacValue& value) const override;

    // Commits made during the current load (intermediate and final).
    int Commits() const { return commits_; }

protected:
    std::unique_ptr<TDrvCommand> CreateCommand() override;
    void DoAfterRow() override;

private:
    void CommitAndRestart();

    bool autoCommit_ = false;
    int autoCommitRowCount_ = 0;
    bool active_ = false;
    int commits_ = 0;
};
