#include "UTableCreateHelper.h"

#include "ULog.h"
#include "UDBObjectFactory.h"

void TTableCreateHelper::MapFieldTypes(const TStringList& sourceTypes, const std::string& destDBType) {
    typeMap_.SetDBType(destDBType);
    TLog::GlobalLogger().Debug("Source DB Type: Query");
    TLog::GlobalLogger().Debug(sourceTypes.Text());
    FieldTypes.Clear();
    for (int i = 0; i < sourceTypes.Count(); ++i)
        FieldTypes.SetValue(sourceTypes.Names(i), typeMap_.GetType(sourceTypes.ValueFromIndex(i)));
    TDBObjectFactory::CreateDBHelper(destDBType)->AdjustFieldTypes(FieldTypes);
    TLog::GlobalLogger().Debug("Dest DB Type: " + destDBType);
    TLog::GlobalLogger().Debug(FieldTypes.Text());
}
