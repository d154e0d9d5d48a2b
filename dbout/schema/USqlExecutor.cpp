#include "USqlExecutor.h"

#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UException.h"
#include "UFormat.h"
#include "ULog.h"
#include "USQLiteConnection.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

bool InTransaction(TDrvConnection& connection) {
    auto* lite = dynamic_cast<TSQLiteConnection*>(&connection);
    return lite && lite->IsConnected() && lite->Handle() && lite->API().sqlite3_get_autocommit(lite->Handle()) == 0;
}

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& sql) {
    std::vector<std::string> result;
    for (auto& s : SplitSqlStatements(sql)) result.push_back(std::move(s.Text));
    return result;
}

std::string SqlStatementHead(const std::string& t) {
    std::string head;
    size_t pos = 0;
    int chars = 0;
    while (pos < t.size() && chars < 80) {
        const size_t from = pos;
        NextCodePoint(t, pos);
        const std::string one = t.substr(from, pos - from);
        head += one == "\r" || one == "\n" || one == "\t" ? " " : one;
        ++chars;
    }
    if (pos < t.size()) head += "...";
    return head;
}

bool TDacSqlExecutor::Execute(const std::string& sql) {
    TLog::GlobalLogger().Debug(sql);
    if (!connection_) throw Exception("TDacSqlExecutor.Execute: no connection");
    for (const auto& statement : SplitSqlStatements(sql)) {
        auto command = connection_->CreateCommand();
        command->SetConnection(connection_);
        command->SetSQL(statement.Text);
        try {
            command->Execute();
        } catch (const std::exception& e) {
            std::string message = Format("Statement %d (line %d) failed: %s", statement.Number, statement.Line,
                                         SqlStatementHead(statement.Text).c_str()) +
                                  "\r\n" + e.what();
            // What the script's transaction changed is undone: it cannot end as written.
            if (InTransaction(*connection_)) {
                connection_->ExecuteSQL("ROLLBACK");
                message += "\r\nThe transaction open at this statement was rolled back.";
            }
            throw Exception(message);
        }
    }
    if (InTransaction(*connection_)) {
        connection_->ExecuteSQL("ROLLBACK");
        throw Exception("The script ends inside a transaction (BEGIN without COMMIT or ROLLBACK): its changes were "
                        "rolled back.");
    }
    return true;
}
