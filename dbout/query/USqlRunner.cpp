#include "USqlRunner.h"

#include <map>

#include "UDefinedValuesParser.h"
#include "UDrvCommand.h"
#include "UDrvConnection.h"
#include "UDrvRecordSet.h"
#include "UException.h"
#include "ULog.h"
#include "UStrUtils.h"

std::string PrepareSqlText(const std::string& text, const TAskValue& ask) {
    std::string prepared = text;
    TDefinedValuesParser defines(prepared);
    defines.OnAskValue = ask;
    defines.ParseDefines();
    defines.RemoveDefines();
    defines.ReplaceMacros();
    std::map<std::string, std::string> values;
    for (const std::string& name : FindSqlMacros(prepared)) values[LowerCase(name)] = defines.AskValue(name);
    return ApplySqlMacros(prepared, values);
}

std::string StatementErrorText(const TSqlStatement& statement, const std::string& message) {
    return "Statement " + std::to_string(statement.Number) + " (line " + std::to_string(statement.Line) +
           "): " + statement.FirstLine() + "\n" + message;
}

TSqlRunResult TSqlRunner::Run(const std::string& text) {
    TSqlRunResult result;
    const std::vector<TSqlStatement> statements = SplitSqlStatements(text);
    if (statements.size() == 1 && IsQueryText(statements[0].Text))
        RunQuery(statements[0], result);
    else
        RunScript(statements, result);
    if (!result.Error.empty() && OnStatementError) OnStatementError();
    return result;
}

std::unique_ptr<TDrvRecordSet> TSqlRunner::NewRecordSet(const std::string& sql) {
    auto rows = connection_.CreateRecordSet();
    rows->SetConnection(&connection_);
    rows->SetFetchAll(false);
    rows->SetRowsPerFetch(fetchRows_);
    rows->SetSQL(sql);
    return rows;
}

int64_t TSqlRunner::CountRows(const std::string& sql) {
    if (!countRows_ || !CountsQueryRows(sql)) return -1;
    try {
        // On lines of their own, so that a comment closing the text does not swallow the ")".
        auto count = NewRecordSet("select count(*) from (\n" + sql + "\n)");
        count->Open();
        return count->Eof() ? -1 : count->Value(0).AsInt64();
    } catch (const std::exception& e) {
        // The rows show without their count.
        TLog::GlobalLogger().Debug(std::string("TSqlRunner.CountRows ") + e.what());
        return -1;
    }
}

void TSqlRunner::RunQuery(const TSqlStatement& statement, TSqlRunResult& result) {
    result.Query = true;
    auto rows = NewRecordSet(statement.Text);
    try {
        try {
            rows->Open();
        } catch (const Exception& e) {
            // The DBF engine can fail a first open with this message and succeed at the second.
            if (Trim(e.what()) != "Invalid expression") throw;
            rows->Open();
        }
    } catch (const std::exception& e) {
        result.Error = StatementErrorText(statement, e.what());
        return;
    }
    result.RecordCount = CountRows(statement.Text);
    result.Rows = std::move(rows);
}

void TSqlRunner::RunScript(const std::vector<TSqlStatement>& statements, TSqlRunResult& result) {
    for (const TSqlStatement& statement : statements) {
        try {
            if (&statement == &statements.back()) {
                // The last statement may give rows: they are the script's result.
                auto rows = NewRecordSet(statement.Text);
                if (rows->OpenIfRows()) {
                    result.RecordCount = CountRows(statement.Text);
                    result.Rows = std::move(rows);
                } else {
                    AddAffected(rows->Command().RowsAffected(), result);
                }
            } else {
                auto command = connection_.CreateCommand();
                command->SetConnection(&connection_);
                command->SetSQL(statement.Text);
                command->Execute();
                if (command->CommandType() != TCommandType::RowsReturning) AddAffected(command->RowsAffected(), result);
            }
        } catch (const std::exception& e) {
            result.Error = StatementErrorText(statement, e.what());
            return;
        }
    }
}

void TSqlRunner::AddAffected(int64_t rows, TSqlRunResult& result) {
    if (rows <= 0) return;
    const int64_t before = result.Affected;
    result.Affected += rows;
    if (OnProgress && result.Affected / 1000 != before / 1000) OnProgress(result.Affected);
}
