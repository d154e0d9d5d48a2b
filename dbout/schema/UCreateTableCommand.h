// UCreateTableCommand.h — runs the Create Table dialog for a proposal: the helper's typed
// columns, or its bare names made unique and given the creator's default type, or a whole
// table description. The dialog creates the table; the command says whether it did.
#pragma once
#include <memory>
#include <string>

#include "UCreateTableDlgIntf.h"
#include "UObject.h"
#include "UStringList.h"

class TTableCreateHelper;

class TCreateTableCommand : public TObject {
public:
    // Without a dialog, the installed maker's.
    explicit TCreateTableCommand(std::unique_ptr<ICreateTableDlg> dialog = NewCreateTableDlg());
    ~TCreateTableCommand() override;

    // Borrowed; returns the command for chained calls.
    TCreateTableCommand& SetDictionary(TDBDictionary* dictionary);
    void SetTableCreator(TTableCreator* creator);
    void SetHelper(TTableCreateHelper* helper) { helper_ = helper; }

    // Shows the dialog with the helper's proposal; true when a table was created.
    bool Execute();
    bool ExecuteWithTableInfo(const TDBTableInfo& info);
    std::string GetTableName() const { return dialog_->GetTableName(); }
    const TStringList& Columns() const { return columns_; }

private:
    void ColumnsFromNames(const TStringList& names);

    TStringList columns_;
    TTableCreateHelper* helper_ = nullptr;
    TTableCreator* creator_ = nullptr;
    std::unique_ptr<ICreateTableDlg> dialog_;
    TDBDictionary* dictionary_ = nullptr;
};
