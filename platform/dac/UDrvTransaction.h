// UDrvTransaction.h — the transaction base of the database-access layer: its connections,
// isolation level and active state; a provider executes the statements of start, commit,
// rollback and the named savepoints.
#pragma once
#include <string>
#include <vector>

class TDrvConnection;

enum class TCRIsolationLevel : uint8_t { ReadCommitted, ReadUnCommitted, RepeatableRead, Isolated, Snapshot, Custom };

class TDrvTransaction {
public:
    virtual ~TDrvTransaction() = default;

    void AddConnection(TDrvConnection* connection);
    void RemoveConnection(TDrvConnection* connection);
    const std::vector<TDrvConnection*>& Connections() const { return connections_; }

    TCRIsolationLevel IsolationLevel() const { return isolationLevel_; }
    void SetIsolationLevel(TCRIsolationLevel level) { isolationLevel_ = level; }
    bool Active() const { return active_; }
    // True when this object started the running transaction (and so ends it).
    bool StartedHere() const { return startedHere_; }
    // Marks a transaction that someone else started as running under this object.
    void AssignActive(bool active) { active_ = active; startedHere_ = false; }

    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Savepoint(const std::string& name) = 0;
    virtual void ReleaseSavepoint(const std::string& name) = 0;
    virtual void RollbackToSavepoint(const std::string& name) = 0;

protected:
    // Throws "Can't perform operation on inactive transaction" unless active.
    void CheckActive() const;
    void SetActive(bool active, bool startedHere) { active_ = active; startedHere_ = startedHere; }

private:
    std::vector<TDrvConnection*> connections_;
    TCRIsolationLevel isolationLevel_ = TCRIsolationLevel::ReadCommitted;
    bool active_ = false;
    bool startedHere_ = false;
};
