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

// Reads a script character by character, knowing whether it stands in a text, a quoted name
// or a comment.
class TScriptReader {
public:
    explicit TScriptReader(const std::string& sql) : s_(sql) {}

    std::vector<TSqlStatement> Statements() {
        std::vector<TSqlStatement> result;
        size_t start = std::string::npos;  // first character of the statement that is no blank or comment
        int startLine = 0;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') ++line_;
            if (StartsComment()) {
                SkipComment();
                continue;
            }
            if (c == ';') {
                Add(result, start, startLine, i_);
                start = std::string::npos;
                ++i_;
                continue;
            }
            if (uint8_t(c) > ' ' && start == std::string::npos) {
                start = i_;
                startLine = line_;
            }
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                SkipQuoted(c == '[' ? ']' : c);
                continue;
            }
            ++i_;
        }
        Add(result, start, startLine, s_.size());
        return result;
    }

private:
    bool StartsComment() const {
        return i_ + 1 < s_.size() && ((s_[i_] == '-' && s_[i_ + 1] == '-') || (s_[i_] == '/' && s_[i_ + 1] == '*'));
    }

    void SkipComment() {
        const bool block = s_[i_] == '/';
        const size_t end = block ? s_.find("*/", i_ + 2) : s_.find('\n', i_);
        const size_t stop = end == std::string::npos ? s_.size() : block ? end + 2 : end;
        for (size_t k = i_ + 1; k < stop; ++k)
            if (s_[k] == '\n') ++line_;
        i_ = stop;
    }

    // A doubled closing quote stands for itself; an unclosed quote runs to the end.
    void SkipQuoted(char close) {
        for (++i_; i_ < s_.size(); ++i_) {
            if (s_[i_] == '\n') ++line_;
            if (s_[i_] != close) continue;
            if (i_ + 1 < s_.size() && s_[i_ + 1] == close) {
                ++i_;
                continue;
            }
            ++i_;
            return;
        }
    }

    void Add(std::vector<TSqlStatement>& out, size_t start, int line, size_t end) {
        if (start == std::string::npos) return;
        out.push_back({Trim(s_.substr(start, end - start)), int(out.size()) + 1, line});
    }

    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
};

bool InTransaction(TDrvConnection& connection) {
    auto* lite = dynamic_cast<TSQLiteConnection*>(&connection);
    return lite && lite->IsConnected() && lite->Handle() && lite->API().sqlite3_get_autocommit(lite->Handle()) == 0;
}

}  // namespace

std::vector<TSqlStatement> SplitSqlStatements(const std::string& sql) { return TScriptReader(sql).Statements(); }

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
