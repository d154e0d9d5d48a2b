// UDBConvertApp.h — the application level of database conversions: the database kinds of
// source and destination (from the product key, "source kind" + "To" + "destination kind"),
// their database object factories and convert object factories, published process-wide, and
// the command-line road.
#pragma once
#include <memory>
#include <string>

#include "UConvertApp.h"
#include "UDBOutputServices.h"

class TDBConvertApp : public TConvertApp {
public:
    ~TDBConvertApp() override;

    // The singleton as a TDBConvertApp: throws Exception "TDBConvertApp not create." when there
    // is none, EInvalidCast when it is of another class.
    static TDBConvertApp* CurrentApp();

    // Runs the command-line processor (from AppHooks(); a no-op one while none is installed)
    // with this object's factories and returns its outcome. An exception that escapes it is
    // logged at level error on "cmdline" (the run log) and raised again.
    int RunCommandLine() override;
    // TApp's text, then "Source DB Version: " and "Dest DB Version: " lines for the sides
    // whose factory is connected.
    std::string GetSystemInfo() const override;
    void CreateObjects() override;
    void FreeObjects() override;
    // The logon option of that side's factory; nullptr when the side has none.
    TDBLogonOption* GetSourceLogon() const override;
    TDBLogonOption* GetTargetLogon() const override;

    // The source kind: GetDBKindByPrefix of the product key's text before "To".
    virtual void InitSourceDBType();
    // The destination kind: GetDBKindByPrefix of the text after "To".
    virtual void InitDestDBType();
    // True when both sides share one database object factory: false.
    virtual bool IsSameDB() const { return false; }
    // Source kind + "To" + destination kind, for example "ExcelToDbf".
    virtual std::string ProductKey() const = 0;

    // "DB Type: " + kind + CR LF + "Version: " + server version when that side's factory is
    // connected; otherwise empty.
    std::string GetSourceDBInfo() const;
    std::string GetDestDBInfo() const;

    const std::string& SourceDBType() const { return sourceDBType_; }
    const std::string& DestDBType() const { return destDBType_; }
    IDBObjectFactory* SourceDBObjectFactory() const { return sourceDB_.get(); }
    IDBObjectFactory* DestDBObjectFactory() const;
    IDBConvertObjectFactory* SourceDBConvertObjectFactory() const { return sourceConvert_.get(); }
    IDBConvertObjectFactory* DestDBConvertObjectFactory() const { return destConvert_.get(); }

protected:
    TDBConvertApp() = default;
    void SetSourceDBType(std::string kind) { sourceDBType_ = std::move(kind); }
    void SetDestDBType(std::string kind) { destDBType_ = std::move(kind); }

private:
    std::string sourceDBType_;
    std::string destDBType_;
    std::unique_ptr<IDBObjectFactory> sourceDB_;
    bool sameDB_ = false;                       // IsSameDB, as it was when the objects were made
    std::unique_ptr<IDBObjectFactory> destDB_;  // empty when sameDB_: the source's serves
    std::unique_ptr<IDBConvertObjectFactory> sourceConvert_;
    std::unique_ptr<IDBConvertObjectFactory> destConvert_;
};

// The process-wide database objects of the running application; nullptr while absent.
IDBObjectFactory* GlobalSourceDBObjectFactory();
IDBObjectFactory* GlobalDestDBObjectFactory();
IDBConvertObjectFactory* GlobalSourceDBConvertObjectFactory();
IDBConvertObjectFactory* GlobalDestDBConvertObjectFactory();
