#include "UDBConvertApp.h"

#include "UAppHooks.h"
#include "UDBKindNames.h"
#include "ULog.h"
#include "URttiUtil.h"
#include "UStringHelpers.h"

namespace {

IDBObjectFactory* gSourceDB = nullptr;
IDBObjectFactory* gDestDB = nullptr;
IDBConvertObjectFactory* gSourceConvert = nullptr;
IDBConvertObjectFactory* gDestConvert = nullptr;

// Stands in for the command-line processor until one is installed: runs nothing.
class TNoCmdLineProcessor : public ICmdLineProcessor {
public:
    void SetObjects(const TCmdLineObjects&) override {}
    TRunOutcome Execute() override {
        TLog::GlobalLogger().Debug("TCmdLineProcessor.Execute nothing to run");
        return roSucceeded;
    }
};

std::string VersionLine(const char* label, const IDBObjectFactory* factory) {
    if (!factory || !factory->IsConnected()) return std::string();
    return std::string("\r\n") + label + factory->GetServerVersion();
}

std::string DBInfo(const IDBObjectFactory* factory) {
    if (!factory || !factory->IsConnected()) return std::string();
    return "DB Type: " + factory->GetDBType() + "\r\nVersion: " + factory->GetServerVersion();
}

}  // namespace

IDBObjectFactory* GlobalSourceDBObjectFactory() { return gSourceDB; }
IDBObjectFactory* GlobalDestDBObjectFactory() { return gDestDB; }
IDBConvertObjectFactory* GlobalSourceDBConvertObjectFactory() { return gSourceConvert; }
IDBConvertObjectFactory* GlobalDestDBConvertObjectFactory() { return gDestConvert; }

TDBConvertApp::~TDBConvertApp() { FreeObjects(); }

TDBConvertApp* TDBConvertApp::CurrentApp() {
    TApp* app = Instance();
    if (!app) throw Exception("TDBConvertApp not create.");
    auto* result = dynamic_cast<TDBConvertApp*>(app);
    if (!result) throw EInvalidCast();
    return result;
}

void TDBConvertApp::InitSourceDBType() { sourceDBType_ = GetDBKindByPrefix(TextBefore(ProductKey(), "To")); }

void TDBConvertApp::InitDestDBType() { destDBType_ = GetDBKindByPrefix(TextAfter(ProductKey(), "To")); }

IDBObjectFactory* TDBConvertApp::DestDBObjectFactory() const {
    return sameDB_ ? sourceDB_.get() : destDB_.get();
}

void TDBConvertApp::CreateObjects() {
    InitSourceDBType();
    InitDestDBType();
    sameDB_ = IsSameDB();
    const TAppHooks& hooks = AppHooks();
    if (!sourceDBType_.empty() && hooks.NewDBObjectFactory) sourceDB_ = hooks.NewDBObjectFactory(sourceDBType_);
    if (!sameDB_ && !destDBType_.empty() && hooks.NewDBObjectFactory) destDB_ = hooks.NewDBObjectFactory(destDBType_);
    if (hooks.NewDBConvertObjectFactory) {
        sourceConvert_ = hooks.NewDBConvertObjectFactory();
        destConvert_ = hooks.NewDBConvertObjectFactory();
    }
    if (sourceConvert_ && sourceDB_) sourceConvert_->SetConnectionOf(*sourceDB_);
    if (destConvert_ && DestDBObjectFactory()) destConvert_->SetConnectionOf(*DestDBObjectFactory());
    gSourceDB = sourceDB_.get();
    gDestDB = DestDBObjectFactory();
    gSourceConvert = sourceConvert_.get();
    gDestConvert = destConvert_.get();
}

void TDBConvertApp::FreeObjects() {
    if (gSourceDB == sourceDB_.get()) gSourceDB = nullptr;
    if (gDestDB == DestDBObjectFactory()) gDestDB = nullptr;
    if (gSourceConvert == sourceConvert_.get()) gSourceConvert = nullptr;
    if (gDestConvert == destConvert_.get()) gDestConvert = nullptr;
    sourceConvert_.reset();
    destConvert_.reset();
    destDB_.reset();
    sourceDB_.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogon() const {
    return sourceDB_ ? sourceDB_->GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetTargetLogon() const {
    const IDBObjectFactory* dest = DestDBObjectFactory();
    return dest ? dest->GetLogonOption() : nullptr;
}

int TDBConvertApp::RunCommandLine() {
    std::unique_ptr<ICmdLineProcessor> processor;
    if (AppHooks().NewCmdLineProcessor) processor = AppHooks().NewCmdLineProcessor();
    if (!processor) processor = std::make_unique<TNoCmdLineProcessor>();
    processor->SetObjects({sourceDB_.get(), DestDBObjectFactory(), sourceConvert_.get(), destConvert_.get(),
                           SessionObjectFactory()});
    try {
        return processor->Execute();
    } catch (const std::exception& e) {
        // While the processor lives, its run log is attached to "cmdline".
        TLog::GetLogger("cmdline").Error(e.what());
        throw;
    }
}

std::string TDBConvertApp::GetSystemInfo() const {
    return TConvertApp::GetSystemInfo() + VersionLine("Source DB Version: ", sourceDB_.get()) +
           VersionLine("Dest DB Version: ", DestDBObjectFactory());
}

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfo(sourceDB_.get()); }
std::string TDBConvertApp::GetDestDBInfo() const { return DBInfo(DestDBObjectFactory()); }
