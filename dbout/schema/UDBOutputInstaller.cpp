#include "UDBOutputInstaller.h"

#include "UAppHooks.h"
#include "UDBFConnection.h"
#include "UDBFDBClassInit.h"
#include "UDBFDBHelper.h"
#include "UDBFDBLogonOption.h"
#include "UDBLogonInstaller.h"
#include "UDBObjectFactory.h"
#include "UDacConnection.h"
#include "URttiUtil.h"
#include "USqlExecutor.h"
#include "UTableDestOptions.h"

namespace {

TDBObjectFactory& OwnFactory(IDBObjectFactory& factory) { return *CheckedCast<TDBObjectFactory>(&factory); }

}  // namespace

void InstallDBOutput() {
    RegisterDBFProvider();
    RegisterDBFClasses();
    RegisterDBFDBLogonOption();
    RegisterTableDestClasses();
    // Proposed columns follow the format of the folder they will be created in.
    TDBFDBHelper::SetDestinationFormatSource([]() -> std::string {
        TDBObjectFactory* destination = DestDBFactory();
        return destination ? DBFFormatOptionName(destination->GetConnection().SpecificOption("DBFFormat"))
                           : std::string();
    });
    TAppHooks& hooks = AppHooks();
    hooks.NewDBObjectFactory = [](const std::string& kind) -> std::unique_ptr<IDBObjectFactory> {
        return std::make_unique<TDBObjectFactory>(kind);
    };
    hooks.NewDBConvertObjectFactory = []() -> std::unique_ptr<IDBConvertObjectFactory> {
        return std::make_unique<TDBConvertObjectFactory>();
    };
    InstallDBLogonServices([](IDBObjectFactory& factory) -> TDBLogon& { return OwnFactory(factory).GetDBLogon(); });
    DBLogonServices().ExecuteSql = [](IDBObjectFactory& factory, const std::string& sql) {
        return OwnFactory(factory).GetSqlExecutor().Execute(sql);
    };
}
