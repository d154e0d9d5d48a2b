#include "USqlExecutor.h"

#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "ULog.h"
#include "UStrUtils.h"

std::vector<std::string> SplitSqlScript(const std::string& sql) {
    std::vector<std::string> result;
    std::string current;
    char quote = 0;
    for (char ch : sql) {
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '[') {
            quote = ']';
        } else if (ch == ';') {
            if (!Trim(current).empty()) result.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += ch;
    }
    if (!Trim(current).empty()) result.push_back(Trim(current));
    return result;
}

bool TDacSqlExecutor::Execute(const std::string& sql) {
    TLog::GlobalLogger().Debug(sql);
    if (!connection_) throw Exception("TDacSqlExecutor.Execute: no connection");
    for (const auto& statement : SplitSqlScript(sql)) {
        auto command = connection_->CreateCommand();
        command->SetConnection(connection_);
        command->SetSQL(statement);
        try {
            command->Execute();
        } catch (const Exception& e) {
            throw Exception(e.what());
        }
    }
    return true;
}
