// UOneByOneExecutor.h — the "one_by_one" write executor (Update, and any import mode the DBF
// writer does not know): the statement of the import mode is prepared once with one parameter
// per column and executed per row, inside a transaction committed every GetCommitCount rows
// when the database kind uses transactions. Every value is classified by the SQL creator's one
// rule, the same as on the literal road.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UDBWriteExecutor.h"

class TDBHelper;
class TDrvCommand;
class TDrvTransaction;
class TParamDesc;

class TOneByOneExecutor : public TDBWriteExecutor {
public:
    TOneByOneExecutor();
    // Commits a transaction still open (a run that ended without Finish).
    ~TOneByOneExecutor() override;

    // Rolls back a transaction left open on the connection, prepares the statement of the
    // import mode (not with a large-object column: then it is parsed per row), starts the
    // transaction and finds each column's parameter. The update key must be a field. A
    // failure raises the statement, CR LF and the message.
    void Prepare() override;
    // Sets the parameters from the row's values and executes; every commit-interval rows the
    // transaction is committed and a new one started. An update counts the records its key
    // matched (none: the row is left out, not an error). A value that cannot be converted raises
    // "TOneByOneExecutor.SetValue " + field name, CR LF and the message; a failing statement
    // its text, CR LF and the message. A failed row does not roll back the transaction.
    void WriteRow(int row) override;
    // Commits and unprepares the statement.
    void Finish() override;

    bool UseTransaction() const { return useTransaction_; }

private:
    void SetParam(int column, const TCellValue& cell);

    std::unique_ptr<TDBHelper> helper_;
    std::unique_ptr<TDrvCommand> command_;
    std::vector<TParamDesc*> params_;
    TDrvTransaction* transaction_ = nullptr;  // the connection's, while this executor runs one
    bool useTransaction_ = false;
    bool prepared_ = false;
    // "FIELD=>"text"    " of each date cell of the current row, logged with an early failure.
    std::string dateLog_;
};
