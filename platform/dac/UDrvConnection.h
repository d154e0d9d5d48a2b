// UDrvConnection.h — the connection base of the database-access layer. A provider derives
// its connection, answers the classes of its command, record set, transaction, loader and
// metadata, and takes its settings as numbered properties or as option texts.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "UDacError.h"
#include "UDacValue.h"

class TDrvCommand;
class TDrvRecordSet;
class TDrvTransaction;
class TDrvLoader;
class TDrvMetaData;
class TSQLInfo;

// Property ids the layer itself knows.
constexpr int prDatabase = 24;
constexpr int prLastInsertId = 35;
constexpr int prUseUnicode = 90;

// One option a connection accepts as text: its name and the property that receives it.
enum class TDacOptionKind { Boolean, Integer, Text };
struct TDacOption {
    std::string Name;
    int PropId;
    TDacOptionKind Kind;
};

class TDrvConnection {
public:
    TDrvConnection();
    virtual ~TDrvConnection();
    TDrvConnection(const TDrvConnection&) = delete;
    TDrvConnection& operator=(const TDrvConnection&) = delete;

    virtual void Connect(const std::string& connectString) = 0;
    virtual void Disconnect() = 0;
    bool IsConnected() const { return connected_; }
    // Runs a trivial statement; throws when the connection is broken.
    virtual void Ping() = 0;

    // Numbered properties; false for an id the connection does not know.
    virtual bool SetProp(int id, const TDacValue& value);
    virtual bool GetProp(int id, TDacValue& value) const;

    // The options this connection takes as texts.
    virtual const std::vector<TDacOption>& Options() const;
    // Sets an option from its text: "True"/"False" for booleans, decimal numbers for integers.
    // Throws Exception "Unknown option: NAME" or "Invalid value of option NAME: TEXT".
    void SetSpecificOption(const std::string& name, const std::string& text);
    std::string GetSpecificOption(const std::string& name) const;

    virtual std::unique_ptr<TDrvCommand> CreateCommand() = 0;
    virtual std::unique_ptr<TDrvRecordSet> CreateRecordSet() = 0;
    virtual std::unique_ptr<TDrvTransaction> CreateTransaction() = 0;
    virtual std::unique_ptr<TDrvLoader> CreateLoader() = 0;
    virtual std::unique_ptr<TDrvMetaData> CreateMetaData() = 0;
    virtual const TSQLInfo& SQLInfo() const = 0;

    virtual std::string ServerVersion() const { return std::string(); }
    virtual std::string ClientVersion() const { return std::string(); }

    // The transaction the connection uses when the caller gives none (created on first use).
    TDrvTransaction& InternalTransaction();

    // Executes a statement text that returns no rows, through a command of this connection.
    void ExecuteSQL(const std::string& sql);

    // Called with every database error before it is raised; clearing `fail` ends the failing
    // operation silently instead.
    std::function<void(EDAError& error, bool& fail)> OnError;
    void* Component() const { return component_; }
    void SetComponent(void* component) { component_ = component; }

protected:
    void SetConnected(bool on) { connected_ = on; }
    // Hands the error to OnError and raises it unless the hook cleared the flag.
    template <class E> void DoError(E& error) {
        bool fail = true;
        if (OnError) OnError(error, fail);
        if (fail) throw error;
        throw ESilentAbort();
    }

public:
    // The silent end of an operation whose error the hook chose to swallow.
    class ESilentAbort : public Exception {
    public:
        ESilentAbort() : Exception("Operation aborted") {}
    };

private:
    bool connected_ = false;
    void* component_ = nullptr;
    std::unique_ptr<TDrvTransaction> internalTransaction_;
};
