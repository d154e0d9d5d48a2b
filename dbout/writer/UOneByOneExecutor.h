// UOneByOneExecutor.h — the "one_by_one" write executor: the statement of the import mode is
// prepared once with one parameter per column and executed per row. Every value is
// classified by the SQL creator's one rule, the same as on the literal road.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UDBWriteExecutor.h"

class TDrvCommand;
class TParamDesc;

class TOneByOneExecutor : public TDBWriteExecutor {
public:
    TOneByOneExecutor();
    ~TOneByOneExecutor() override;

    // Prepares the statement of the import mode (the update key must be a field) and finds
    // each column's parameter. A failure raises the statement, CR LF and the message.
    void Prepare() override;
    // Sets the parameters from the row's values and executes; a value that cannot be
    // converted raises "TOneByOneExecutor.SetValue " + field name, CR LF and the message.
    void WriteRow(int row) override;
    // Unprepares the statement.
    void Finish() override;

private:
    void SetParam(int column, const std::string& text);

    std::unique_ptr<TDrvCommand> command_;
    std::vector<TParamDesc*> params_;
};
