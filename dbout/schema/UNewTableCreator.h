// UNewTableCreator.h — the database tree's "Create Table": the Create Table dialog on an
// empty proposal for the given database side; its parts live within one Execute.
#pragma once
#include <string>

#include "UCreateTableDlgIntf.h"
#include "UObject.h"

class TDBObjectFactory;

class TNewTableCreator : public TObject {
public:
    // Borrowed; set before Execute.
    void SetFactory(TDBObjectFactory* factory) { factory_ = factory; }
    // The dialog's maker; the installed one when left empty.
    void SetDialogMaker(TCreateTableDlgMaker maker) { dialogMaker_ = std::move(maker); }
    // True when a table was created; CreatedTableName then holds the dialog's name.
    bool Execute();
    const std::string& CreatedTableName() const { return createdTableName_; }

private:
    TDBObjectFactory* factory_ = nullptr;
    TCreateTableDlgMaker dialogMaker_;
    std::string createdTableName_;
};
